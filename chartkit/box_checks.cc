#include "chartkit/box_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "chartkit/project_box.h"
#include "common/bisection.h"
#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/sheet_margin.h"
#include "gridplan/grid.h"
#include "gridplan/name_collision.h"
#include "gridplan/preview/across_180.h"
#include "gridplan/region.h"
#include "gridplan/sheet_name.h"

namespace chartkit::project {

namespace {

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
  // Zero rows hold no clash, and all of them hold one.
  return LastPassing(0, gridplan::RowCount(grid),
                     [&](int64_t rows) {
                       return !PlannedNameCollision(FirstRows(grid, rows), type,
                                                    zone);
                     }) +
         1;
}

// Whether the planner's sheets of TYPE over BOX in ZONE all get names of
// their own.
bool NamesApart(const LonLatBox& box, const ChartType& type, UtmZone zone,
                UtmToLonLat* transform) {
  return !PlannedNameCollision(
      PlannedGrid(UtmBoundsOfBox(box, transform), type), type, zone);
}

// The latitude a box is split at, and the longitude a box near 180 must
// end or start at, is a whole number of ten-thousandths of a degree (some
// 11 m or less); a latitude the message only names is written with as many
// decimals.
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
  return static_cast<double>(LastPassing(apart, clash, part_apart)) /
         kSplitsPerDegree;
}

// The planner's sheets of TYPE over BOUNDS that reach across 180 with
// their margin of imagery, in the zone of TRANSFORM.
gridplan::preview::SheetsAcross180 PlannedSheetsAcross180(
    const UtmBounds& bounds, const ChartType& type, UtmToLonLat* transform) {
  return gridplan::preview::FindSheetsAcross180(
      PlannedGrid(bounds, type), SheetMarginMetres(type), transform);
}

// Whether the planner's sheets of TYPE over BOX stay on the zone's side of
// 180.
bool ClearOf180(const LonLatBox& box, const ChartType& type,
                UtmToLonLat* transform) {
  return PlannedSheetsAcross180(UtmBoundsOfBox(box, transform), type, transform)
             .count == 0;
}

// The longitude, a whole number of 1 / kSplitsPerDegree, at which BOX must
// end (EASTERN: the largest end) or start (the smallest start) for its
// sheets of TYPE to stay on the zone's side of 180; nothing when even a
// box a degree beyond the zone's other edge has sheets across 180 (a tall
// chart type near the pole).  A box whose other bound lies past that
// longitude is tried as a sliver of one step there.  The sheets reach
// further as the box grows toward 180, so bisection finds it.
std::optional<double> Clear180Longitude(const LonLatBox& box,
                                        const ChartType& type, bool eastern,
                                        UtmToLonLat* transform) {
  constexpr double kStep = 1 / kSplitsPerDegree;
  auto clear = [&](int64_t step) {
    const double lon = static_cast<double>(step) / kSplitsPerDegree;
    LonLatBox part = box;
    if (eastern) {
      part.east = lon;
      part.west = std::min(box.west, lon - kStep);
    } else {
      part.west = lon;
      part.east = std::max(box.east, lon + kStep);
    }
    return ClearOf180(part, type, transform);
  };
  // The far end: a degree past the zone's other edge, where a box of the
  // zone may still reach; the near end: the box's own bound, whose sheets
  // reach across.
  const double west_edge = ZoneWestEdge(transform->zone().number);
  const double far_lon = eastern ? west_edge - kZoneReachDegrees
                                 : west_edge + 6 + kZoneReachDegrees;
  auto far = static_cast<int64_t>(std::round(far_lon * kSplitsPerDegree));
  auto near =
      static_cast<int64_t>(eastern ? std::ceil(box.east * kSplitsPerDegree)
                                   : std::floor(box.west * kSplitsPerDegree));
  if (!clear(far)) return std::nullopt;
  return static_cast<double>(LastPassing(far, near, clear)) / kSplitsPerDegree;
}

// The codes of the chart types whose sheets over BOUNDS all lie within the
// zone and on its side of 180, in table order.
std::vector<std::string> TypesClearOf180(const UtmBounds& bounds,
                                         UtmToLonLat* transform) {
  std::vector<std::string> codes;
  for (const ChartType& type : ChartTypes()) {
    if (SheetsFit(PlannedSheetEnds(bounds, type)) &&
        PlannedSheetsAcross180(bounds, type, transform).count == 0) {
      codes.emplace_back(type.code);
    }
  }
  return codes;
}

}  // namespace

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

void CheckSheetsClearOf180(const LonLatBox& box, const UtmBounds& bounds,
                           const ChartType& type, UtmToLonLat* transform) {
  const gridplan::preview::SheetsAcross180 across =
      PlannedSheetsAcross180(bounds, type, transform);
  if (across.count == 0) return;
  // Past 180 east of zone 60, past -180 west of zone 1.
  const bool eastern = across.reach > 0;
  const gridplan::Grid grid = PlannedGrid(bounds, type);
  std::string text =
      "the box's " + std::string(type.code) + " sheets (" +
      IntegerText(type.sheet_width) + " by " + IntegerText(type.sheet_height) +
      " m) would reach across longitude 180: the planner snaps the region "
      "outward to whole sheets" +
      (eastern ? " and adds one more column east" : "") +
      ", and the column of sheets at eastings " + IntegerText(across.first.x) +
      " to " + IntegerText(across.first.x + grid.w - 1) + " in zone " +
      ZoneName(transform->zone()) +
      " would reach, with the margin of imagery the chart maker takes around "
      "each sheet, to longitude " +
      FixedText(across.reach, 6) +
      "; charts across 180 cannot be made, and the chart maker refuses such "
      "sheets";
  std::vector<std::string> remedies;
  const std::optional<double> clear =
      Clear180Longitude(box, type, eastern, transform);
  if (clear) {
    remedies.push_back(
        std::string(eastern ? "end the box at longitude " +
                                  DegreesText(*clear) + " or further west"
                            : "start the box at longitude " +
                                  DegreesText(*clear) + " or further east") +
        ", where its sheets stay on the zone's side of 180");
  }
  const std::vector<std::string> types = TypesClearOf180(bounds, transform);
  if (!types.empty()) {
    remedies.push_back("choose chart type " + JoinedList(types, ", ", " or "));
  }
  if (!remedies.empty()) text += ": " + JoinedList(remedies, "; ", "; or ");
  throw Error(text);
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

}  // namespace chartkit::project
