// Charts made from sheet images with red marks at known UTM points: each
// mark must appear in the chart, as GDAL reads its georeferencing, within a
// pixel of where PROJ's cs2cs puts the point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tile_list.h"
#include "cpl_conv.h"
#include "gtest/gtest.h"
#include "ogr_spatialref.h"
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
    {"ps in the south, zone 19",
     "psb2906160.jpg = 19 290000 6161999 292999 6160000", "S", 1500, 1000, 10},
};

struct Point {
  double x = 0;
  double y = 0;
};

// The chart's text header, up to the byte that ends it.
std::string TextHeader(const std::string& path) {
  std::string file = test::ReadFile(path);
  return file.substr(0, file.find('\x1a'));
}

// The values after "TAG/" of each line of TEXT with that tag, in order.
std::vector<std::vector<double>> Records(const std::string& text,
                                         const std::string& tag) {
  std::vector<std::vector<double>> records;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, tag.size() + 1, tag + "/") != 0) continue;
    std::vector<double> values;
    std::istringstream fields(line.substr(tag.size() + 1));
    for (std::string field; std::getline(fields, field, ',');) {
      values.push_back(std::stod(field));
    }
    records.push_back(values);
  }
  return records;
}

// Distance from P to the segment from A to B.
double SegmentDistance(Point p, Point a, Point b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The chart's own records: PLY/ follows the sheet's outline to half a
// pixel (every point on it, a point at every corner, and no part of the
// true edge farther than that from the polygon), NU= names the sheet, and
// DSK/ and NGT/ dim every RGB/ colour in that order.  Positions are taken
// through GDAL's reading of the chart and PROJ (through OGR), not through
// kapmake's code.
void CheckChartRecords(const SheetCase& c, const Sheet& sheet,
                       const std::string& path, const test::KapReading& kap) {
  std::string text = TextHeader(path);
  std::string name = sheet.image_name.substr(0, sheet.image_name.find('.'));
  EXPECT_NE(text.find(",NU=" + name + ","), std::string::npos) << text;

  OGRSpatialReference utm;
  utm.importFromEPSG((std::string(c.hemisphere) == "S" ? 32700 : 32600) +
                     sheet.zone);
  char* wkt = nullptr;
  utm.exportToWkt(&wkt);
  std::string utm_wkt = wkt;
  CPLFree(wkt);
  const double* gt = kap.geotransform;
  auto pixel_of_lat_lon = [&](double lat, double lon) {
    double x = lon;
    double y = lat;
    test::FromLatLon(kap.gcp_wkt, &x, &y);
    return Point{(x - gt[0]) / gt[1], (y - gt[3]) / gt[5]};
  };
  auto pixel_of_utm = [&](double east, double north) {
    double lon = east;
    double lat = north;
    test::ToLatLon(utm_wkt, &lon, &lat);
    return pixel_of_lat_lon(lat, lon);
  };

  // The outline the chart claims: the sheet grown by half its margin of 8
  // image pixels (3000 across the sheet), so that neighbours overlap.
  const double half_margin = 4 * (sheet.east_max - sheet.east_min) / 3000;
  Sheet claimed = sheet;
  claimed.east_min -= half_margin;
  claimed.east_max += half_margin;
  claimed.north_min -= half_margin;
  claimed.north_max += half_margin;
  std::vector<Point> polygon;
  for (const std::vector<double>& ply : Records(text, "PLY")) {
    ASSERT_EQ(ply.size(), 3u);
    Point at = pixel_of_lat_lon(ply[1], ply[2]);
    polygon.push_back(at);
    // Its nearest point on the sheet's outline, in UTM.
    double east = ply[2];
    double north = ply[1];
    test::FromLatLon(utm_wkt, &east, &north);
    double to_edge[4] = {east - claimed.east_min, claimed.east_max - east,
                         north - claimed.north_min, claimed.north_max - north};
    int nearest =
        static_cast<int>(std::min_element(to_edge, to_edge + 4) - to_edge);
    double e = std::clamp(east, claimed.east_min, claimed.east_max);
    double n = std::clamp(north, claimed.north_min, claimed.north_max);
    if (nearest == 0) e = claimed.east_min;
    if (nearest == 1) e = claimed.east_max;
    if (nearest == 2) n = claimed.north_min;
    if (nearest == 3) n = claimed.north_max;
    Point on_edge = pixel_of_utm(e, n);
    EXPECT_LE(std::hypot(at.x - on_edge.x, at.y - on_edge.y), 0.5)
        << "PLY/" << ply[0] << " off the sheet's outline";
  }
  ASSERT_GE(polygon.size(), 4u);
  auto distance_to_polygon = [&](Point p) {
    double best = 1e300;
    for (size_t i = 0; i < polygon.size(); ++i) {
      best = std::min(best, SegmentDistance(p, polygon[i],
                                            polygon[(i + 1) % polygon.size()]));
    }
    return best;
  };
  for (double north : {claimed.north_min, claimed.north_max}) {
    for (double east : {claimed.east_min, claimed.east_max}) {
      Point corner = pixel_of_utm(east, north);
      double nearest = 1e300;
      for (const Point& p : polygon) {
        nearest = std::min(nearest, std::hypot(p.x - corner.x, p.y - corner.y));
      }
      EXPECT_LE(nearest, 0.5)
          << "no PLY/ point at corner " << east << " " << north;
    }
  }
  double worst = 0;
  for (int step = 0; step <= 200; ++step) {
    double t = step / 200.0;
    double e = claimed.east_min + t * (claimed.east_max - claimed.east_min);
    double n = claimed.north_min + t * (claimed.north_max - claimed.north_min);
    for (Point p :
         {pixel_of_utm(e, claimed.north_min),
          pixel_of_utm(e, claimed.north_max), pixel_of_utm(claimed.east_min, n),
          pixel_of_utm(claimed.east_max, n)}) {
      worst = std::max(worst, distance_to_polygon(p));
    }
  }
  EXPECT_LE(worst, 0.5) << "the true edge strays from PLY/";
  std::cout << c.name << ": " << polygon.size()
            << " PLY/ points; true edge within " << worst << " px of them\n";

  std::vector<std::vector<double>> day = Records(text, "RGB");
  std::vector<std::vector<double>> dusk = Records(text, "DSK");
  std::vector<std::vector<double>> night = Records(text, "NGT");
  ASSERT_EQ(dusk.size(), day.size());
  ASSERT_EQ(night.size(), day.size());
  EXPECT_EQ(Records(text, "DAY"), day);
  double sums[3] = {0, 0, 0};
  for (size_t i = 0; i < day.size(); ++i) {
    ASSERT_EQ(day[i].size(), 4u);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(dusk[i][0], day[i][0]);
      EXPECT_LE(dusk[i][static_cast<size_t>(k)],
                day[i][static_cast<size_t>(k)]);
      EXPECT_LE(night[i][static_cast<size_t>(k)],
                dusk[i][static_cast<size_t>(k)]);
      sums[0] += day[i][static_cast<size_t>(k)];
      sums[1] += dusk[i][static_cast<size_t>(k)];
      sums[2] += night[i][static_cast<size_t>(k)];
    }
  }
  EXPECT_GT(sums[0], sums[1]);
  EXPECT_GT(sums[1], sums[2]);
}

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
    CheckChartRecords(c, sheet, folder / "chart.kap", kap);
  }
}

}  // namespace
}  // namespace chartkit::kapmake
