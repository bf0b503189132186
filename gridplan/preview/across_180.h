// Sheets that reach across longitude 180.  A grid of zone 1 or 60 near the
// zone's outer edge can hold sheets whose outline, with the margin of
// imagery the chart maker puts around each sheet, runs past 180 (east of
// zone 60) or past -180 (west of zone 1).  The chart maker refuses every
// such sheet: a chart across 180 cannot be made.  The planner warns of
// them, and the project maker refuses a box that would have them.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_ACROSS_180_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_ACROSS_180_H_

#include <cstdint>
#include <optional>

#include "common/utm_projection.h"
#include "gridplan/grid.h"
#include "gridplan/preview/layout.h"

namespace chartkit::gridplan::preview {

// The least and greatest longitude of a rectangle's outline, unwrapped
// around its zone's central meridian (UnwrapLongitude): a rectangle across
// 180 spans its few degrees, its west or east past +-180.
struct LongitudeSpan {
  double west = 0;
  double east = 0;
};

// The span of BOX's outline (eastings and northings in the zone of
// PROJECTION), from STEPS_PER_EDGE + 1 points along each edge: its edges
// curve in longitude, so an extreme may lie between corners.  Nothing when
// PROJ cannot place a point.
std::optional<LongitudeSpan> UnwrappedLongitudes(const Box& box,
                                                 int steps_per_edge,
                                                 UtmToLonLat* projection);

// Whether a rectangle spanning SPAN reaches across longitude 180: one of
// its longitudes lies outside [-180, 180], where PointShift would move it.
// The chart maker's own test of a sheet.
bool ReachesAcross180(const LongitudeSpan& span);

// The sheets of GRID (in the zone of PROJECTION) that reach across 180,
// each grown by MARGIN metres on every side as the chart maker takes it.
struct SheetsAcross180 {
  int64_t count = 0;   // 0: none
  SheetPlace first{};  // the first of them in walk order
  // How far the column of FIRST reaches: its greatest longitude when it
  // runs past 180, its least when it runs past -180.
  double reach = 0;
};

// Finds them without visiting every sheet: a sheet's longitudes move
// further from the zone's central meridian with its easting and with its
// distance from the equator, so those past 180 form whole columns at the
// grid's eastern or western end, and in each column a run of rows at its
// poleward end.  The columns are walked from the grid's end and the rows
// bisected: the cost grows with the columns across 180 and the logarithm
// of the rows.  Throws Error, naming the zone and the bounds, when PROJ
// cannot place the outline of a column or a sheet.
SheetsAcross180 FindSheetsAcross180(const Grid& grid, double margin,
                                    UtmToLonLat* projection);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_ACROSS_180_H_
