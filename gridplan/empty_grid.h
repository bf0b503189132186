// Why a grid has no sheets.  The walk goes from the snapped Left up to the
// snapped Right and from the snapped Top up to the snapped Bottom, so bounds
// given the other way round leave it empty; that is written out as the
// planner's outputs say, but the user is told why.
#ifndef CHARTKIT_GRIDPLAN_EMPTY_GRID_H_
#define CHARTKIT_GRIDPLAN_EMPTY_GRID_H_

#include <string>

#include "gridplan/grid.h"

namespace chartkit::gridplan {

// "" when GRID, snapped from REGION, has sheets; otherwise a sentence that
// names the bounds, the values they snap to and which must lie where.
std::string EmptyGridReason(const Region& region, const Grid& grid);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_EMPTY_GRID_H_
