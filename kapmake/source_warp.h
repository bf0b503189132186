// A chart resampled straight from the source its sheet image was cut from:
// one resampling with cubic convolution onto the chart's Mercator grid,
// with the rules the two resamplings through the image follow (the
// uncovered part blended into the image fetcher's fill colour, white past
// the image's rectangle).
#ifndef CHARTKIT_KAPMAKE_SOURCE_WARP_H_
#define CHARTKIT_KAPMAKE_SOURCE_WARP_H_

#include <optional>
#include <string>

#include "common/geo_transform.h"
#include "kapmake/chart_grid.h"
#include "kapmake/image_source.h"
#include "kapmake/rgb_image.h"
#include "kapmake/sheet_image.h"
#include "kapmake/warp.h"

namespace chartkit::kapmake {

// A rectangle of image pixels: WIDTH x HEIGHT pixels placed by TRANSFORM
// in the system WKT.
struct ImageRectangle {
  GeoTransform transform;
  int width = 0;
  int height = 0;
  std::string wkt;
};

// The rectangle of the image of FRAME as PLACEMENT places it, grown by the
// pixels it lacks of the sheet's margin (PLACEMENT.missing), as the chart
// from the image continues its edge into them.
ImageRectangle ChartRectangle(const ImageFrame& frame,
                              const ImagePlacement& placement);

// SOURCE resampled onto GRID: each chart pixel whose centre lies inside
// OUTLINE gets the source's colour blended over SOURCE.fill by the share
// of it the source covers, as the image fetcher blends its image's pixels;
// every other pixel kFillColour, as where a chart reaches past its image.
// When INNER is given, a chart pixel inside OUTLINE but not INNER that the
// source does not cover (kCoveredOpacity) makes the result nullopt: there
// the chart from the image continues the image's edge, which the source
// cannot stand for.  The warper runs on THREADS threads (0: one a
// processor); the result is the same for any number.  SOURCE's dataset is
// used by this call alone while it runs.  Throws Error naming the source
// when it cannot be read.
std::optional<RgbImage> WarpImageSource(const ImageSource& source,
                                        const ImageRectangle& outline,
                                        const ImageRectangle* inner,
                                        const MercatorGrid& grid,
                                        unsigned threads = 0);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_SOURCE_WARP_H_
