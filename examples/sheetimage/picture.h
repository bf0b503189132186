// The synthetic picture of one sheet: a light, textured background, the
// UTM grid and the sheet's name.  The background is a function of the
// grid position alone, so neighbouring sheets of one chart type join up
// without a seam, and it has enough shades for a palette to have work.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_PICTURE_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "examples/sheetimage/sheet_bounds.h"

namespace chartkit::sheetimage {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row from the top, 3 bytes a pixel
};

// Where pixel (X, Y)'s red byte is in PICTURE.rgb.
inline size_t PixelOffset(const Picture& picture, int64_t x, int64_t y) {
  return static_cast<size_t>((y * picture.width + x) * 3);
}

// The grid's spacing in metres on a sheet whose pixels are PIXEL_SIZE
// metres across: 100 m, or 1000 m, 10000 m ... when lines 100 m apart
// would be fewer than 40 pixels apart.
int64_t GridSpacing(double pixel_size);

// The spacing of the labelled grid lines: the smallest multiple 1, 2 or 5
// times a power of ten of SPACING that leaves room for a label.
int64_t LabelSpacing(int64_t spacing, double pixel_size);

// SHEET drawn at WIDTH x HEIGHT pixels.  The line of easting E is two
// pixels wide, its middle at the pixel edge nearest to
// (E - west) / pixel width; a northing's line likewise from the top.
Picture DrawSheet(const SheetBounds& sheet, int width, int height);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_PICTURE_H_
