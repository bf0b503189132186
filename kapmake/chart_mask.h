// Which pixels of a chart lie inside an outline: a polygon in the chart's
// pixel coordinates, such as a sheet image's rectangle carried onto the
// chart's Mercator grid.  Pure geometry, for the chart resampled straight
// from a source: it shows imagery where the sheet image would have.
#ifndef CHARTKIT_KAPMAKE_CHART_MASK_H_
#define CHARTKIT_KAPMAKE_CHART_MASK_H_

#include <array>
#include <string>
#include <vector>

#include "common/geo_transform.h"
#include "kapmake/chart_grid.h"

namespace chartkit::kapmake {

// The columns [begin, end) of one row.
struct RowSpan {
  int begin = 0;
  int end = 0;
  bool operator==(const RowSpan&) const = default;
};

// For each of HEIGHT rows, the columns of WIDTH whose pixel centre (column
// + 0.5, row + 0.5) lies between the leftmost and the rightmost crossing
// of that row's centre line with the closed outline (X[i], Y[i]) (pixel
// corner coordinates, x right, y down); a centre on the outline counts as
// inside.  Exact for an outline that no row crosses more than twice, as
// a rectangle carried onto another projection at sheet size; an empty
// span for a row that misses it.
std::vector<RowSpan> InsideSpans(const std::vector<double>& x,
                                 const std::vector<double>& y, int width,
                                 int height);

// The outline of the WIDTH x HEIGHT image placed by TRANSFORM in the
// system WKT, each side sampled at many points, in the pixel coordinates
// of the chart GRID.  Points that cannot be converted are left out.
void ImageOutlineOnChart(const GeoTransform& transform, int width, int height,
                         const std::string& wkt, const MercatorGrid& grid,
                         std::vector<double>* x, std::vector<double>* y);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CHART_MASK_H_
