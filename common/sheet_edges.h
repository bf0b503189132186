// Points along a sheet's outline in UTM metres, for following its edges
// through another coordinate system, in which they are curves.
#ifndef CHARTKIT_COMMON_SHEET_EDGES_H_
#define CHARTKIT_COMMON_SHEET_EDGES_H_

#include <vector>

#include "common/tile_list.h"

namespace chartkit {

struct EdgePoints {
  std::vector<double> x;  // eastings
  std::vector<double> y;  // northings
};

// SHEET's outline clockwise from its north-west corner, STEPS_PER_EDGE
// evenly spaced points an edge, each edge from its first corner up to (not
// including) the next, so that every corner is there once and point
// EDGE * STEPS_PER_EDGE is the EDGE-th corner.
EdgePoints SheetEdgePoints(const Sheet& sheet, int steps_per_edge);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SHEET_EDGES_H_
