#include "gridplan/grid.h"

#include <cmath>
#include <limits>

#include "common/error.h"
#include "common/number_text.h"

namespace chartkit::gridplan {

namespace {

constexpr long double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr long double kInt32Max = std::numeric_limits<int32_t>::max();

bool FitsInt32(long double value) {
  return value >= kInt32Min && value <= kInt32Max;
}

// int(BOUND / STEP + ADD) * STEP.  The quotient and the sum are formed in
// long double, whose 64-bit significand keeps a bound a few units in the last
// place below a multiple of STEP from rounding up to the next whole number.
int32_t SnapBound(const std::string& path, const char* name, double bound,
                  int32_t step, int add) {
  if (!std::isfinite(bound)) {
    throw Error(path + ": " + name + " bound " + RoundTripText(bound) +
                " is not a finite number");
  }
  long double quotient =
      static_cast<long double>(bound) / step + static_cast<long double>(add);
  long double whole = std::trunc(quotient);
  long double snapped = whole * step;
  if (!FitsInt32(whole) || !FitsInt32(snapped)) {
    throw Error(path + ": " + name + " bound " + RoundTripText(bound) +
                " snaps outside the 32-bit integer range");
  }
  return static_cast<int32_t>(snapped);
}

// The last sheet of a column or row starting at START ends at
// START + STEP - 1, which must stay a 32-bit integer too.
void CheckLastSheetEnd(const std::string& path, const char* name, double bound,
                       int32_t start, int32_t step) {
  if (static_cast<int64_t>(start) + step - 1 >
      std::numeric_limits<int32_t>::max()) {
    throw Error(path + ": " + name + " bound " + RoundTripText(bound) +
                " puts the last sheet's end outside the 32-bit integer range");
  }
}

int64_t StepCount(int32_t first, int32_t last, int32_t step) {
  if (first > last) return 0;
  return (static_cast<int64_t>(last) - first) / step + 1;
}

}  // namespace

Grid SnapGrid(const Region& region, SheetSize size, const std::string& path) {
  Grid grid;
  grid.w = size.width;
  grid.h = size.height;
  grid.x0 = SnapBound(path, "Left", region.left, size.width, 0);
  grid.x1 = SnapBound(path, "Right", region.right, size.width, 1);
  grid.y0 = SnapBound(path, "Top", region.top, size.height, 0);
  grid.y1 = SnapBound(path, "Bottom", region.bottom, size.height, 1);
  CheckLastSheetEnd(path, "Right", region.right, grid.x1, size.width);
  CheckLastSheetEnd(path, "Bottom", region.bottom, grid.y1, size.height);
  return grid;
}

int64_t ColumnCount(const Grid& grid) {
  return StepCount(grid.x0, grid.x1, grid.w);
}

int64_t RowCount(const Grid& grid) {
  return StepCount(grid.y0, grid.y1, grid.h);
}

}  // namespace chartkit::gridplan
