/*
 * Carries an image's rectangle onto the chart's pixel grid and finds which columns of each chart
 * row an outline covers. ImageOutlineOnChart yields a polygon in chart pixels, the form
 * InsideSpans takes. InsideSpans keeps just the outermost crossings of a row, so a gap in a
 * concave outline counts as covered.
 */
#include "kapmake/chart_mask.h"

#include <algorithm>
#include <cmath>

#include "common/spatial_ref.h"

namespace chartkit::kapmake {

namespace {

// Points on each side of an image's outline: at a chart's size the sides'
// curvature between them stays far below a hundredth of a pixel.
constexpr int kSideSteps = 256;

}  // namespace

std::vector<RowSpan> InsideSpans(const std::vector<double>& x,
                                 const std::vector<double>& y, int width,
                                 int height) {
  // Spans start as 0, 0, an empty row, so rows skipped below need no further work.
  std::vector<RowSpan> spans(static_cast<size_t>(std::max(height, 0)));
  const size_t count = std::min(x.size(), y.size());
  if (count < 3) return spans;
  for (int row = 0; row < height; ++row) {
    const double centre = row + 0.5;
    double left = HUGE_VAL;
    double right = -HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
      const size_t j = (i + 1) % count;
      const double y0 = y[i];
      const double y1 = y[j];
      if (!((y0 <= centre && centre <= y1) || (y1 <= centre && centre <= y0))) {
        continue;
      }
      double at;
      // An edge lying along the centre line has no single crossing and would divide by zero below,
      // so both its ends count.
      if (y0 == y1) {
        left = std::min({left, x[i], x[j]});
        right = std::max({right, x[i], x[j]});
        continue;
      }
      at = x[i] + (centre - y0) * (x[j] - x[i]) / (y1 - y0);
      left = std::min(left, at);
      right = std::max(right, at);
    }
    if (left > right) continue;
    // Column c is inside when left <= c + 0.5 <= right.
    const double first = std::ceil(left - 0.5);
    const double last = std::floor(right - 0.5);
    RowSpan& span = spans[static_cast<size_t>(row)];
    // With left 2.5 and right 5.2, first is 2 and last 4, giving [2, 5). The clamp comes before
    // the cast because converting an out-of-range double to int is undefined.
    span.begin = static_cast<int>(std::clamp(first, 0.0, double(width)));
    span.end = static_cast<int>(std::clamp(last + 1, 0.0, double(width)));
    if (span.end < span.begin) span.end = span.begin;
  }
  return spans;
}

void ImageOutlineOnChart(const GeoTransform& transform, int width, int height,
                         const std::string& wkt, const MercatorGrid& grid,
                         std::vector<double>* x, std::vector<double>* y) {
  std::vector<double> px;
  std::vector<double> py;
  PixelOutline(width, height, kSideSteps, &px, &py);
  for (size_t i = 0; i < px.size(); ++i) {
    const std::array<double, 2> at = PixelCornerAt(transform, px[i], py[i]);
    px[i] = at[0];
    py[i] = at[1];
  }
  PointTransform(SpatialRef::FromText(wkt),
                 SpatialRef::FromEpsg(kWorldMercator))
      .Transform(&px, &py);
  x->clear();
  y->clear();
  for (size_t i = 0; i < px.size(); ++i) {
    // Drops x and y together so the pairs stay matched; the neighbours of a dropped point then
    // become joined by one edge.
    if (!std::isfinite(px[i]) || !std::isfinite(py[i])) continue;
    x->push_back((px[i] - grid.left) / grid.pixel_width);
    y->push_back((grid.top - py[i]) / grid.pixel_height);
  }
}

}  // namespace chartkit::kapmake
