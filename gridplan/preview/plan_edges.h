// What gridplan tells on standard error after the plan: the region and
// the whole grid as latitude and longitude boxes, and how many sheets lie
// wholly outside the region, so that a wrong zone, hemisphere or unit
// shows at once; and a warning when sheets reach across longitude 180,
// which the chart maker refuses.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_

#include <string>

#include "gridplan/plan.h"
#include "gridplan/run.h"

namespace chartkit::gridplan::preview {

// The edges: two lines, "Region 17N: latitude 42.1164 to 42.1342,
// longitude -80.1188 to -80.0907." and "Grid of 30 sheets: latitude ...
// to ..., longitude ... to ...; 10 lie wholly outside the region."
// Without a UTM zone (a region number that is none) one line saying so;
// without sheets, the region's line alone.
//
// The warning, "" when no sheet of the grid, grown by its margin of
// imagery, reaches across 180: how many do, of how many, and the first in
// walk order with its bounds, that they get no chart, and where to plan
// instead.
//
// Throws what UtmToLonLat throws, and Error when PROJ cannot place the
// outline of a column or a sheet.
LonLatReport PlanLonLatReport(const Plan& plan);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_
