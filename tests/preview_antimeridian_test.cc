// Outlines across longitude 180: rings cut into parts that each stay
// within [-180, 180] and together cover the same area.
#include <algorithm>
#include <vector>

#include "gridplan/preview/antimeridian.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan::preview {

void PrintTo(const LonLat& at, std::ostream* out) {
  *out << "(" << at.lon << ", " << at.lat << ")";
}

namespace {

// Twice the signed area of a closed ring: positive when counter-clockwise.
double TwiceArea(const std::vector<LonLat>& ring) {
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
  }
  return sum;
}

std::vector<LonLat> Closed(std::vector<LonLat> ring) {
  ring.push_back(ring.front());
  return ring;
}

TEST(AntimeridianTest, RingsThatDoNotCrossComeBackWhole) {
  struct Case {
    const char* what;
    std::vector<LonLat> corners;
    std::vector<LonLat> ring;
  };
  const Case kCases[] = {
      {"west of 180",
       {{179, 0}, {179.5, 0}, {179.5, 1}, {179, 1}},
       {{179, 0}, {179.5, 0}, {179.5, 1}, {179, 1}, {179, 0}}},
      {"touching 180 from the west",
       {{179, 0}, {180, 0}, {180, 1}, {179, 1}},
       {{179, 0}, {180, 0}, {180, 1}, {179, 1}, {179, 0}}},
      {"touching 180 from the east: moved a turn back",
       {{180, 0}, {181, 0}, {181, 1}, {180, 1}},
       {{-180, 0}, {-179, 0}, {-179, 1}, {-180, 1}, {-180, 0}}},
      {"wholly below -180: moved a turn on",
       {{-181, -5}, {-180.5, -5}, {-180.5, -4}, {-181, -4}},
       {{179, -5}, {179.5, -5}, {179.5, -4}, {179, -4}, {179, -5}}},
  };
  for (const Case& c : kCases) {
    std::vector<std::vector<LonLat>> parts = CutAtAntimeridian(c.corners);
    ASSERT_EQ(parts.size(), 1u) << c.what;
    EXPECT_EQ(parts[0], c.ring) << c.what;
  }
}

TEST(AntimeridianTest, CrossingRingsAreCutIntoTwoParts) {
  struct Case {
    const char* what;
    std::vector<LonLat> corners;  // counter-clockwise
  };
  const Case kCases[] = {
      {"square across 180", {{179, 0}, {181, 0}, {181, 1}, {179, 1}}},
      // A sheet's outline is a slanted quadrilateral.
      {"slanted across 180",
       {{179.98, -0.90}, {180.01, -0.91}, {180.02, -0.81}, {179.99, -0.80}}},
      {"slanted across -180",
       {{-180.5, 0}, {-179.5, 0.1}, {-179.4, 1.1}, {-180.4, 1.0}}},
      {"one corner past 180", {{179, 0}, {179.5, 0}, {180.5, 1}, {179, 1}}},
  };
  for (const Case& c : kCases) {
    std::vector<std::vector<LonLat>> parts = CutAtAntimeridian(c.corners);
    ASSERT_EQ(parts.size(), 2u) << c.what;
    double area = 0;
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<LonLat>& part = parts[i];
      ASSERT_GE(part.size(), 4u) << c.what;
      EXPECT_EQ(part.front(), part.back()) << c.what;
      auto [west, east] = std::minmax_element(
          part.begin(), part.end(),
          [](const LonLat& a, const LonLat& b) { return a.lon < b.lon; });
      EXPECT_GE(west->lon, -180) << c.what;
      EXPECT_LE(east->lon, 180) << c.what;
      EXPECT_LT(east->lon - west->lon, 180) << c.what;
      // The western part ends at 180, the eastern one starts at -180.
      EXPECT_EQ(i == 0 ? east->lon : west->lon, i == 0 ? 180 : -180) << c.what;
      EXPECT_GT(TwiceArea(part), 0) << c.what << ": part " << i;
      area += TwiceArea(part);
    }
    EXPECT_NEAR(area, TwiceArea(Closed(c.corners)), 1e-12) << c.what;
  }

  // The cut edge of the square is shared by both parts.
  std::vector<std::vector<LonLat>> square = CutAtAntimeridian(
      std::vector<LonLat>{{179, 0}, {181, 0}, {181, 1}, {179, 1}});
  EXPECT_EQ(square[0], (std::vector<LonLat>{
                           {179, 0}, {180, 0}, {180, 1}, {179, 1}, {179, 0}}));
  EXPECT_EQ(square[1],
            (std::vector<LonLat>{
                {-180, 0}, {-179, 0}, {-179, 1}, {-180, 1}, {-180, 0}}));
}

}  // namespace
}  // namespace chartkit::gridplan::preview
