// The sheet grid: the region's bounds snapped outward to whole sheets, and
// the walk over its sheets.
#ifndef CHARTKIT_GRIDPLAN_GRID_H_
#define CHARTKIT_GRIDPLAN_GRID_H_

#include <cstdint>
#include <string>

#include "gridplan/region.h"

namespace chartkit::gridplan {

struct SheetSize {
  int32_t width;   // step along x (Left, Right)
  int32_t height;  // step along y (Top, Bottom)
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

// Snaps REGION, read from the file PATH, to whole sheets of SIZE, in
// extended precision.  Throws Error naming PATH and the bound when a bound is
// not finite or a quotient, snapped bound or last sheet end does not fit a
// 32-bit signed integer.
Grid SnapGrid(const Region& region, SheetSize size, const std::string& path);

int64_t ColumnCount(const Grid& grid);  // 0 when x0 > x1
int64_t RowCount(const Grid& grid);     // 0 when y0 > y1
inline int64_t SheetCount(const Grid& grid) {
  return ColumnCount(grid) * RowCount(grid);
}

// Where a sheet lies: its column and row, counted from 0 in walk order, and
// its lower corner, x = x0 + column * w and y = y0 + row * h.
struct SheetPlace {
  int64_t column;
  int64_t row;
  int64_t x;
  int64_t y;
};

// The walk every output follows: column by column from x0 (the outer
// loop), and within a column row by row from y0.  Calls START_COLUMN(x) at
// the start of each column, rows or not, then VISIT(place) for each of its
// sheets.  Coordinates are 64-bit: the last column or row may start near
// the 32-bit limit.
template <typename StartColumn, typename Visit>
void ForEachSheet(const Grid& grid, StartColumn&& start_column, Visit&& visit) {
  const int64_t columns = ColumnCount(grid);
  const int64_t rows = RowCount(grid);
  for (int64_t column = 0; column < columns; ++column) {
    const int64_t x = grid.x0 + column * grid.w;
    start_column(x);
    for (int64_t row = 0; row < rows; ++row) {
      visit(SheetPlace{column, row, x, grid.y0 + row * grid.h});
    }
  }
}

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_GRID_H_
