// A project from a box of longitudes and latitudes: the zone and
// hemisphere chosen, the boxes refused, the UTM bounds against PROJ's own
// command-line tool cs2cs, the boxes whose planned sheets would leave the
// zone, at the limits cs2cs puts them, those whose sheets would reach
// across longitude 180, and those whose sheets would share a name.
#include "chartkit/project_box.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chartkit/box_checks.h"
#include "common/chart_type.h"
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
      // West greater than east across 180, as a GeoJSON bbox has it.
      {"179.8,-17.6,-179.9,-17.2", "",
       "crosses longitude 180 (its west is greater than its east), spanning "
       "UTM zones 60 and 1: a grid lies in one zone, and no chart is made "
       "across 180, so make one project on each side, split at longitude "
       "180: the box 179.8,-17.6,180,-17.2 and the box "
       "-180,-17.6,-179.9,-17.2"},
      {"180,-17.6,-179.9,-17.2", "",
       "only touches 180: give it as the box -180,-17.6,-179.9,-17.2"},
      {"179,-17.6,-180,-17.2", "",
       "only touches 180: give it as the box 179,-17.6,180,-17.2"},
      {"170.5,51,-170,52", "",
       "crosses longitude 180 (its west is greater than its east), spanning "
       "UTM zones 59 to 60 and 1 to 2"},
      {"180,51,-180,52", "", "its west must be less than its east"},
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

// "" when the planner's sheets of TYPE over the box TEXT all lie within
// its zone, else CheckSheetsWithinZone's message.
std::string SheetsRefusal(const std::string& text, const std::string& type) {
  LonLatBox box = ParseLonLatBox(text);
  UtmZone zone = ZoneOfBox(box);
  UtmToLonLat transform(zone);
  UtmBounds bounds = UtmBoundsOfBox(box, &transform);
  return test::ErrorOf(
      [&] { CheckSheetsWithinZone(box, bounds, *FindChartType(type), zone); });
}

// The planner adds a column east and a row north of the snapped region;
// where they would leave the zone, the box is refused with the edge and
// what to do, and a box beside it whose sheets fit is not.
TEST(ProjectBoxTest, RefusesBoxesWhoseSheetsWouldLeaveTheZone) {
  struct Case {
    std::string box;
    std::string type;
    std::vector<std::string> parts;  // of the message; none: accepted
  };
  const Case cases[] = {
      // In the eastern part of a zone, tb sheets (192 km wide) would end
      // past easting 999999; a box reaching past the zone's edge may leave
      // that part to the next zone.
      {"35.5,-5,36,-4",
       "tb",
       {"eastern bound, easting 833169 in zone 36S", "the zone's eastern edge",
        "would end at easting 1151999",
        "choose chart type us, ub, ps, pb or ts",
        "move the box's east edge west"}},
      {"-79,40,-77.1,41",
       "tb",
       {"eastern bound, easting 832948 in zone 17N",
        "split the box at longitude -78, the zone's eastern edge, and make the "
        "part east of it a project of zone 18"}},
      {"-79,40,-78,41", "tb", {}},
      // South of the equator, the added row would end past northing
      // 9999999; for us no smaller chart type is left to suggest.
      {"30,-0.003,30.001,-0.002",
       "us",
       {"northern bound, northing 9999779 in zone 36S", "the equator",
        "would end at northing 10000499",
        "the image fetcher and the chart maker refuse such sheets; move the "
        "box's north edge further from the equator"}},
      {"10,-0.1,10.1,0", "us", {"northing 10000000 in zone 32S"}},
      {"32,-1,33,-0.5",
       "tb",
       {"northing 9944735 in zone 36S",
        "choose chart type us, ub, ps, pb or ts; or move"}},
      {"8,-1,9,-0.01", "ub", {"choose chart type us; or move"}},
      {"30,-0.01,30.001,-0.005", "us", {}},
      // North of the equator the south bound snaps down to 0 at most.
      {"10,0,10.1,0.1", "tb", {}},
      {"-80.0893,42.1320,-80.0885,42.1324", "us", {}},
  };
  for (const Case& c : cases) {
    std::string error = SheetsRefusal(c.box, c.type);
    if (c.parts.empty()) {
      EXPECT_EQ(error, "") << c.box << " " << c.type;
    }
    for (const std::string& part : c.parts) {
      EXPECT_NE(error.find(part), std::string::npos)
          << c.box << " " << c.type << ": " << part << "\n"
          << error;
    }
  }
}

// "" when the planner's sheets of TYPE over the box TEXT, with their
// margin, stay on their zone's side of longitude 180, else
// CheckSheetsClearOf180's message.
std::string Across180Refusal(const std::string& text, const std::string& type) {
  LonLatBox box = ParseLonLatBox(text);
  UtmToLonLat transform(ZoneOfBox(box));
  UtmBounds bounds = UtmBoundsOfBox(box, &transform);
  return test::ErrorOf([&] {
    CheckSheetsClearOf180(box, bounds, *FindChartType(type), &transform);
  });
}

// A zone-60 box ending a little west of 180 gets the planner's added column
// east across 180, and a zone-1 box starting a little east of -180 its
// snapped western column; the chart maker refuses those sheets.  The box
// is refused, naming the first column across 180 (in walk order) and the
// longitude at which to end (or start) it: a box ending (starting) there
// is taken, one a step (0.0001 degrees) beyond it is refused.  A box whose
// own west (east) lies past that longitude is tried as a sliver ending
// (starting) there.  kapmake --corners refuses the column named in the
// first case (chartkit_chain_test.sh runs it on the sheets of the boxes
// taken here).
TEST(ProjectBoxTest, RefusesBoxesWhoseSheetsWouldReachAcross180) {
  struct Case {
    std::string box;
    std::string type;
    std::vector<std::string> parts;  // of the message; none: taken
  };
  const Case cases[] = {
      // Zone 60S, 10 m west of 180: eastings 813787 to 819271 snap to
      // columns 813000 to 819000, and one more, 819750.
      {"179.95,-17.2,179.9999,-17.1",
       "us",
       {"the box's us sheets (750 by 500 m) would reach across longitude "
        "180: the planner snaps the region outward to whole sheets and adds "
        "one more column east, and the column of sheets at eastings 819000 "
        "to 819749 in zone 60S would reach",
        "to longitude 180.006079; charts across 180 cannot be made",
        "end the box at longitude 179.9903 or further west, where its sheets "
        "stay on the zone's side of 180"}},
      {"179.995,-17.2,179.9999,-17.1", "us", {"end the box at longitude "}},
      // Fiji with tb sheets, 192 km wide: well west of 180, yet its added
      // column reaches past it; the smaller types fit.
      {"178.4,-18.2,179.3,-16.1",
       "tb",
       {"eastings 768000 to 959999 in zone 60S",
        "end the box at longitude 177.7106 or further west",
        "; or choose chart type us, ub, ps, pb or ts"}},
      {"177,-18.2,177.7,-16.1", "tb", {}},
      // Zone 60N, the Aleutians.
      {"179,51.5,179.99,52",
       "us",
       {"in zone 60N", "end the box at longitude "}},
      {"178,51,179.5,52", "tb", {"end the box at longitude "}},
      // Zone 1, from -180 or just east of it: the western column snaps
      // across -180.
      {"-180,51,-179.5,52",
       "us",
       {"the planner snaps the region outward to whole sheets, and the "
        "column of sheets at eastings 289500 to 290249 in zone 1N",
        "to longitude -180.066958",
        "start the box at longitude -179.9253 or further east"}},
      {"-179.99,51,-179.5,52", "tb", {"start the box at longitude "}},
      {"-180,-17,-179.8,-16.5", "ps", {"in zone 1S", "start the box at "}},
      {"-179.9,51,-179.5,52", "us", {}},
      {"-179.7,-17,-179.5,-16.5", "ps", {}},
      // Near the pole a tb column spans some fifteen degrees: no box of the
      // zone at that latitude keeps its sheets off 180.
      {"179.5,83,179.6,83.5",
       "tb",
       {"the chart maker refuses such sheets: choose chart type us"}},
      // Far from 180, and a zone in the middle of the world.
      {"151.2,-33.9,151.3,-33.8", "tb", {}},
      {"-80.12,42.1,-80.05,42.15", "tb", {}},
  };
  for (const Case& c : cases) {
    const std::string name = c.box + " " + c.type;
    const std::string error = Across180Refusal(c.box, c.type);
    if (c.parts.empty()) {
      EXPECT_EQ(error, "") << name;
      continue;
    }
    for (const std::string& part : c.parts) {
      EXPECT_NE(error.find(part), std::string::npos)
          << name << ": " << part << "\n"
          << error;
    }
    // "... the box at longitude L or further west/east": the box ending or
    // starting there is taken, one a step beyond refused.
    const size_t at = error.find(" the box at longitude ");
    if (at == std::string::npos) continue;
    const bool end = error.compare(at - 4, 4, " end") == 0;
    const double lon = std::stod(error.substr(at + 22));
    const LonLatBox box = ParseLonLatBox(c.box);
    for (double step : {0.0, 1e-4}) {
      LonLatBox moved = box;
      if (end) {
        moved.east = lon + step;
        moved.west = std::min(box.west, moved.east - 1e-4);
      } else {
        moved.west = lon - step;
        moved.east = std::max(box.east, moved.west + 1e-4);
      }
      const std::string refusal = Across180Refusal(BoxText(moved), c.type);
      if (step == 0) {
        EXPECT_EQ(refusal, "") << name << ": " << BoxText(moved);
      } else {
        EXPECT_NE(refusal, "") << name << ": " << BoxText(moved);
      }
    }
  }
}

// "" when the planner's sheets of TYPE over the box TEXT all get names of
// their own, else CheckSheetNamesApart's message.
std::string NamesRefusal(const std::string& text, const std::string& type) {
  LonLatBox box = ParseLonLatBox(text);
  UtmZone zone = ZoneOfBox(box);
  UtmToLonLat transform(zone);
  UtmBounds bounds = UtmBoundsOfBox(box, &transform);
  return test::ErrorOf([&] {
    CheckSheetNamesApart(box, bounds, *FindChartType(type), zone, &transform);
  });
}

// North of the equator a name keeps fewer digits of a northing than it may
// have, so the rows at northing Y and 10 Y share one: the box is refused,
// naming the two sheets, the row where the clashes start and the latitude
// to split it at.  The two parts it names are taken, and the split is the
// northernmost that works: its southern part a step (0.0001 degrees)
// further north is refused.
TEST(ProjectBoxTest,
     RefusesBoxesWhoseSheetsWouldShareANameAndSaysWhereToSplit) {
  struct Case {
    std::string box;
    std::string type;
    std::string sheets;  // the clash named; "": taken
    std::string where;   // where the clashes start and the split
  };
  const Case cases[] = {
      // us keeps 5 digits of a northing: 10000 and 100000 (zone 32, no
      // zone letter).
      {"9.0,0.08,9.005,0.92", "us",
       "the sheets with lower corners (499500, 10000) and (499500, 100000) "
       "would both be named us499510000",
       "the names clash from the row of sheets at northing 100000 (latitude "
       "0.9047) northward: split the box at latitude 0.9001"},
      // ps and tb keep 4: 2000 and 20000; 128000 and 1280000 (zone 18, r).
      {"10.0,0.02,10.1,0.4", "ps", "would both be named ps6092000",
       "at northing 20000 (latitude 0.1809) northward: split the box at "
       "latitude 0.1628"},
      {"-76,1.0,-74,12.0", "tb", "would both be named tbr3841280",
       "at northing 1280000 (latitude 11.5790) northward: split the box at "
       "latitude 10.4197"},
      // Nearby boxes that stay within one power of ten, and one south of
      // the equator, whose northings all have 7 digits.
      {"9.0,0.1,9.005,0.85", "us", "", ""},
      {"10.0,0.2,10.1,0.4", "ps", "", ""},
      {"-76,1.0,-74,10.0", "tb", "", ""},
      {"9.0,-0.9,9.005,-0.01", "us", "", ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.box + " " + c.type;
    const std::string error = NamesRefusal(c.box, c.type);
    if (c.sheets.empty()) {
      EXPECT_EQ(error, "") << name;
      continue;
    }
    EXPECT_NE(error.find(c.sheets), std::string::npos) << name << "\n" << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << name << "\n" << error;
    // "... the box A and the box B": the parts.
    const size_t and_box = error.rfind(" and the box ");
    const size_t first_box = error.rfind(" the box ", and_box - 1);
    ASSERT_NE(and_box, std::string::npos) << error;
    ASSERT_NE(first_box, std::string::npos) << error;
    const std::string south =
        error.substr(first_box + 9, and_box - first_box - 9);
    const std::string north = error.substr(and_box + 13);
    EXPECT_EQ(NamesRefusal(south, c.type), "") << name << ": " << south;
    EXPECT_EQ(NamesRefusal(north, c.type), "") << name << ": " << north;
    LonLatBox further = ParseLonLatBox(south);
    further.north += 1e-4;
    EXPECT_NE(NamesRefusal(BoxText(further), c.type), "")
        << name << ": " << BoxText(further);
  }
}

// Latitude and longitude, in that order, of the point X, Y of the UTM zone
// EPSG as cs2cs gives them.
std::pair<double, double> Cs2csLatLon(int epsg, double x, double y) {
  test::TempFolder folder;
  test::WriteFile(folder / "point.txt",
                  std::to_string(x) + " " + std::to_string(y) + "\n");
  test::RunResult run =
      test::RunProgramIn(CS2CS,
                         {"-f", "%.9f", "EPSG:" + std::to_string(epsg),
                          "EPSG:4326", folder / "point.txt"},
                         folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream output(run.out);
  double lat = 0, lon = 0;
  EXPECT_TRUE(output >> lat >> lon) << run.out;
  return {lat, lon};
}

// The first bound at which the planner's added column or row leaves the
// zone, worked out by hand from the sheet size: a bound B gives sheets up
// to (floor(B / step) + 2) * step, which must not pass 1000000 (eastings)
// or 10000000 (northings).  A box whose bound lies 20 m inside it, as cs2cs
// places that point, is taken; one 20 m past it is refused.
TEST(ProjectBoxTest, LimitsOfTheSheetsAgainstCs2cs) {
  struct Case {
    std::string type;
    int epsg;
    bool east;      // the eastern limit; else the northern one
    double limit;   // the first refused bound
    double across;  // the other coordinate of the point
  };
  const Case cases[] = {
      {"tb", 32617, true, 768000, 2200000},  // (5 - 1) * 192000
      {"tb", 32736, true, 768000, 9400000},
      {"us", 32736, false, 9999500, 300000},  // 19999 * 500
      {"ps", 32736, false, 9998000, 300000},  // 4999 * 2000
      {"ub", 32723, false, 9992000, 600000},  // 1249 * 8000
      {"pb", 32723, false, 9984000, 600000},  // 624 * 16000
      {"tb", 32723, false, 9856000, 600000},  // 77 * 128000
  };
  // A tiny box with the point as the corner nearest the zone's edge: the
  // lowest latitude for the east (the easting of a meridian grows toward
  // the equator) and the northern edge for the north.
  for (const Case& c : cases) {
    for (double offset : {-20.0, 20.0}) {
      const double bound = c.limit + offset;
      auto [lat, lon] = c.east ? Cs2csLatLon(c.epsg, bound, c.across)
                               : Cs2csLatLon(c.epsg, c.across, bound);
      const double d = 1e-4;
      const bool south = c.epsg > 32700;
      LonLatBox box = c.east ? (south ? LonLatBox{lon - d, lat - d, lon, lat}
                                      : LonLatBox{lon - d, lat, lon, lat + d})
                             : LonLatBox{lon, lat - d, lon + d, lat};
      std::ostringstream text;
      text.precision(12);
      text << box.west << "," << box.south << "," << box.east << ","
           << box.north;
      const std::string name = c.type + " " + text.str();
      ASSERT_EQ(UtmEpsgCode(ZoneOfBox(box)), c.epsg) << name;
      std::string error = SheetsRefusal(text.str(), c.type);
      if (offset < 0) {
        EXPECT_EQ(error, "") << name;
      } else {
        EXPECT_NE(error.find(c.east ? "eastern bound" : "northern bound"),
                  std::string::npos)
            << name << ": " << error;
      }
    }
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
