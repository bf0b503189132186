/*
 * Plain arithmetic between pixel corners and map coordinates, with no call to GDAL.
 * SheetGeoTransform builds the six coefficients and PixelCornerAt applies them to one corner.
 * PixelOutline stays in pixel units, so its points still need a transform to become map positions.
 */
#include "common/geo_transform.h"

namespace chartkit {

std::array<double, 2> PixelCornerAt(const GeoTransform& transform, double px,
                                    double py) {
  return {transform[0] + px * transform[1] + py * transform[2],
          transform[3] + px * transform[4] + py * transform[5]};
}

void PixelOutline(int width, int height, int steps_per_side,
                  std::vector<double>* x, std::vector<double>* y) {
  const double w = width;
  const double h = height;
  x->clear();
  y->clear();
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < steps_per_side; ++i) {
      // With width 100 and 4 steps, side 0 gives x = 0, 25, 50, 75; x = 100 comes as the first
      // point of side 1.
      const double u = static_cast<double>(i) / steps_per_side;
      const std::array<double, 2> at = side == 0   ? std::array{u * w, 0.0}
                                       : side == 1 ? std::array{w, u * h}
                                       : side == 2
                                           ? std::array{(1 - u) * w, h}
                                           : std::array{0.0, (1 - u) * h};
      x->push_back(at[0]);
      y->push_back(at[1]);
    }
  }
}

GeoTransform SheetGeoTransform(const Sheet& sheet, int sheet_width,
                               int sheet_height, int margin) {
  const double pixel_width = (sheet.east_max - sheet.east_min) / sheet_width;
  const double pixel_height =
      (sheet.north_max - sheet.north_min) / sheet_height;
  // A sheet 1000 units wide on 500 pixels has pixels 2 wide, so a margin of 10 starts the image 20
  // units west of east_min. Rows run south, hence the negative height.
  return {sheet.east_min - margin * pixel_width,   pixel_width, 0,
          sheet.north_max + margin * pixel_height, 0,           -pixel_height};
}

}  // namespace chartkit
