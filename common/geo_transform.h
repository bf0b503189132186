// GDAL's affine geotransform, and the one that puts an image on its sheet.
#ifndef CHARTKIT_COMMON_GEO_TRANSFORM_H_
#define CHARTKIT_COMMON_GEO_TRANSFORM_H_

#include <array>
#include <vector>

#include "common/tile_list.h"

namespace chartkit {

// Pixel corner (px, py) lies at (t[0] + px * t[1] + py * t[2],
// t[3] + px * t[4] + py * t[5]) in the image's coordinate system.
using GeoTransform = std::array<double, 6>;

// The position of pixel corner (PX, PY) under TRANSFORM, x then y.
std::array<double, 2> PixelCornerAt(const GeoTransform& transform, double px,
                                    double py);

// Pixel corners along the outline of a WIDTH x HEIGHT image, clockwise
// from its top-left corner: STEPS_PER_SIDE evenly spaced points a side,
// each side from its first corner up to (not including) the next, so that
// every corner is there once.  X and Y are replaced.
void PixelOutline(int width, int height, int steps_per_side,
                  std::vector<double>* x, std::vector<double>* y);

// The north-up geotransform of an image whose SHEET_WIDTH x SHEET_HEIGHT
// pixels cover SHEET exactly and which reaches MARGIN whole pixels beyond
// it on every side: the sheet's west and north bounds lie MARGIN pixels
// right of and below the image's top-left corner, its east and south
// bounds as far from the bottom-right one.
GeoTransform SheetGeoTransform(const Sheet& sheet, int sheet_width,
                               int sheet_height, int margin = 0);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_GEO_TRANSFORM_H_
