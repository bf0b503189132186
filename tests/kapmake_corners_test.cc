// The latitude/longitude rectangle of a sheet, checked against PROJ's
// cs2cs, and its degree-minute text read back.
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "gtest/gtest.h"
#include "kapmake/corners.h"
#include "common/tile_list.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

constexpr double kMetresPerDegree = 111'320;  // along a meridian, roughly

// Metres between two latitudes, or two longitudes at LATITUDE.
double LatMetres(double a, double b) {
  return std::fabs(a - b) * kMetresPerDegree;
}
double LonMetres(double a, double b, double latitude) {
  return std::fabs(a - b) * kMetresPerDegree *
         std::cos(latitude * std::acos(-1.0) / 180);
}

TEST(DegreeMinuteTextTest, WholeDegreesTwoDigitMinutesSixDecimals) {
  const std::pair<int64_t, const char*> cases[] = {
      {42 * kMicroMinutesPerDegree + 7'753'456, "42.07.753456N"},
      {-(80 * kMicroMinutesPerDegree + 7'006'123), "80.07.006123S"},
      {0, "0.00.000000N"},
      {59'999'999, "0.59.999999N"},
      {-1, "0.00.000001S"},
      {180 * kMicroMinutesPerDegree, "180.00.000000N"},
  };
  for (auto [micro_minutes, text] : cases) {
    EXPECT_EQ(DegreeMinuteText(micro_minutes, 'N', 'S'), text);
  }
  EXPECT_EQ(
      DegreeMinuteText(-(80 * kMicroMinutesPerDegree + 7'006'123), 'E', 'W'),
      "80.07.006123W");
}

TEST(CornerFileTextTest, ReadsBackWithinACentimetreAndHoldsTheBox) {
  std::mt19937 random(12);
  std::uniform_real_distribution<double> latitude(-80, 80);
  std::uniform_real_distribution<double> longitude(-179, 179);
  std::uniform_real_distribution<double> size(1e-4, 1.5);
  std::vector<LatLonBox> boxes = {
      {42.129217, 42.124633, -80.116767, -80.10775},
      {0.001, -0.001, -0.001, 0.001},  // across the equator and Greenwich
      {-33.5, -34.6, 150.1, 152.2},
  };
  for (int i = 0; i < 200; ++i) {
    double south = latitude(random);
    double west = longitude(random);
    boxes.push_back({south + size(random), south, west, west + size(random)});
  }
  for (const LatLonBox& box : boxes) {
    std::string text = CornerFileText(box);
    LatLonBox read = test::BoxFromCornerText(text);
    SCOPED_TRACE(text);
    EXPECT_GE(read.north, box.north);
    EXPECT_LE(read.south, box.south);
    EXPECT_LE(read.west, box.west);
    EXPECT_GE(read.east, box.east);
    EXPECT_LT(LatMetres(read.north, box.north), 0.01);
    EXPECT_LT(LatMetres(read.south, box.south), 0.01);
    EXPECT_LT(LonMetres(read.west, box.west, box.north), 0.01);
    EXPECT_LT(LonMetres(read.east, box.east, box.north), 0.01);
  }
}

struct SheetCase {
  const char* line;
  Hemisphere hemisphere;
};

TEST(SheetLatLonBoxTest, RefusesSheetsAcrossThe180thMeridian) {
  // Zone 60's east edge is 180 degrees; 4 degrees east of its central
  // meridian lies past it.
  for (const char* line : {"tb7680000.jpg = 60 768000 127999 959999 0",
                           "tb400000.jpg = 1 40000 127999 231999 0"}) {
    std::string error = test::ErrorOf(
        [&] { SheetLatLonBox(ParseSheetLine(line), Hemisphere::kNorth); });
    EXPECT_NE(error.find("across the 180th meridian"), std::string::npos)
        << line << ": '" << error << "'";
  }
  // Up to the meridian is fine, on either side.
  LatLonBox east =
      SheetLatLonBox(ParseSheetLine("ts8200000.jpg = 60 820000 7999 831999 0"),
                     Hemisphere::kNorth);
  EXPECT_GT(east.west, 177);
  EXPECT_LT(east.east, 180);
  LatLonBox west =
      SheetLatLonBox(ParseSheetLine("ts1800000.jpg = 1 180000 7999 191999 0"),
                     Hemisphere::kNorth);
  EXPECT_GT(west.west, -180);
  EXPECT_LT(west.east, -177);
}

// The box of the sheet's outline followed in steps of about STEP metres,
// projected by cs2cs.
LatLonBox Cs2csBox(const Sheet& sheet, Hemisphere hemisphere, double step) {
  test::TempFolder folder;
  std::ostringstream points;
  points.precision(12);
  double width = sheet.east_max - sheet.east_min;
  double height = sheet.north_max - sheet.north_min;
  int across = static_cast<int>(std::ceil(width / step));
  int up = static_cast<int>(std::ceil(height / step));
  for (int i = 0; i <= across; ++i) {
    double east = sheet.east_min + width * i / across;
    points << east << " " << sheet.north_min << "\n"
           << east << " " << sheet.north_max << "\n";
  }
  for (int i = 0; i <= up; ++i) {
    double north = sheet.north_min + height * i / up;
    points << sheet.east_min << " " << north << "\n"
           << sheet.east_max << " " << north << "\n";
  }
  test::WriteFile(folder / "outline.txt", points.str());
  std::string utm =
      "EPSG:" + std::to_string(UtmEpsgCode(SheetZone(sheet, hemisphere)));
  test::RunResult run = test::RunProgramIn(
      CS2CS_PROGRAM, {"-f", "%.12f", utm, "EPSG:4326", folder / "outline.txt"},
      folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream output(run.out);
  LatLonBox box{-90, 90, 180, -180};
  double lat = 0, lon = 0, h = 0;
  size_t count = 0;
  while (output >> lat >> lon >> h) {
    box.north = std::max(box.north, lat);
    box.south = std::min(box.south, lat);
    box.west = std::min(box.west, lon);
    box.east = std::max(box.east, lon);
    ++count;
  }
  EXPECT_EQ(count, 2u * static_cast<size_t>(across + up + 2));
  return box;
}

TEST(SheetLatLonBoxTest, MatchesTheOutlineProjectedByCs2cs) {
  const SheetCase cases[] = {
      {"usq573046640.jpg = 17 573000 4664499 573749 4664000",
       Hemisphere::kNorth},
      // Across the central meridian the north edge bulges north between
      // its corners: by a centimetre on a small sheet, by hundreds of
      // metres on a big one.
      {"usk4995000.jpg = 31 499625 5000499 500374 5000000", Hemisphere::kNorth},
      {"tb4164992.jpg = 33 416000 5119999 607999 4992000", Hemisphere::kNorth},
      {"ts3004984.jpg = 33 300000 4991999 311999 4984000", Hemisphere::kNorth},
      {"tb3846240.jpg = 56 384000 6367999 575999 6240000", Hemisphere::kSouth},
      {"tb1921280.jpg = 12 192000 1407999 383999 1280000", Hemisphere::kNorth},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.line);
    Sheet sheet = ParseSheetLine(c.line);
    LatLonBox mine = SheetLatLonBox(sheet, c.hemisphere);
    double step = std::max(1.0, (sheet.east_max - sheet.east_min) / 20000);
    LatLonBox theirs = Cs2csBox(sheet, c.hemisphere, step);
    EXPECT_LT(LatMetres(mine.north, theirs.north), 0.01);
    EXPECT_LT(LatMetres(mine.south, theirs.south), 0.01);
    EXPECT_LT(LonMetres(mine.west, theirs.west, mine.north), 0.01);
    EXPECT_LT(LonMetres(mine.east, theirs.east, mine.north), 0.01);
    // The text rounds outward, so what the header gets holds the sheet.
    LatLonBox text = test::BoxFromCornerText(CornerFileText(mine));
    EXPECT_GE(text.north, theirs.north - 1e-9);
    EXPECT_LE(text.south, theirs.south + 1e-9);
    EXPECT_LE(text.west, theirs.west + 1e-9);
    EXPECT_GE(text.east, theirs.east - 1e-9);
  }
}

}  // namespace
}  // namespace chartkit::kapmake
