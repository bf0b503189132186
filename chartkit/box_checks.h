// The checks of a box for a new project, run on the grid the sheet
// planner would lay over it: its sheets must stay within the UTM zone, on
// the zone's side of longitude 180, and get names of their own, or the
// project could never be made in full.
#ifndef CHARTKIT_CHARTKIT_BOX_CHECKS_H_
#define CHARTKIT_CHARTKIT_BOX_CHECKS_H_

#include "chartkit/project_box.h"
#include "common/chart_type.h"
#include "common/utm_projection.h"
#include "common/utm_zone.h"

namespace chartkit::project {

// Throws Error when a sheet of the grid the planner lays over BOUNDS (of
// BOX) in ZONE, for sheets of TYPE, would reach past the zone's eastings 0
// to 999999 or northings 0 to 9999999: the planner snaps the region
// outward to whole sheets and adds one more column east and one more row
// north (its SnapGrid, called here), and the image fetcher and the chart
// maker refuse any sheet outside the zone, so such a project would make no
// chart.  The message names the edge (the zone's eastern edge, or the
// equator for a southern box), where the last sheets would end, and what to
// do instead: the chart types whose sheets fit, a box further from the
// edge, or for a box reaching past the zone's eastern edge, the next zone.
void CheckSheetsWithinZone(const LonLatBox& box, const UtmBounds& bounds,
                           const ChartType& type, UtmZone zone);

// Throws Error when a sheet of the grid the planner lays over BOUNDS (of
// BOX), for sheets of TYPE, grown by the margin of imagery the chart maker
// puts around each sheet, would reach across longitude 180 in the zone of
// TRANSFORM: east of zone 60, where the planner's added column east lies
// past 180 when the box ends a little west of it, or west of zone 1, where
// the region snaps outward to whole sheets from a box starting a little
// east of -180.  The chart maker refuses such sheets, since a chart across
// 180 cannot be made, so the project could never be finished.  The message
// names the first column of sheets that would (its eastings) and how far
// it would reach, says that charts across 180 cannot be made, and gives
// the longitude, in ten-thousandths of a degree, at which the box must end
// (zone 60) or start (zone 1) for its sheets to stay on the zone's side of
// 180, and the chart types whose sheets would.  The sheets are found as
// the planner's preview finds them (FindSheetsAcross180), by the same
// rule as the chart maker; the cost grows with the columns across 180,
// not with the box's area, for each of some twenty tries of the longitude.
void CheckSheetsClearOf180(const LonLatBox& box, const UtmBounds& bounds,
                           const ChartType& type, UtmToLonLat* transform);

// Throws Error when two sheets of the grid the planner lays over BOUNDS (of
// BOX) in ZONE, for sheets of TYPE, would get one name (the planner's own
// rule, FindNameCollision, run on the planner's own snapping): a name keeps
// only the leading characters of a sheet's northing, so near the equator,
// where northings have fewer digits, the rows at northing Y and 10 Y can
// share one, and the planner refuses the project.  The message names the
// two sheets, the northing (and latitude) of the southernmost row whose
// names clash with a row south of it, and the latitude to split the box at
// so that its southern part plans without a clash: the largest one, in
// ten-thousandths of a degree, found by bisection.  TRANSFORM, of ZONE,
// projects the parts tried.  What it costs does not grow with the box's
// area: a walk over the grid's columns and rows for each of some forty
// tries.
void CheckSheetNamesApart(const LonLatBox& box, const UtmBounds& bounds,
                          const ChartType& type, UtmZone zone,
                          UtmToLonLat* transform);

}  // namespace chartkit::project

#endif  // CHARTKIT_CHARTKIT_BOX_CHECKS_H_
