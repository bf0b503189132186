// The sheet image resampled from its UTM rectangle onto the chart's
// Mercator grid.
#ifndef CHARTKIT_KAPMAKE_WARP_H_
#define CHARTKIT_KAPMAKE_WARP_H_

#include <cstddef>
#include <string>

#include "common/geo_transform.h"
#include "common/tile_list.h"
#include "kapmake/chart_grid.h"
#include "kapmake/edge_extend.h"
#include "kapmake/rgb_image.h"
#include "kapmake/sheet_image.h"

namespace chartkit::kapmake {

// Where the chart reaches past the sheet image.
inline constexpr Rgb kFillColour = {255, 255, 255};

// Where the sheet image IMAGE_PATH, of FRAME, lies for the chart of SHEET
// on GRID: by its own georeferencing, which must hold SHEET and may reach
// past it (see CheckImageGeoreference), or else covering SHEET exactly (its
// top-left pixel corner at the sheet's west and north bounds, its
// bottom-right at the east and south bounds); and how many pixels it lacks
// on each side of the sheet's margin (common/sheet_margin.h).  Throws
// Error naming IMAGE_PATH when it fails CheckImageGeoreference or
// CheckImageSize, or when no part of it falls on the chart.
struct ImagePlacement {
  GeoTransform transform;  // of the image's pixels
  std::string wkt;         // their coordinate system
  EdgeExtension missing;
};
ImagePlacement PlaceSheetImage(const std::string& image_path,
                               const ImageFrame& frame, const Sheet& sheet,
                               Hemisphere hemisphere, const MercatorGrid& grid);

// Reads IMAGE_PATH (any raster GDAL reads with 8-bit samples: grey, grey
// with alpha, a colour table, or red, green and blue first), places it as
// PlaceSheetImage does, continues its edge pixels where it stops short of
// the sheet's margin, and resamples it with cubic convolution onto GRID.  Chart
// pixels whose centre falls outside that get kFillColour.  Throws Error naming
// IMAGE_PATH when it cannot be read or has another kind of samples.  The warper
// runs on THREADS threads (0: one a processor); the result is the same for any
// number.
RgbImage WarpSheetImage(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const MercatorGrid& grid,
                        unsigned threads = 0);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_WARP_H_
