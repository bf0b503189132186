// A project from a box of longitudes and latitudes: the zone and
// hemisphere chosen, the boxes refused, and the UTM bounds against PROJ's
// own command-line tool cs2cs.
#include "chartkit/project_box.h"

#include <cmath>
#include <sstream>
#include <string>

#include "common/utm_projection.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::project {
namespace {

TEST(ProjectBoxTest, ChoosesTheZoneOfTheMiddleOrRefuses) {
  struct Case {
    std::string box;
    std::string zone;   // "17N", or "" when refused
    std::string error;  // part of the message when refused
  };
  const Case cases[] = {
      {"-80.12,42.1,-80.05,42.15", "17N", ""},
      {"151.2,-33.9,151.3,-33.8", "56S", ""},
      // On the equator's north side, and touching it from the south.
      {"10,0,10.1,0.1", "32N", ""},
      {"10,-0.1,10.1,0", "32S", ""},
      // A zone's edge: the box belongs where its middle is, and may reach
      // one degree into the next zone.
      {"10.5,54,12.9,54.2", "32N", ""},
      {"11.9,54,13.2,54.2", "33N", ""},
      {"-180,60,-179,61", "1N", ""},
      {"179,60,180,61", "60N", ""},
      {"10,-0.1,10.1,0.1", "", "crosses the equator"},
      {"4,54,13.5,54.2", "", "spans UTM zones 31 to 33"},
      {"10,54,10.5", "", "is not WEST,SOUTH,EAST,NORTH"},
      {"10,54,10.5,54.5,1", "", "is not WEST,SOUTH,EAST,NORTH"},
      {"10,54,x,54.5", "", "is not WEST,SOUTH,EAST,NORTH"},
      {"10,54,,54.5", "", "is not WEST,SOUTH,EAST,NORTH"},
      {"10,54,nan,54.5", "", "is not WEST,SOUTH,EAST,NORTH"},
      {"10.5,54,10,54.5", "", "its west must be less than its east"},
      {"10,54.5,10.5,54", "", "its south must be less than its north"},
      {"10,84,10.5,85", "", "UTM covers latitudes from -80 to 84"},
      {"-181,54,10,54.5", "", "longitudes run from -180 to 180"},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string error = test::ErrorOf(
        [&] { got = ZoneName(ZoneOfBox(ParseLonLatBox(c.box))); });
    EXPECT_EQ(got, c.zone) << c.box;
    if (c.zone.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos)
          << c.box << ": " << error;
    } else {
      EXPECT_EQ(error, "") << c.box;
    }
  }
}

// The bounds hold every point of the box's edges as cs2cs projects them,
// and no more than a metre besides.
TEST(ProjectBoxTest, BoundsHoldTheEdgesAsCs2csProjectsThem) {
  const char* boxes[] = {"-80.12,42.1,-80.05,42.15", "151.2,-33.9,151.3,-33.8",
                         "11.5,54,12.9,54.2", "-70.5,-55,-69,-54"};
  for (const char* text : boxes) {
    LonLatBox box = ParseLonLatBox(text);
    UtmZone zone = ZoneOfBox(box);
    UtmToLonLat transform(zone);
    UtmBounds bounds = UtmBoundsOfBox(box, &transform);

    test::TempFolder folder;
    std::ostringstream points;
    points.precision(12);
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
      double lon = box.west + (box.east - box.west) * i / steps;
      double lat = box.south + (box.north - box.south) * i / steps;
      points << box.south << " " << lon << "\n"
             << box.north << " " << lon << "\n"
             << lat << " " << box.west << "\n"
             << lat << " " << box.east << "\n";
    }
    test::WriteFile(folder / "edges.txt", points.str());
    test::RunResult run = test::RunProgramIn(
        CS2CS,
        {"-f", "%.6f", "EPSG:4326", "EPSG:" + std::to_string(UtmEpsgCode(zone)),
         folder / "edges.txt"},
        folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream output(run.out);
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    double x = 0, y = 0, h = 0;
    while (output >> x >> y >> h) {
      west = std::min(west, x);
      east = std::max(east, x);
      south = std::min(south, y);
      north = std::max(north, y);
    }
    EXPECT_LE(bounds.west, west) << text;
    EXPECT_GT(bounds.west, west - 1.5) << text;
    EXPECT_GE(bounds.east, east) << text;
    EXPECT_LT(bounds.east, east + 1.5) << text;
    EXPECT_LE(bounds.south, south) << text;
    EXPECT_GT(bounds.south, south - 1.5) << text;
    EXPECT_GE(bounds.north, north) << text;
    EXPECT_LT(bounds.north, north + 1.5) << text;
  }
}

TEST(ProjectBoxTest, FilesAsThePlannerReadsThem) {
  UtmZone zone = MakeUtmZone(56, Hemisphere::kSouth);
  EXPECT_EQ(RegionFileText(zone, {334100, 6252100, 334600, 6252400}),
            "UTM zone 56\n334100 6252400\ndatum WGS84 hemisphere S\n"
            "334600 6252100\n");
  std::string settings =
      SettingsFileText({"ts", "/data/ortho.tif", "1,2,3,4"}, zone);
  for (const char* line :
       {"\nChartType=ts\n", "\nWorkPath=../work\n", "\nChartPath=../charts\n",
        "\nCLEAN=1\n", "\nDEBUG=0\n", "\nHemisphere=S\n",
        "\nImageSource=/data/ortho.tif\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
  }
  EXPECT_EQ(SettingsFileText({"us", "", "1,2,3,4"}, zone).find("ImageSource"),
            std::string::npos);
}

}  // namespace
}  // namespace chartkit::project
