// Colours and full-colour images, as the chart maker passes them from the
// warper to the colour reduction.
#ifndef CHARTKIT_KAPMAKE_RGB_IMAGE_H_
#define CHARTKIT_KAPMAKE_RGB_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chartkit::kapmake {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// WIDTH x HEIGHT pixels, rows top to bottom, three bytes (red, green, blue)
// a pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  size_t pixel_count() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
  }
  Rgb at(size_t i) const {
    return {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
  }
};

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_RGB_IMAGE_H_
