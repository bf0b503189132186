// A chart resampled straight from the source its sheet image was cut from:
// one resampling with cubic convolution onto the chart's Mercator grid,
// with the rules the two resamplings through the image follow (the
// uncovered part blended into the image fetcher's fill colour, white past
// the image's rectangle).
#ifndef CHARTKIT_KAPMAKE_SOURCE_WARP_H_
#define CHARTKIT_KAPMAKE_SOURCE_WARP_H_

#include "kapmake/chart_grid.h"
#include "kapmake/image_source.h"
#include "kapmake/rgb_image.h"
#include "kapmake/sheet_image.h"
#include "kapmake/warp.h"

namespace chartkit::kapmake {

// SOURCE resampled onto GRID: each chart pixel whose centre lies inside
// the rectangle of the sheet image (of FRAME's size, placed by PLACEMENT)
// gets the source's colour blended over SOURCE.fill by the share of it
// the source covers, as the image fetcher blends its image's pixels; every
// other pixel kFillColour, as where a chart reaches past its image.  The
// warper runs on THREADS threads (0: one a processor); the result is the
// same for any number.  SOURCE's dataset is used by this call alone while
// it runs.  Throws Error naming the source when it cannot be read.
RgbImage WarpImageSource(const ImageSource& source, const ImageFrame& frame,
                         const ImagePlacement& placement,
                         const MercatorGrid& grid, unsigned threads = 0);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_SOURCE_WARP_H_
