#include "gridplan/preview/layout.h"

#include <algorithm>
#include <cmath>

namespace chartkit::gridplan::preview {

namespace {

// The first index in [0, COUNT) for which IS_PAST holds, COUNT when none;
// IS_PAST must be false up to some index and true from there on.
template <typename Predicate>
int64_t FirstIndexWhere(int64_t count, Predicate is_past) {
  int64_t low = 0;
  int64_t high = count;
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    if (is_past(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// Grows [*low, *high] symmetrically to at least MINIMUM.
void Widen(double* low, double* high, double minimum) {
  double missing = minimum - (*high - *low);
  if (missing <= 0) return;
  *low -= missing / 2;
  *high += missing / 2;
}

}  // namespace

Box RegionBox(const Region& region) {
  return {
      std::min(region.left, region.right), std::max(region.left, region.right),
      std::min(region.top, region.bottom), std::max(region.top, region.bottom)};
}

bool SheetOutside(const Box& region, const Box& sheet) {
  bool meets_x = sheet.min_x < region.max_x && sheet.max_x > region.min_x;
  bool meets_y = sheet.min_y < region.max_y && sheet.max_y > region.min_y;
  return !(meets_x && meets_y);
}

InsideBlock InsideSheets(const Grid& grid, const Box& region) {
  // Along one axis the sheets starting at FIRST + i * STEP meet the
  // region's span [LOW, HIGH] for a run of consecutive i: those whose end
  // lies past LOW and whose start lies before HIGH.
  auto run = [](int64_t count, int64_t first, int64_t step, double low,
                double high, int64_t* run_first, int64_t* run_last) {
    *run_first = FirstIndexWhere(count, [&](int64_t i) {
      return static_cast<double>(first + i * step + step) > low;
    });
    *run_last = FirstIndexWhere(
                    count,
                    [&](int64_t i) {
                      return !(static_cast<double>(first + i * step) < high);
                    }) -
                1;
  };
  InsideBlock block;
  run(ColumnCount(grid), grid.x0, grid.w, region.min_x, region.max_x,
      &block.first_column, &block.last_column);
  run(RowCount(grid), grid.y0, grid.h, region.min_y, region.max_y,
      &block.first_row, &block.last_row);
  return block;
}

int64_t OutsideSheetCount(const Grid& grid, const Box& region) {
  InsideBlock block = InsideSheets(grid, region);
  int64_t inside = block.empty()
                       ? 0
                       : (block.last_column - block.first_column + 1) *
                             (block.last_row - block.first_row + 1);
  return SheetCount(grid) - inside;
}

Canvas LayOutCanvas(const Grid& grid, const Box& region) {
  Canvas canvas;
  Box extent = region;
  const int64_t sheets = SheetCount(grid);
  if (sheets > 0) {
    Box all = GridBox(grid);
    extent.min_x = std::min(extent.min_x, all.min_x);
    extent.max_x = std::max(extent.max_x, all.max_x);
    extent.min_y = std::min(extent.min_y, all.min_y);
    extent.max_y = std::max(extent.max_y, all.max_y);
  }
  double longer =
      std::max(extent.max_x - extent.min_x, extent.max_y - extent.min_y);
  double minimum = std::max(1.0, longer / 100);
  Widen(&extent.min_x, &extent.max_x, minimum);
  Widen(&extent.min_y, &extent.max_y, minimum);
  canvas.extent = extent;

  double span_x = extent.max_x - extent.min_x;
  double span_y = extent.max_y - extent.min_y;
  canvas.scale = std::min(kMaxMapWidth / span_x, kMaxMapHeight / span_y);
  if (sheets > 0 && sheets <= kMaxSheetRectangles) {
    double readable = kMinSheetPixels / grid.w;
    double largest =
        std::min(kMaxGrownMapSide / span_x, kMaxGrownMapSide / span_y);
    canvas.scale = std::max(canvas.scale, std::min(readable, largest));
  }
  canvas.map_width = span_x * canvas.scale;
  canvas.map_height = span_y * canvas.scale;
  double width =
      std::max(kTickBand + canvas.map_width + kMargin, kMinPictureWidth);
  canvas.width = static_cast<int>(std::ceil(width));
  canvas.height =
      static_cast<int>(std::ceil(kTitleBand + canvas.map_height + kFootBand));
  canvas.map_left = kTickBand;
  canvas.map_top = kTitleBand;
  return canvas;
}

double TickStep(double min_metres) {
  double step = std::pow(10.0, std::floor(std::log10(min_metres)));
  // log10 may land a hair off a whole number for exact powers of ten.
  if (step > min_metres) step /= 10;
  for (double multiple : {1.0, 2.0, 5.0, 10.0}) {
    if (multiple * step >= min_metres) return multiple * step;
  }
  return 10 * step;
}

double ScaleBarMetres(double max_metres) {
  double power = std::pow(10.0, std::floor(std::log10(max_metres)));
  // log10 may land a hair below a whole number for exact powers of ten.
  if (power * 10 <= max_metres) power *= 10;
  if (power > max_metres) power /= 10;
  for (double multiple : {5.0, 2.0}) {
    if (multiple * power <= max_metres) return multiple * power;
  }
  return power;
}

}  // namespace chartkit::gridplan::preview
