// The GeoJSON preview read back with a JSON parser, and its corners checked
// against PROJ's own command-line tool cs2cs (path compiled in as CS2CS).
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "gridplan/geojson.h"
#include "gridplan/preview_layout.h"
#include "gridplan/projection.h"
#include "gridplan/sheet_name.h"
#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "tests/preview_test_input.h"
#include "tests/test_support.h"

namespace chartkit::gridplan {
namespace {

using test::MakePreviewInput;

using nlohmann::json;

// The bytes WriteGeoJson writes for INPUT in zone ZONE.
std::string GeoJsonText(const Plan& input, int zone,
                        int64_t rows_per_block = kCornerRowsPerBlock) {
  test::TempFolder folder;
  UtmToLonLat projection(zone);
  OutputFile file(folder / "preview.geojson");
  file.Open();
  WriteGeoJson(input, projection, file, rows_per_block);
  file.Finish();
  file.Commit();
  return test::ReadFile(folder / "preview.geojson");
}

struct LonLat {
  double lon = NAN;
  double lat = NAN;
};

struct Utm {
  double easting;
  double northing;
};

// What cs2cs makes of the UTM POINTS in zone ZONE.
std::vector<LonLat> Cs2cs(int zone, const std::vector<Utm>& points) {
  test::TempFolder folder;
  std::string text;
  for (const Utm& point : points) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.3f\n", point.easting,
                  point.northing);
    text += line;
  }
  test::WriteFile(folder / "points", text);
  test::RunResult result =
      test::RunProgramIn(CS2CS,
                         {"-f", "%.12f", "EPSG:" + std::to_string(32600 + zone),
                          "EPSG:4326", "points"},
                         folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // EPSG:4326 lists latitude first; a third column holds the height.
  std::vector<LonLat> lon_lats(points.size());
  std::istringstream lines(result.out);
  for (LonLat& lon_lat : lon_lats) {
    double height;
    lines >> lon_lat.lat >> lon_lat.lon >> height;
  }
  EXPECT_TRUE(lines) << result.out;
  return lon_lats;
}

LonLat Cs2cs(int zone, double easting, double northing) {
  return Cs2cs(zone, {{easting, northing}})[0];
}

TEST(GeoJsonPreviewTest, UtmZoneNumber) {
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
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(UtmZoneNumber(c.text), c.zone) << c.text;
  }
}

TEST(GeoJsonPreviewTest, TransformAgreesWithCs2cs) {
  struct Case {
    int zone;
    double easting;
    double northing;
  };
  const Case kCases[] = {
      {17, 573000, 4664000}, {17, 0, 500},          {1, 500000, 0},
      {60, 833978, 9300000}, {33, 166021, 1000000},
  };
  for (const Case& c : kCases) {
    UtmToLonLat projection(c.zone);
    double x = c.easting;
    double y = c.northing;
    ASSERT_EQ(projection.Transform(&x, &y, 1), 1u);
    LonLat expected = Cs2cs(c.zone, c.easting, c.northing);
    EXPECT_NEAR(x, expected.lon, 1e-7) << c.zone << " " << c.easting;
    EXPECT_NEAR(y, expected.lat, 1e-7) << c.zone << " " << c.easting;
  }
}

TEST(GeoJsonPreviewTest, OneFeaturePerSheetAndOneForTheRegion) {
  // 5 columns by 6 rows; the last column and row lie outside the region.
  Plan input =
      MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126);
  json collection = json::parse(GeoJsonText(input, 17));
  EXPECT_EQ(collection["type"], "FeatureCollection");
  const json& features = collection["features"];
  ASSERT_EQ(features.size(), 31u);

  const json& region = features[0];
  EXPECT_EQ(region["type"], "Feature");
  EXPECT_EQ(region["properties"],
            json::parse(R"({"role": "region", "region": "17", "left": 573112,
                            "bottom": 4666087, "right": 575394,
                            "top": 4664126})"));
  EXPECT_EQ(region["geometry"]["type"], "Polygon");

  size_t index = 1;
  size_t outside = 0;
  for (int64_t x = 573000; x <= 576000; x += 750) {
    for (int64_t y = 4664000; y <= 4666500; y += 500, ++index) {
      const json& properties = features[index]["properties"];
      std::string name = SheetName(*FindChartType("us"), "q", x, y);
      EXPECT_EQ(properties["name"], name);
      EXPECT_EQ(properties["image"], name + ".jpg");
      EXPECT_EQ(properties["x_min"], x);
      EXPECT_EQ(properties["y_min"], y);
      EXPECT_EQ(properties["x_max"], x + 749);
      EXPECT_EQ(properties["y_max"], y + 499);
      bool expect_outside = x == 576000 || y == 4666500;
      EXPECT_EQ(properties["outside"], expect_outside) << name;
      outside += properties["outside"].get<bool>();

      const json& ring = features[index]["geometry"]["coordinates"][0];
      ASSERT_EQ(ring.size(), 5u) << name;
      EXPECT_EQ(ring[0], ring[4]) << name;
      // Counter-clockwise: east along the bottom, then north.
      EXPECT_GT(ring[1][0].get<double>(), ring[0][0].get<double>()) << name;
      EXPECT_GT(ring[2][1].get<double>(), ring[1][1].get<double>()) << name;
      // A sheet shares its upper edge with the next one up and its right
      // edge with the next column.
      if (y < 4666500) {
        const json& above = features[index + 1]["geometry"]["coordinates"][0];
        EXPECT_EQ(ring[3], above[0]) << name;
        EXPECT_EQ(ring[2], above[1]) << name;
      }
      if (x < 576000) {
        const json& east = features[index + 6]["geometry"]["coordinates"][0];
        EXPECT_EQ(ring[1], east[0]) << name;
        EXPECT_EQ(ring[2], east[3]) << name;
      }
    }
  }
  EXPECT_EQ(outside, 10u);

  // Corners against cs2cs: the first sheet's lower left, the last sheet's
  // upper right, and the region's upper left.
  struct Corner {
    const json& position;
    double easting;
    double northing;
  };
  const Corner kCorners[] = {
      {features[1]["geometry"]["coordinates"][0][0], 573000, 4664000},
      {features[30]["geometry"]["coordinates"][0][2], 576750, 4667000},
      {region["geometry"]["coordinates"][0][3], 573112, 4666087},
  };
  for (const Corner& corner : kCorners) {
    LonLat expected = Cs2cs(17, corner.easting, corner.northing);
    EXPECT_NEAR(corner.position[0].get<double>(), expected.lon, 1e-7)
        << corner.easting;
    EXPECT_NEAR(corner.position[1].get<double>(), expected.lat, 1e-7)
        << corner.northing;
  }
}

TEST(GeoJsonPreviewTest, EveryCornerAgreesWithCs2cs) {
  // Zone 31 where it crosses the prime meridian and the equator: degrees
  // of both signs, and between -1 and 1.
  Plan input = MakePreviewInput("us", "31", 165800, 600, 167900, 100);
  ASSERT_EQ(SheetCount(input.grid), 12);  // 4 columns by 3 rows
  json features = json::parse(GeoJsonText(input, 31))["features"];
  ASSERT_EQ(features.size(), 13u);
  std::vector<Utm> corners;
  std::vector<json> positions;
  size_t index = 1;
  for (int64_t x = input.grid.x0; x <= input.grid.x1; x += 750) {
    for (int64_t y = input.grid.y0; y <= input.grid.y1; y += 500, ++index) {
      const json& ring = features[index]["geometry"]["coordinates"][0];
      const double east = static_cast<double>(x);
      const double north = static_cast<double>(y);
      const Utm kRing[] = {{east, north},
                           {east + 750.0, north},
                           {east + 750.0, north + 500.0},
                           {east, north + 500.0}};
      for (size_t i = 0; i < 4; ++i) {
        corners.push_back(kRing[i]);
        positions.push_back(ring[i]);
      }
    }
  }
  std::vector<LonLat> expected = Cs2cs(31, corners);
  bool west = false;
  bool east = false;
  for (size_t i = 0; i < corners.size(); ++i) {
    double lon = positions[i][0].get<double>();
    double lat = positions[i][1].get<double>();
    EXPECT_NEAR(lon, expected[i].lon, 1e-7) << corners[i].easting;
    EXPECT_NEAR(lat, expected[i].lat, 1e-7) << corners[i].northing;
    west = west || (lon < 0 && lon > -1);
    east = east || (lon > 0 && lon < 1);
  }
  EXPECT_TRUE(west && east);
}

TEST(GeoJsonPreviewTest, BytesDoNotDependOnTheCornerBlockSize) {
  // 3 columns of 9 rows; blocks of 2 rows re-project every left edge.
  Plan input = MakePreviewInput("ps", "17", 100, 15000, 5000, 100);
  ASSERT_EQ(SheetCount(input.grid), 27);
  std::string whole = GeoJsonText(input, 17);
  EXPECT_EQ(json::parse(whole)["features"].size(), 28u);
  for (int64_t rows : {2, 3, 4, 9, 10, 11}) {
    EXPECT_EQ(GeoJsonText(input, 17, rows), whole) << rows;
  }
}

TEST(GeoJsonPreviewTest, NoSheetsLeavesTheRegionAlone) {
  Plan input = MakePreviewInput("us", "17", 100, -600, 700, 600);
  json features = json::parse(GeoJsonText(input, 17))["features"];
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0]["properties"]["role"], "region");
}

TEST(GeoJsonPreviewTest, RegionNumberOfAnyBytesStaysValidJson) {
  Plan input = MakePreviewInput("us", "17", 100, 400, 700, 100);
  input.region.number = "1\"7\\\x01\xE9";
  json features = json::parse(GeoJsonText(input, 17))["features"];
  EXPECT_EQ(features[0]["properties"]["region"], "1\"7\\\x01\xEF\xBF\xBD");
}

TEST(GeoJsonPreviewTest, CornerBeyondTheZoneIsAnError) {
  // 2,000,000 km east of the zone's meridian: PROJ has no answer.
  Plan input = MakePreviewInput("us", "17", 0, 400, 2e9, 100);
  try {
    GeoJsonText(input, 17);
    FAIL() << "no error";
  } catch (const Error& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("preview.geojson: cannot project the point ("),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("UTM zone 17"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace chartkit::gridplan
