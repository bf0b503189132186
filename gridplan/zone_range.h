// Whether every planned sheet lies within its UTM zone's coordinate range:
// eastings from 0 up to 1000000 and northings from 0 up to 10000000.  The
// snapping adds a column east and a row north of the region, which near the
// range's edge can reach past it; such a sheet is refused by the image fetcher
// and the chart maker, so the planner says so before anything is fetched.  The
// range is the one the region's bounds are held to (gridplan/region.h).
#ifndef CHARTKIT_GRIDPLAN_ZONE_RANGE_H_
#define CHARTKIT_GRIDPLAN_ZONE_RANGE_H_

#include <cstdint>
#include <string>

#include "gridplan/plan.h"

namespace chartkit::gridplan {

// Sheets a warning names before it only counts the rest.
inline constexpr int64_t kNamedSheets = 3;

// "" when every sheet of PLAN's grid lies within the range; otherwise one
// sentence naming the first kNamedSheets such sheets (in walk order) with
// their bounds, and how many there are.
std::string SheetsOutsideZoneReason(const Plan& plan);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_ZONE_RANGE_H_
