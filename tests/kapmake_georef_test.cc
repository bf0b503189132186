// Charts made from sheet images with red marks at known UTM points: each
// mark must appear in the chart, as GDAL reads its georeferencing, within a
// pixel of where PROJ's cs2cs puts the point.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "common/tile_list.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

constexpr int kChartWidth = 3000;
constexpr int kChartHeight = 2000;
constexpr double kMarkRadius = 5;  // image pixels

struct SheetCase {
  const char* name;
  const char* line;
  const char* hemisphere;
  int image_width;
  int image_height;
  // Where the image only scaled into the chart's rectangle puts the marks
  // and the sheet's corners: at least this far, in chart pixels, from where
  // they belong at worst.
  double least_unwarped_error;
};

const SheetCase kSheets[] = {
    {"us, the example's sheet",
     "usq573046640.jpg = 17 573000 4664499 573749 4664000", "N", 3000, 2000,
     10},
    {"ps, zone 18", "psr4504800.jpg = 18 450000 4801999 452999 4800000", "N",
     1500, 1000, 10},
    // Near the zone's west edge the grid is turned most against the
    // meridians.
    {"ts at the edge of zone 33",
     "ts3004984.jpg = 33 300000 4991999 311999 4984000", "N", 1500, 1000, 50},
    {"tb in the south, zone 56",
     "tb3846240.jpg = 56 384000 6367999 575999 6240000", "S", 1500, 1000, 10},
};

struct Point {
  double x = 0;
  double y = 0;
};

// Latitude and longitude of UTM points, from cs2cs.
std::vector<Point> LatLonFromCs2cs(const std::vector<test::Mark>& marks,
                                   int zone, bool south,
                                   const test::TempFolder& folder) {
  std::ostringstream input;
  input.precision(12);
  for (const test::Mark& mark : marks) {
    input << mark.east << " " << mark.north << "\n";
  }
  test::WriteFile(folder / "marks.txt", input.str());
  std::string utm = "EPSG:" + std::to_string((south ? 32700 : 32600) + zone);
  test::RunResult run = test::RunProgramIn(
      CS2CS_PROGRAM, {"-f", "%.12f", utm, "EPSG:4326", folder / "marks.txt"},
      folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream output(run.out);
  std::vector<Point> points;
  Point point;  // x longitude, y latitude
  double height = 0;
  while (output >> point.y >> point.x >> height) points.push_back(point);
  EXPECT_EQ(points.size(), marks.size()) << run.out;
  return points;
}

// The red-weighted centre of the pixels within RADIUS of AROUND, in
// pixel coordinates (pixel i spans i to i + 1); false when none is red.
bool FindMark(const test::KapReading& kap, Point around, int radius,
              Point* found) {
  double sum = 0;
  double sx = 0;
  double sy = 0;
  int x0 = static_cast<int>(around.x);
  int y0 = static_cast<int>(around.y);
  for (int y = y0 - radius; y <= y0 + radius; ++y) {
    for (int x = x0 - radius; x <= x0 + radius; ++x) {
      if (x < 0 || y < 0 || x >= kap.width || y >= kap.height) continue;
      const Rgb& c =
          kap.colour_table[kap.values[static_cast<size_t>(y) *
                                          static_cast<size_t>(kap.width) +
                                      static_cast<size_t>(x)]];
      double redness = c.r - std::max(c.g, c.b) - 60.0;
      if (redness <= 0) continue;
      sum += redness;
      sx += redness * (x + 0.5);
      sy += redness * (y + 0.5);
    }
  }
  if (sum == 0) return false;
  *found = {sx / sum, sy / sum};
  return true;
}

TEST(GeoreferencingTest, MarksLieWithinAPixelOfTheirPlace) {
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    Sheet sheet = ParseSheetLine(c.line);
    std::string sheet_option = std::string("--sheet=") + c.line;
    std::string hemisphere_option = std::string("--hemisphere=") + c.hemisphere;

    test::RunResult corners = test::RunProgramIn(
        KAPMAKE_PROGRAM, {"--corners", hemisphere_option, sheet_option},
        folder.path());
    ASSERT_EQ(corners.status, 0) << corners.err;
    LatLonBox box =
        test::BoxFromCornerText(test::ReadFile(folder / "tplfill.inf"));
    test::WriteFile(folder / "new.hdr",
                    test::HeaderText(box, kChartWidth, kChartHeight));

    std::vector<test::Mark> marks;
    for (double fy : {0.05, 0.5, 0.95}) {
      for (double fx : {0.04, 0.35, 0.65, 0.96}) {
        marks.push_back(
            {sheet.east_min + fx * (sheet.east_max - sheet.east_min),
             sheet.north_min + fy * (sheet.north_max - sheet.north_min)});
      }
    }
    test::WriteSheetImage(folder / "sheet.jpg", sheet, c.image_width,
                          c.image_height, marks, kMarkRadius);

    test::RunResult make = test::RunProgramIn(
        KAPMAKE_PROGRAM,
        {hemisphere_option, sheet_option, "sheet.jpg", "new.hdr", "chart.kap"},
        folder.path());
    ASSERT_EQ(make.status, 0) << make.err;
    test::KapReading kap = test::ReadKap(folder / "chart.kap");
    ASSERT_TRUE(kap.opened);
    ASSERT_TRUE(kap.has_geotransform);
    ASSERT_EQ(kap.width, kChartWidth);
    ASSERT_EQ(kap.height, kChartHeight);
    const double* gt = kap.geotransform;
    ASSERT_EQ(gt[2], 0);
    ASSERT_EQ(gt[4], 0);

    // The sheet's corners, for the figure without resampling only.
    std::vector<test::Mark> points = marks;
    for (double north : {sheet.north_min, sheet.north_max}) {
      for (double east : {sheet.east_min, sheet.east_max}) {
        points.push_back({east, north});
      }
    }
    std::vector<Point> truth = LatLonFromCs2cs(
        points, sheet.zone, std::string(c.hemisphere) == "S", folder);
    ASSERT_EQ(truth.size(), points.size());
    double worst = 0;
    double worst_unwarped = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      // Where the point belongs: its true position through GDAL's reading
      // of the chart (its Mercator, its GCP-derived geotransform).
      double x = truth[i].x;
      double y = truth[i].y;
      test::FromLatLon(kap.gcp_wkt, &x, &y);
      Point place{(x - gt[0]) / gt[1], (y - gt[3]) / gt[5]};

      // The same point had the image only been scaled into the rectangle.
      double u = (points[i].east - sheet.east_min) /
                 (sheet.east_max - sheet.east_min) * kChartWidth;
      double v = (sheet.north_max - points[i].north) /
                 (sheet.north_max - sheet.north_min) * kChartHeight;
      worst_unwarped =
          std::max(worst_unwarped, std::hypot(u - place.x, v - place.y));
      if (i >= marks.size()) continue;

      Point found;
      ASSERT_TRUE(FindMark(kap, place, 40, &found))
          << "no mark near pixel " << place.x << "," << place.y;
      double error = std::hypot(found.x - place.x, found.y - place.y);
      EXPECT_LE(error, 1.0)
          << "mark " << i << " found at " << found.x << "," << found.y
          << ", belongs at " << place.x << "," << place.y;
      worst = std::max(worst, error);
    }
    std::cout << c.name << ": worst mark " << worst
              << " px; image only scaled into the chart: " << worst_unwarped
              << " px\n";
    EXPECT_GE(worst_unwarped, c.least_unwarped_error);
  }
}

}  // namespace
}  // namespace chartkit::kapmake
