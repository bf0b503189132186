#include "chartkit/project_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/utm_projection.h"
#include "gridplan/grid.h"
#include "gridplan/name_collision.h"
#include "gridplan/region.h"
#include "gridplan/sheet_name.h"

namespace chartkit::project {

namespace {

// Points along each edge of the box: a UTM grid line is curved in
// longitude and latitude, so an edge's extreme easting or northing may lie
// between its corners.
constexpr int kEdgePoints = 128;

// One decimal number, the whole of TEXT.
bool ReadDegrees(std::string_view text, double* value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end &&
         std::isfinite(*value);
}

int ZoneOfLongitude(double lon) {
  return std::clamp(static_cast<int>(std::floor((lon + 180) / 6)) + 1, 1, 60);
}

double ZoneWestEdge(int zone) { return -180.0 + 6.0 * (zone - 1); }

// Where the planner's sheets of TYPE over BOUNDS end: one past the last
// easting of its eastern column and one past the last northing of its
// northern row.  The planner's own snapping (SnapGrid), fed the region as
// it reads it from the region file, where "bottom" is the northern bound
// and "top" the southern one.
struct SheetEnds {
  int64_t east = 0;
  int64_t north = 0;
};
gridplan::Grid PlannedGrid(const UtmBounds& bounds, const ChartType& type) {
  gridplan::Region region;
  region.left = static_cast<double>(bounds.west);
  region.bottom = static_cast<double>(bounds.north);
  region.right = static_cast<double>(bounds.east);
  region.top = static_cast<double>(bounds.south);
  return gridplan::SnapGrid(region, {type.sheet_width, type.sheet_height},
                            "the box's region");
}

SheetEnds PlannedSheetEnds(const UtmBounds& bounds, const ChartType& type) {
  const gridplan::Grid grid = PlannedGrid(bounds, type);
  return {static_cast<int64_t>(grid.x1) + grid.w,
          static_cast<int64_t>(grid.y1) + grid.h};
}

// The ends past which the image fetcher and the chart maker refuse a sheet.
// The western and southern bounds snap down to a multiple of the sheet
// size, never below 0, so only the eastern column and the northern row can
// leave the zone.
constexpr auto kEastLimit = static_cast<int64_t>(gridplan::kMaxEasting);
constexpr auto kNorthLimit = static_cast<int64_t>(gridplan::kMaxNorthing);

bool SheetsFit(const SheetEnds& ends) {
  return ends.east <= kEastLimit && ends.north <= kNorthLimit;
}

// ITEMS joined by SEPARATOR, the last two by LAST: "a", "a or b",
// "a, b or c".
std::string JoinedList(const std::vector<std::string>& items,
                       const char* separator, const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : separator;
    text += items[i];
  }
  return text;
}

// The codes of the chart types whose sheets over BOUNDS all lie within the
// zone, in table order.
std::vector<std::string> FittingTypes(const UtmBounds& bounds) {
  std::vector<std::string> codes;
  for (const ChartType& type : ChartTypes()) {
    if (SheetsFit(PlannedSheetEnds(bounds, type))) {
      codes.emplace_back(type.code);
    }
  }
  return codes;
}

// The first part of a refusal: the box's BOUND on one SIDE ("eastern"),
// along AXIS ("easting"), too close to the zone's EDGE, and where the
// planner's sheets of TYPE there would END against the zone's LIMIT.
std::string PastEdgeText(const char* side, const char* edge, const char* axis,
                         int64_t bound, int64_t end, int64_t limit,
                         const ChartType& type, UtmZone zone) {
  return "the box's " + std::string(side) + " bound, " + axis + " " +
         IntegerText(bound) + " in zone " + ZoneName(zone) +
         ", lies too close to " + edge + " for " + std::string(type.code) +
         " sheets (" + IntegerText(type.sheet_width) + " by " +
         IntegerText(type.sheet_height) +
         " m): the planner snaps the region outward to whole sheets and "
         "adds one more beyond it, which would end at " +
         axis + " " + IntegerText(end - 1) + ", past the zone's last " + axis +
         " " + IntegerText(limit - 1) +
         ", and the image fetcher and the chart maker refuse such sheets; ";
}

// Two sheets of GRID, of TYPE in ZONE, that the planner would give one
// name: its own rule, with the zone letter it takes from the region
// number as the region file writes it.
std::optional<gridplan::NameCollision> PlannedNameCollision(
    const gridplan::Grid& grid, const ChartType& type, UtmZone zone) {
  return gridplan::FindNameCollision(
      grid, type, gridplan::ZoneLetter(IntegerText(zone.number)));
}

// GRID cut to its ROWS southernmost rows.
gridplan::Grid FirstRows(gridplan::Grid grid, int64_t rows) {
  grid.y1 = static_cast<int32_t>(grid.y0 + (rows - 1) * grid.h);
  return grid;
}

// The fewest southernmost rows of GRID whose sheets hold a clash, when the
// whole of GRID holds one: a sheet's name does not depend on the rest of
// the grid, so the rows that clash only grow as rows are added.
int64_t RowsToFirstClash(const gridplan::Grid& grid, const ChartType& type,
                         UtmZone zone) {
  int64_t clear = 0;  // rows known to be free of a clash
  int64_t clash = gridplan::RowCount(grid);
  while (clash - clear > 1) {
    const int64_t middle = clear + (clash - clear) / 2;
    if (PlannedNameCollision(FirstRows(grid, middle), type, zone)) {
      clash = middle;
    } else {
      clear = middle;
    }
  }
  return clash;
}

// Whether the planner's sheets of TYPE over BOX in ZONE all get names of
// their own.
bool NamesApart(const LonLatBox& box, const ChartType& type, UtmZone zone,
                UtmToLonLat* transform) {
  return !PlannedNameCollision(
      PlannedGrid(UtmBoundsOfBox(box, transform), type), type, zone);
}

// The latitude a box is split at is a whole number of ten-thousandths of a
// degree (some 11 m); a latitude the message only names is written with as
// many decimals.
constexpr double kSplitsPerDegree = 10000;
constexpr int kLatitudeDecimals = 4;

// The largest latitude, a whole number of 1 / kSplitsPerDegree strictly
// between BOX's south and north, at which the part of BOX south of it has
// sheets that all get names of their own; nothing when there is none.  The
// part grows northward with the latitude and its grid with it, so bisection
// finds it.
std::optional<double> SplitLatitude(const LonLatBox& box, const ChartType& type,
                                    UtmZone zone, UtmToLonLat* transform) {
  auto part_apart = [&](int64_t step) {
    const LonLatBox part{box.west, box.south, box.east,
                         static_cast<double>(step) / kSplitsPerDegree};
    return NamesApart(part, type, zone, transform);
  };
  // The first step north of the south, and one at or north of the north,
  // where the part is the whole box, which clashes.
  auto apart =
      static_cast<int64_t>(std::floor(box.south * kSplitsPerDegree)) + 1;
  if (static_cast<double>(apart) / kSplitsPerDegree <= box.south) ++apart;
  auto clash = static_cast<int64_t>(std::ceil(box.north * kSplitsPerDegree));
  if (apart >= clash || !part_apart(apart)) return std::nullopt;
  while (clash - apart > 1) {
    const int64_t middle = apart + (clash - apart) / 2;
    if (part_apart(middle)) {
      apart = middle;
    } else {
      clash = middle;
    }
  }
  return static_cast<double>(apart) / kSplitsPerDegree;
}

// DEGREES as the shortest text that reads back, as a user would type it.
std::string DegreesText(double degrees) {
  std::string text;
  AppendShortestFixed(text, degrees);
  return text;
}

// BOX as WEST,SOUTH,EAST,NORTH, each number as DegreesText writes it.
std::string BoxText(const LonLatBox& box) {
  std::string text;
  for (double value : {box.west, box.south, box.east, box.north}) {
    if (!text.empty()) text += ',';
    text += DegreesText(value);
  }
  return text;
}

// Why a box across longitude 180 (its west greater than its east) is
// refused, and the boxes to give instead: one on each side of 180, or the
// one side it has when it only touches 180.
std::string AcrossLongitude180Text(const LonLatBox& box) {
  const std::string west_side = BoxText({box.west, box.south, 180, box.north});
  const std::string east_side = BoxText({-180, box.south, box.east, box.north});
  if (box.west == 180 || box.east == -180) {
    return " has its west greater than its east, as a box across longitude "
           "180 has, but only touches 180: give it as the box " +
           (box.west == 180 ? east_side : west_side);
  }
  const int first = ZoneOfLongitude(box.west);
  const int last = ZoneOfLongitude(box.east);
  const std::string west_zones =
      first == 60 ? "60" : IntegerText(first) + " to 60";
  const std::string east_zones = last == 1 ? "1" : "1 to " + IntegerText(last);
  return " crosses longitude 180 (its west is greater than its east), "
         "spanning UTM zones " +
         west_zones + " and " + east_zones +
         ": a grid lies in one zone, and no chart is made across 180, so make "
         "one project on each side, split at longitude 180: the box " +
         west_side + " and the box " + east_side;
}

}  // namespace

LonLatBox ParseLonLatBox(std::string_view text) {
  double values[4];
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    size_t comma = i < 3 ? rest.find(',') : rest.size();
    if (comma == std::string_view::npos ||
        !ReadDegrees(rest.substr(0, comma), &values[i])) {
      throw Error("the box '" + std::string(text) +
                  "' is not WEST,SOUTH,EAST,NORTH in decimal degrees");
    }
    rest.remove_prefix(std::min(rest.size(), comma + 1));
  }
  LonLatBox box{values[0], values[1], values[2], values[3]};
  const std::string quoted = "the box '" + std::string(text) + "'";
  if (box.west < -180 || box.east > 180) {
    throw Error(quoted + ": longitudes run from -180 to 180");
  }
  // GeoJSON's order for a box across 180: the west in the eastern
  // hemisphere, the east in the western.
  if (box.west > box.east && box.west > 0 && box.east < 0 &&
      !(box.west == 180 && box.east == -180)) {
    throw Error(quoted + AcrossLongitude180Text(box));
  }
  if (!(box.west < box.east)) {
    throw Error(quoted + ": its west must be less than its east");
  }
  if (!(box.south < box.north)) {
    throw Error(quoted + ": its south must be less than its north");
  }
  if (box.south < kSouthernmostLatitude || box.north > kNorthernmostLatitude) {
    throw Error(quoted + ": UTM covers latitudes from " +
                IntegerText(static_cast<int64_t>(kSouthernmostLatitude)) +
                " to " +
                IntegerText(static_cast<int64_t>(kNorthernmostLatitude)));
  }
  return box;
}

UtmZone ZoneOfBox(const LonLatBox& box) {
  if (box.south < 0 && box.north > 0) {
    throw Error(
        "the box crosses the equator, and a grid lies in one hemisphere: "
        "make one project north of it and one south of it");
  }
  int zone = ZoneOfLongitude((box.west + box.east) / 2);
  double west_edge = ZoneWestEdge(zone);
  double east_edge = west_edge + 6;
  if (box.west < west_edge - kZoneReachDegrees ||
      box.east > east_edge + kZoneReachDegrees) {
    int first = ZoneOfLongitude(box.west);
    int last = ZoneOfLongitude(box.east);
    double split =
        ZoneWestEdge(box.west < west_edge - kZoneReachDegrees ? zone : last);
    throw Error("the box spans UTM zones " + IntegerText(first) + " to " +
                IntegerText(last) + ", and a grid lies in one zone: make " +
                "one project for each zone, split at longitude " +
                IntegerText(static_cast<int64_t>(split)));
  }
  return MakeUtmZone(zone,
                     box.north <= 0 ? Hemisphere::kSouth : Hemisphere::kNorth);
}

UtmBounds UtmBoundsOfBox(const LonLatBox& box, UtmToLonLat* transform) {
  std::vector<double> x;
  std::vector<double> y;
  AppendRectangleEdges(box.west, box.south, box.east, box.north, kEdgePoints,
                       &x, &y);
  if (transform->TransformToUtm(x.data(), y.data(), x.size()) != x.size()) {
    throw Error("PROJ cannot put the box into UTM zone " +
                ZoneName(transform->zone()));
  }
  auto [west, east] = std::minmax_element(x.begin(), x.end());
  auto [south, north] = std::minmax_element(y.begin(), y.end());
  return {static_cast<int64_t>(std::floor(*west)),
          static_cast<int64_t>(std::floor(*south)),
          static_cast<int64_t>(std::ceil(*east)),
          static_cast<int64_t>(std::ceil(*north))};
}

void CheckSheetsWithinZone(const LonLatBox& box, const UtmBounds& bounds,
                           const ChartType& type, UtmZone zone) {
  const SheetEnds ends = PlannedSheetEnds(bounds, type);
  if (SheetsFit(ends)) return;
  // What to do instead: first another chart type, when one fits.
  std::vector<std::string> remedies;
  const std::vector<std::string> fitting = FittingTypes(bounds);
  if (!fitting.empty()) {
    remedies.push_back("choose chart type " +
                       JoinedList(fitting, ", ", " or "));
  }
  if (ends.east > kEastLimit) {
    remedies.push_back("move the box's east edge west");
    // A box reaching past the zone's edge (by up to kZoneReachDegrees) may
    // leave that part to the next zone's project.
    const double edge = ZoneWestEdge(zone.number) + 6;
    if (box.east > edge && zone.number < 60) {
      remedies.push_back(
          "split the box at longitude " +
          IntegerText(static_cast<int64_t>(edge)) +
          ", the zone's eastern edge, and make the part east of it a project "
          "of zone " +
          IntegerText(zone.number + 1));
    }
    throw Error(PastEdgeText("eastern", "the zone's eastern edge", "easting",
                             bounds.east, ends.east, kEastLimit, type, zone) +
                JoinedList(remedies, "; ", "; or "));
  }
  const char* edge = zone.south ? "the equator" : "the zone's northern end";
  remedies.push_back("move the box's north edge further from " +
                     std::string(edge));
  throw Error(PastEdgeText("northern", edge, "northing", bounds.north,
                           ends.north, kNorthLimit, type, zone) +
              JoinedList(remedies, "; ", "; or "));
}

void CheckSheetNamesApart(const LonLatBox& box, const UtmBounds& bounds,
                          const ChartType& type, UtmZone zone,
                          UtmToLonLat* transform) {
  const gridplan::Grid grid = PlannedGrid(bounds, type);
  if (!PlannedNameCollision(grid, type, zone)) return;
  // The two sheets named are those of the southernmost clash, in the row
  // where the clashes start.
  const int64_t rows = RowsToFirstClash(grid, type, zone);
  const gridplan::NameCollision collision =
      *PlannedNameCollision(FirstRows(grid, rows), type, zone);
  std::string text = "the box's " + std::string(type.code) +
                     " sheets would not all get names of their own: " +
                     gridplan::NameCollisionMessage(collision, type);
  // Where the clashes start: that row's northing, and its latitude in the
  // box's middle.
  const int64_t northing = grid.y0 + (rows - 1) * grid.h;
  double x = static_cast<double>(bounds.west + bounds.east) / 2;
  auto y = static_cast<double>(northing);
  text += "; the names clash from the row of sheets at northing " +
          IntegerText(northing);
  if (transform->Transform(&x, &y, 1) == 1) {
    text += " (latitude " + FixedText(y, kLatitudeDecimals) + ")";
  }
  text += " northward";
  // What to do: the box's southern part up to there as one project and the
  // rest as another, which is checked in turn when it is made.
  std::optional<double> split;
  if (rows > 1) split = SplitLatitude(box, type, zone, transform);
  if (split) {
    text += ": split the box at latitude " + DegreesText(*split) +
            ", where the part south of it plans without a clash, and make a "
            "project of each part, the box " +
            BoxText({box.west, box.south, box.east, *split}) + " and the box " +
            BoxText({box.west, *split, box.east, box.north});
  }
  throw Error(text);
}

std::string RegionFileText(UtmZone zone, const UtmBounds& bounds) {
  std::string text = "UTM zone " + IntegerText(zone.number) + "\n";
  text += IntegerText(bounds.west) + " " + IntegerText(bounds.north) + "\n";
  text += "datum WGS84 hemisphere ";
  text += zone.south ? "S\n" : "N\n";
  text += IntegerText(bounds.east) + " " + IntegerText(bounds.south) + "\n";
  return text;
}

std::string SettingsFileText(const ProjectSettings& settings, UtmZone zone) {
  std::string text = "# Chart sheets over the box " + settings.box_text +
                     " (west, south, east, north)\n# in UTM zone " +
                     ZoneName(zone) +
                     ".  Every KEY=VALUE is one token: no spaces.\n";
  text += "ChartType=" + settings.chart_type + "\n";
  text += "WorkPath=../work\nChartPath=../charts\nCLEAN=1\nDEBUG=0\n";
  text += "Hemisphere=";
  text += zone.south ? "S\n" : "N\n";
  if (!settings.image_source.empty()) {
    text += "ImageSource=" + settings.image_source + "\n";
  }
  return text;
}

}  // namespace chartkit::project
