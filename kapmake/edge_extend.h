// A sheet image grown by copies of its edge pixels, for where the chart's
// margin reaches past the imagery an image holds: the plotter then shows
// the sheet's edge continued, never white, wherever its rounding at a seam
// reaches past the sheet.
#ifndef CHARTKIT_KAPMAKE_EDGE_EXTEND_H_
#define CHARTKIT_KAPMAKE_EDGE_EXTEND_H_

#include <array>

#include "kapmake/sheet_image.h"

namespace chartkit::kapmake {

// Columns and rows to add on each side.
struct EdgeExtension {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The pixels to add so that an image reaching HAVE pixels past its sheet
// on each side (see ImageMargins; fractions of a pixel allowed) reaches at
// least WANT pixels past it: the missing part rounded up, none where HAVE
// is enough.
EdgeExtension MissingMargin(double have_left, double have_top,
                            double have_right, double have_bottom, double want);

// RASTER grown by EXTENSION, every new pixel a copy of the nearest pixel
// of RASTER (its row's first or last, its column's top or bottom, a corner
// for the corners), and TRANSFORM (RASTER's geotransform) moved so that
// the old pixels keep their place.
SheetRaster ExtendEdges(const SheetRaster& raster, EdgeExtension extension,
                        std::array<double, 6>* transform);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_EDGE_EXTEND_H_
