#include "common/geo_transform.h"

namespace chartkit {

std::array<double, 2> PixelCornerAt(const GeoTransform& transform, double px,
                                    double py) {
  return {transform[0] + px * transform[1] + py * transform[2],
          transform[3] + px * transform[4] + py * transform[5]};
}

GeoTransform SheetGeoTransform(const Sheet& sheet, int sheet_width,
                               int sheet_height, int margin) {
  const double pixel_width = (sheet.east_max - sheet.east_min) / sheet_width;
  const double pixel_height =
      (sheet.north_max - sheet.north_min) / sheet_height;
  return {sheet.east_min - margin * pixel_width,   pixel_width, 0,
          sheet.north_max + margin * pixel_height, 0,           -pixel_height};
}

}  // namespace chartkit
