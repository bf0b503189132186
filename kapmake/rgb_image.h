// Colours and full-colour images, as the chart maker passes them from the
// warper to the colour reduction.
#ifndef CHARTKIT_KAPMAKE_RGB_IMAGE_H_
#define CHARTKIT_KAPMAKE_RGB_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace chartkit::kapmake {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Leaves the bytes a vector grows by unset, where std::allocator zeroes
// them: a chart-sized buffer's pages then take no memory until the warper
// writes them, which it does after freeing its own working buffers.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  explicit UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// WIDTH x HEIGHT pixels, rows top to bottom, three bytes (red, green, blue)
// a pixel.  Resizing leaves new pixels unset: whoever grows the image
// writes every pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t, UnsetAllocator<uint8_t>> pixels;

  size_t pixel_count() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
  }
  Rgb at(size_t i) const {
    return {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
  }
};

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_RGB_IMAGE_H_
