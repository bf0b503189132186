// The texts that name a UTM zone and a hemisphere, read alike by every
// program, and longitudes unwrapped around a zone's central meridian.
#include "common/utm_zone.h"

#include <optional>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(UtmZoneTest, ZoneNumberTexts) {
  struct Case {
    const char* text;
    std::optional<int> zone;
  };
  const Case kCases[] = {
      {"1", 1},
      {"17", 17},
      {"60", 60},
      {"0", std::nullopt},
      {"61", std::nullopt},
      {"017", std::nullopt},
      {"17a", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"100", std::nullopt},
      {" 7", std::nullopt},
      {"\xEF\xBB\xBF"
       "17",
       std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseUtmZoneNumber(c.text), c.zone) << c.text;
  }
}

TEST(UtmZoneTest, HemisphereTexts) {
  struct Case {
    const char* text;
    std::optional<Hemisphere> hemisphere;
  };
  const Case kCases[] = {
      {"N", Hemisphere::kNorth}, {"S", Hemisphere::kSouth},
      {"n", std::nullopt},       {"s", std::nullopt},
      {"", std::nullopt},        {"North", std::nullopt},
      {"SN", std::nullopt},      {"N ", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseHemisphereLetter(c.text), c.hemisphere) << c.text;
  }
  EXPECT_EQ(HemisphereLetter(Hemisphere::kSouth), "S");
  EXPECT_EQ(HemisphereLetter(Hemisphere::kNorth), "N");
}

TEST(UtmZoneTest, NamesCodesAndCentralMeridians) {
  struct Case {
    UtmZone zone;
    const char* name;
    int epsg;
    double central;
  };
  const Case kCases[] = {
      {{1, false}, "1N", 32601, -177},
      {{17, false}, "17N", 32617, -81},
      {{56, true}, "56S", 32756, 153},
      {{60, true}, "60S", 32760, 177},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ZoneName(c.zone), c.name);
    EXPECT_EQ(UtmEpsgCode(c.zone), c.epsg) << c.name;
    EXPECT_EQ(CentralMeridian(c.zone), c.central) << c.name;
  }
  EXPECT_EQ(MakeUtmZone(56, Hemisphere::kSouth), (UtmZone{56, true}));
}

TEST(UtmZoneTest, UnwrapLongitude) {
  struct Case {
    double lon;
    double centre;
    double unwrapped;
  };
  const Case kCases[] = {
      {179.9, -177, -180.1},  // zone 1: west of -180 runs on below it
      {-179.9, -177, -179.9},
      {-179.9, 177, 180.1},  // zone 60: east of 180
                             // runs on above it
      {179.9, 177, 179.9},
      {3, -177, 3},  // CENTRE + 180 is kept...
      {-357, -177, 3},
      {-357.5, -177, 2.5},
      {177, 177, 177},
      {-3, 177, 357},  // ...CENTRE - 180 becomes CENTRE + 180
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(UnwrapLongitude(c.lon, c.centre), c.unwrapped)
        << c.lon << " around " << c.centre;
  }
}

}  // namespace
}  // namespace chartkit
