// The sheet grid: sheet sizes per chart type, the region read from the
// region file, the bounds snapped outward to whole sheets, and the walk.
#ifndef CHARTKIT_GRIDPLAN_GRID_H_
#define CHARTKIT_GRIDPLAN_GRID_H_

#include <cstdint>
#include <string>

namespace chartkit::gridplan {

struct SheetSize {
  int32_t width;   // step along x (Left, Right)
  int32_t height;  // step along y (Top, Bottom)
};

// The sheet size of a chart type code; throws Error naming the value found
// and the six codes when CHART_TYPE is none of them.
SheetSize SheetSizeFor(const std::string& chart_type);

// What the region file holds: tokens 3, 4, 5, 10 and 11.
struct Region {
  std::string number;  // as written, never converted
  double left = 0;     // token 4
  double bottom = 0;   // token 5
  double right = 0;    // token 10
  double top = 0;      // token 11
};

// Snapped bounds.  Sheets start at x = x0, x0 + w, ... <= x1 (outer loop)
// and y = y0, y0 + h, ... <= y1 (inner loop).
struct Grid {
  int32_t w = 0;
  int32_t h = 0;
  int32_t x0 = 0;
  int32_t x1 = 0;
  int32_t y0 = 0;
  int32_t y1 = 0;
};

// Snaps REGION to whole sheets of SIZE, in extended precision.  Throws
// Error naming the bound when a bound is not finite or a quotient, snapped
// bound or last sheet end does not fit a 32-bit signed integer.
Grid SnapGrid(const Region& region, SheetSize size);

int64_t ColumnCount(const Grid& grid);  // 0 when x0 > x1
int64_t RowCount(const Grid& grid);     // 0 when y0 > y1
inline int64_t SheetCount(const Grid& grid) {
  return ColumnCount(grid) * RowCount(grid);
}

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_GRID_H_
