// The chart's pixel grid on the Mercator projection, as its REF/ points
// define it.
#ifndef CHARTKIT_KAPMAKE_CHART_GRID_H_
#define CHARTKIT_KAPMAKE_CHART_GRID_H_

#include <string>

#include "common/geo_transform.h"
#include "kapmake/chart_header.h"

namespace chartkit::kapmake {

// A north-up grid of WIDTH x HEIGHT pixels in kWorldMercator metres: pixel
// corner (px, py) lies at (left + px * pixel_width, top - py *
// pixel_height).  Pixel (0, 0) is the top-left corner of the first pixel,
// (width, height) the bottom-right corner of the last.
struct MercatorGrid {
  int width = 0;
  int height = 0;
  double left = 0;
  double top = 0;
  double pixel_width = 0;   // metres, positive
  double pixel_height = 0;  // metres, positive
};

// GRID as GDAL's geotransform.
GeoTransform ChartGeoTransform(const MercatorGrid& grid);

// REF/ points needed: two fix the grid, a third checks it.
inline constexpr size_t kMinRefPoints = 3;

// The grid that HEADER's REF/ points describe: each axis fitted by least
// squares (easting from the pixel column, northing from the pixel row).
// Throws Error naming PATH when the projection is not MERCATOR or the datum
// (when given) not WGS84, when there are fewer than kMinRefPoints points or
// they do not span two columns and two rows, when a point lies outside the
// chart's pixels, or more than half a pixel from the grid fitted to all of
// them.
MercatorGrid FitMercatorGrid(const ChartHeader& header,
                             const std::string& path);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CHART_GRID_H_
