#include "chartkit/project_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/utm_projection.h"
#include "gridplan/grid.h"
#include "gridplan/region.h"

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
SheetEnds PlannedSheetEnds(const UtmBounds& bounds, const ChartType& type) {
  gridplan::Region region;
  region.left = static_cast<double>(bounds.west);
  region.bottom = static_cast<double>(bounds.north);
  region.right = static_cast<double>(bounds.east);
  region.top = static_cast<double>(bounds.south);
  const gridplan::Grid grid = gridplan::SnapGrid(
      region, {type.sheet_width, type.sheet_height}, "the box's region");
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
