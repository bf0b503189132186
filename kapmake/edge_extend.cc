#include "kapmake/edge_extend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace chartkit::kapmake {

namespace {

// A margin short of WANT by less than this, in pixels, is the rounding of
// its georeferencing, not a missing pixel.
constexpr double kRounding = 1e-3;

int Missing(double have, double want) {
  return have >= want - kRounding ? 0
                                  : static_cast<int>(std::ceil(want - have));
}

}  // namespace

EdgeExtension MissingMargin(double have_left, double have_top,
                            double have_right, double have_bottom,
                            double want) {
  return {Missing(have_left, want), Missing(have_top, want),
          Missing(have_right, want), Missing(have_bottom, want)};
}

SheetRaster ExtendEdges(const SheetRaster& raster, EdgeExtension extension,
                        std::array<double, 6>* transform) {
  const int width = raster.frame.width;
  const int height = raster.frame.height;
  SheetRaster grown;
  grown.frame = raster.frame;
  grown.frame.width = width + extension.left + extension.right;
  grown.frame.height = height + extension.top + extension.bottom;
  grown.bands = raster.bands;
  const auto bands = static_cast<size_t>(raster.bands);
  grown.pixels.resize(bands * static_cast<size_t>(grown.frame.width) *
                      static_cast<size_t>(grown.frame.height));
  for (int y = 0; y < grown.frame.height; ++y) {
    const int from_y = std::clamp(y - extension.top, 0, height - 1);
    const uint8_t* source =
        raster.pixels.data() +
        bands * static_cast<size_t>(from_y) * static_cast<size_t>(width);
    uint8_t* row =
        grown.pixels.data() +
        bands * static_cast<size_t>(y) * static_cast<size_t>(grown.frame.width);
    for (int x = 0; x < extension.left; ++x) {
      std::memcpy(row + bands * static_cast<size_t>(x), source, bands);
    }
    std::memcpy(row + bands * static_cast<size_t>(extension.left), source,
                bands * static_cast<size_t>(width));
    const uint8_t* last = source + bands * static_cast<size_t>(width - 1);
    for (int x = extension.left + width; x < grown.frame.width; ++x) {
      std::memcpy(row + bands * static_cast<size_t>(x), last, bands);
    }
  }
  std::array<double, 6>& t = *transform;
  t[0] -= extension.left * t[1] + extension.top * t[2];
  t[3] -= extension.left * t[4] + extension.top * t[5];
  grown.frame.transform = t;
  return grown;
}

}  // namespace chartkit::kapmake
