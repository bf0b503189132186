// The GeoJSON preview read back with a JSON parser, and its corners checked
// against PROJ's own command-line tool cs2cs (path compiled in as CS2CS).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/chart_type.h"
#include "common/error.h"
#include "gridplan/preview/geojson.h"
#include "gridplan/preview/layout.h"
#include "common/utm_projection.h"
#include "gridplan/sheet_name.h"
#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "tests/preview_test_input.h"
#include "tests/test_support.h"

namespace chartkit::gridplan::preview {
namespace {

using test::MakePreviewInput;

using nlohmann::json;

// The bytes WriteGeoJson writes for INPUT in ZONE.
std::string GeoJsonText(const PreviewInput& input, UtmZone zone,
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

struct Degrees {
  double lon = NAN;
  double lat = NAN;
};

struct Utm {
  double easting;
  double northing;
};

// What cs2cs makes of the UTM POINTS in ZONE.
std::vector<Degrees> Cs2cs(UtmZone zone, const std::vector<Utm>& points) {
  test::TempFolder folder;
  std::string text;
  for (const Utm& point : points) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.3f\n", point.easting,
                  point.northing);
    text += line;
  }
  test::WriteFile(folder / "points", text);
  test::RunResult result = test::RunProgramIn(
      CS2CS,
      {"-f", "%.12f", "EPSG:" + std::to_string(UtmEpsgCode(zone)), "EPSG:4326",
       "points"},
      folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // EPSG:4326 lists latitude first; a third column holds the height.
  std::vector<Degrees> degrees(points.size());
  std::istringstream lines(result.out);
  for (Degrees& point : degrees) {
    double height;
    lines >> point.lat >> point.lon >> height;
  }
  EXPECT_TRUE(lines) << result.out;
  return degrees;
}

Degrees Cs2cs(UtmZone zone, double easting, double northing) {
  return Cs2cs(zone, {{easting, northing}})[0];
}

constexpr UtmZone k17N = {17, false};

TEST(GeoJsonPreviewTest, TransformAgreesWithCs2cs) {
  struct Case {
    UtmZone zone;
    double easting;
    double northing;
  };
  const Case kCases[] = {
      {{17, false}, 573000, 4664000}, {{17, false}, 0, 500},
      {{1, false}, 500000, 0},        {{60, false}, 833978, 9300000},
      {{33, false}, 166021, 1000000}, {{56, true}, 334000, 6246000},
      {{56, true}, 500000, 9999000},  {{60, true}, 756000, 5570000},
  };
  for (const Case& c : kCases) {
    UtmToLonLat projection(c.zone);
    double x = c.easting;
    double y = c.northing;
    ASSERT_EQ(projection.Transform(&x, &y, 1), 1u);
    Degrees expected = Cs2cs(c.zone, c.easting, c.northing);
    EXPECT_NEAR(x, expected.lon, 1e-7) << ZoneName(c.zone) << " " << c.easting;
    EXPECT_NEAR(y, expected.lat, 1e-7) << ZoneName(c.zone) << " " << c.easting;
  }
}

TEST(GeoJsonPreviewTest, OneFeaturePerSheetAndOneForTheRegion) {
  // 5 columns by 6 rows; the last column and row lie outside the region.
  PreviewInput input =
      MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126);
  json collection = json::parse(GeoJsonText(input, k17N));
  EXPECT_EQ(collection["type"], "FeatureCollection");
  const json& features = collection["features"];
  ASSERT_EQ(features.size(), 31u);

  // The region in the sheets' schema; Bottom (token 5) is its north.
  const json& region = features[0];
  EXPECT_EQ(region["type"], "Feature");
  EXPECT_EQ(region["properties"],
            json::parse(R"({"kind": "region", "name": "17", "image": null,
                            "west": 573112, "south": 4664126, "east": 575394,
                            "north": 4666087, "outside": null})"));
  EXPECT_EQ(region["geometry"]["type"], "Polygon");

  size_t index = 1;
  size_t outside = 0;
  double west = 180, east = -180, south = 90, north = -90;
  for (int64_t x = 573000; x <= 576000; x += 750) {
    for (int64_t y = 4664000; y <= 4666500; y += 500, ++index) {
      const json& properties = features[index]["properties"];
      std::string name = SheetName(*FindChartType("us"), "q", x, y);
      EXPECT_EQ(properties["kind"], "sheet");
      EXPECT_EQ(properties["name"], name);
      EXPECT_EQ(properties["image"], name + ".jpg");
      EXPECT_EQ(properties["west"], x);
      EXPECT_EQ(properties["south"], y);
      EXPECT_EQ(properties["east"], x + 750);
      EXPECT_EQ(properties["north"], y + 500);
      bool expect_outside = x == 576000 || y == 4666500;
      EXPECT_EQ(properties["outside"], expect_outside) << name;
      outside += properties["outside"].get<bool>();

      const json& ring = features[index]["geometry"]["coordinates"][0];
      ASSERT_EQ(ring.size(), 5u) << name;
      EXPECT_EQ(ring[0], ring[4]) << name;
      // Counter-clockwise: east along the bottom, then north.
      EXPECT_GT(ring[1][0].get<double>(), ring[0][0].get<double>()) << name;
      EXPECT_GT(ring[2][1].get<double>(), ring[1][1].get<double>()) << name;
      for (const json& position : ring) {
        west = std::min(west, position[0].get<double>());
        east = std::max(east, position[0].get<double>());
        south = std::min(south, position[1].get<double>());
        north = std::max(north, position[1].get<double>());
      }
      // A sheet shares its upper edge with the next one up and its right
      // edge with the next column.
      if (y < 4666500) {
        const json& above = features[index + 1]["geometry"]["coordinates"][0];
        EXPECT_EQ(ring[3], above[0]) << name;
        EXPECT_EQ(ring[2], above[1]) << name;
      }
      if (x < 576000) {
        const json& next = features[index + 6]["geometry"]["coordinates"][0];
        EXPECT_EQ(ring[1], next[0]) << name;
        EXPECT_EQ(ring[2], next[3]) << name;
      }
    }
  }
  EXPECT_EQ(outside, 10u);
  // The collection's bbox is the sheets' extent (the region lies inside).
  EXPECT_EQ(collection["bbox"], json::array({west, south, east, north}));

  // Corners against cs2cs: the first sheet's lower left, the last sheet's
  // upper right at its east and north bounds, and the region's upper left.
  const json& last = features[30]["properties"];
  struct Corner {
    const json& position;
    double easting;
    double northing;
  };
  const Corner kCorners[] = {
      {features[1]["geometry"]["coordinates"][0][0], 573000, 4664000},
      {features[30]["geometry"]["coordinates"][0][2],
       last["east"].get<double>(), last["north"].get<double>()},
      {region["geometry"]["coordinates"][0][3], 573112, 4666087},
  };
  for (const Corner& corner : kCorners) {
    Degrees expected = Cs2cs(k17N, corner.easting, corner.northing);
    EXPECT_NEAR(corner.position[0].get<double>(), expected.lon, 1e-7)
        << corner.easting;
    EXPECT_NEAR(corner.position[1].get<double>(), expected.lat, 1e-7)
        << corner.northing;
  }
}

// Whether longitudes A and B name the same meridian to within 1e-7 degrees.
bool SameLongitude(double a, double b) {
  return std::fabs(std::remainder(a - b, 360)) < 1e-7;
}

// Every sheet corner of grids north and south of the equator, on both sides
// of the prime meridian and across the antimeridian, against cs2cs.
TEST(GeoJsonPreviewTest, EveryCornerAgreesWithCs2cs) {
  struct Case {
    const char* what;
    PreviewInput input;
    UtmZone zone;
    size_t sheets;
    size_t cut;  // sheets whose corners cs2cs puts on both sides of 180
  };
  const Case kCases[] = {
      // Degrees of both signs, and between -1 and 1.
      {"zone 31 at the prime meridian and the equator",
       MakePreviewInput("us", "31", 165800, 600, 167900, 100),
       {31, false},
       12,
       0},
      {"zone 56 south",
       MakePreviewInput("ts", "56", 300000, 6260000, 340000, 6240000),
       {56, true},
       20,
       0},
      {"zone 1 north across 180",
       MakePreviewInput("ps", "1", 288000, 5766000, 300000, 5760000),
       {1, false},
       30,
       6},
      {"zone 60 south across 180",
       MakePreviewInput("ub", "60", 740000, 5580000, 770000, 5560000),
       {60, true},
       20,
       5},
  };
  for (const Case& c : kCases) {
    const Grid& grid = c.input.grid;
    ASSERT_EQ(SheetCount(grid), static_cast<int64_t>(c.sheets)) << c.what;
    json features = json::parse(GeoJsonText(c.input, c.zone))["features"];
    ASSERT_EQ(features.size(), c.sheets + 1) << c.what;
    std::vector<Utm> corners;
    for (int64_t x = grid.x0; x <= grid.x1; x += grid.w) {
      for (int64_t y = grid.y0; y <= grid.y1; y += grid.h) {
        const double xs[] = {0, 1, 1, 0};
        const double ys[] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
          corners.push_back({static_cast<double>(x) + xs[i] * grid.w,
                             static_cast<double>(y) + ys[i] * grid.h});
        }
      }
    }
    std::vector<Degrees> expected = Cs2cs(c.zone, corners);
    size_t cut = 0;
    for (size_t sheet = 0; sheet < c.sheets; ++sheet) {
      const json& geometry = features[sheet + 1]["geometry"];
      std::vector<json> points;
      if (geometry["type"] == "Polygon") {
        const json& ring = geometry["coordinates"][0];
        ASSERT_EQ(ring.size(), 5u) << c.what;
        points.assign(ring.begin(), ring.begin() + 4);
      } else {
        ASSERT_EQ(geometry["type"], "MultiPolygon") << c.what;
        ASSERT_EQ(geometry["coordinates"].size(), 2u) << c.what;
        ++cut;
        for (const json& part : geometry["coordinates"]) {
          for (const json& position : part[0]) points.push_back(position);
        }
        // A cut sheet's bbox runs from its west across 180 to its east.
        const json& bbox = features[sheet + 1]["bbox"];
        ASSERT_EQ(bbox.size(), 4u) << c.what;
        EXPECT_GT(bbox[0].get<double>(), bbox[2].get<double>()) << c.what;
      }
      // Each corner is among the positions, as the sheet's ring order has
      // it for a Polygon; a cut sheet's other positions lie on +-180.
      for (int i = 0; i < 4; ++i) {
        const Degrees& corner = expected[4 * sheet + static_cast<size_t>(i)];
        bool found = false;
        for (size_t p = 0; p < points.size(); ++p) {
          double lon = points[p][0].get<double>();
          double lat = points[p][1].get<double>();
          EXPECT_LE(std::fabs(lon), 180) << c.what;
          bool same = SameLongitude(lon, corner.lon) &&
                      std::fabs(lat - corner.lat) < 1e-7;
          if (geometry["type"] == "Polygon" && p == static_cast<size_t>(i)) {
            EXPECT_TRUE(same)
                << c.what << ", sheet " << sheet << " corner " << i << ": "
                << points[p] << " vs " << corner.lon << " " << corner.lat;
          }
          found = found || same;
        }
        EXPECT_TRUE(found) << c.what << ", sheet " << sheet << " corner " << i;
      }
      if (geometry["type"] == "MultiPolygon") {
        for (const json& position : points) {
          double lon = position[0].get<double>();
          bool is_corner = false;
          for (int i = 0; i < 4; ++i) {
            const Degrees& corner =
                expected[4 * sheet + static_cast<size_t>(i)];
            is_corner =
                is_corner ||
                (SameLongitude(lon, corner.lon) &&
                 std::fabs(position[1].get<double>() - corner.lat) < 1e-7);
          }
          EXPECT_TRUE(is_corner || std::fabs(lon) == 180) << position;
        }
      }
    }
    EXPECT_EQ(cut, c.cut) << c.what;
  }
}

TEST(GeoJsonPreviewTest, BytesDoNotDependOnTheCornerBlockSize) {
  // 3 columns of 9 rows; blocks of 2 rows re-project every left edge.
  PreviewInput input = MakePreviewInput("ps", "17", 100, 15000, 5000, 100);
  ASSERT_EQ(SheetCount(input.grid), 27);
  std::string whole = GeoJsonText(input, k17N);
  EXPECT_EQ(json::parse(whole)["features"].size(), 28u);
  for (int64_t rows : {2, 3, 4, 9, 10, 11}) {
    EXPECT_EQ(GeoJsonText(input, k17N, rows), whole) << rows;
  }
}

TEST(GeoJsonPreviewTest, NoSheetsLeavesTheRegionAlone) {
  PreviewInput input = MakePreviewInput("us", "17", 100, -600, 700, 600);
  json features = json::parse(GeoJsonText(input, k17N))["features"];
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0]["properties"]["kind"], "region");
}

TEST(GeoJsonPreviewTest, RegionNumberOfAnyBytesStaysValidJson) {
  PreviewInput input = MakePreviewInput("us", "17", 100, 400, 700, 100);
  input.region.number = "1\"7\\\x01\xE9";
  json features = json::parse(GeoJsonText(input, k17N))["features"];
  EXPECT_EQ(features[0]["properties"]["name"], "1\"7\\\x01\xEF\xBF\xBD");
}

TEST(GeoJsonPreviewTest, CornerBeyondTheZoneIsAnError) {
  // 2,000,000 km east of the zone's meridian: PROJ has no answer.
  PreviewInput input = MakePreviewInput("us", "17", 0, 400, 2e9, 100);
  try {
    GeoJsonText(input, k17N);
    FAIL() << "no error";
  } catch (const Error& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("preview.geojson: cannot project the point ("),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("UTM zone 17N"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace chartkit::gridplan::preview
