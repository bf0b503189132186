#include "common/sheet_edges.h"

#include <cstddef>

namespace chartkit {

EdgePoints SheetEdgePoints(const Sheet& sheet, int steps_per_edge) {
  const double corners[5][2] = {{sheet.east_min, sheet.north_max},
                                {sheet.east_max, sheet.north_max},
                                {sheet.east_max, sheet.north_min},
                                {sheet.east_min, sheet.north_min},
                                {sheet.east_min, sheet.north_max}};
  EdgePoints points;
  const auto count = static_cast<size_t>(4 * steps_per_edge);
  points.x.reserve(count + 1);
  points.y.reserve(count + 1);
  for (int edge = 0; edge < 4; ++edge) {
    for (int step = 0; step < steps_per_edge; ++step) {
      double t = step / static_cast<double>(steps_per_edge);
      points.x.push_back(corners[edge][0] +
                         t * (corners[edge + 1][0] - corners[edge][0]));
      points.y.push_back(corners[edge][1] +
                         t * (corners[edge + 1][1] - corners[edge][1]));
    }
  }
  return points;
}

}  // namespace chartkit
