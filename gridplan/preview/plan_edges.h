// What gridplan tells on standard error after the plan: the region and
// the whole grid as latitude and longitude boxes, and how many sheets lie
// wholly outside the region, so that a wrong zone, hemisphere or unit
// shows at once.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_

#include <string>

#include "gridplan/plan.h"

namespace chartkit::gridplan::preview {

// Two lines: "Region 17N: latitude 42.1164 to 42.1342, longitude -80.1188
// to -80.0907." and "Grid of 30 sheets: latitude ... to ..., longitude
// ... to ...; 10 lie wholly outside the region."  Without a UTM zone (a
// region number that is none) one line saying so; without sheets, the
// region's line alone.  Throws what UtmToLonLat throws.
std::string PlanEdgesText(const Plan& plan);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_PLAN_EDGES_H_
