#include "kapmake/palette_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/workers.h"

namespace chartkit::kapmake {

namespace {

constexpr size_t kMaxThreads = 16;
// Below this many pixels a thread costs more than it saves.
constexpr size_t kPixelsPerThread = 1 << 18;

// Distance of VALUE to the interval [LOW, HIGH], nearest and farthest.
int NearDistance(int value, int low, int high) {
  return value < low ? low - value : value > high ? value - high : 0;
}
int FarDistance(int value, int low, int high) {
  return std::max(std::abs(value - low), std::abs(value - high));
}

}  // namespace

NearestColour::NearestColour(const std::vector<Rgb>& palette, int bits)
    : palette_(palette), bits_(bits), shift_(8 - bits) {
  const size_t per_channel = size_t{1} << bits;
  const int side = 1 << shift_;
  const size_t colours = palette.size();
  for (int c = 0; c < 3; ++c) {
    near_[c].resize(per_channel * colours);
    far_[c].resize(per_channel * colours);
    for (size_t slab = 0; slab < per_channel; ++slab) {
      int low = static_cast<int>(slab) << shift_;
      for (size_t j = 0; j < colours; ++j) {
        int value = c == 0   ? palette[j].r
                    : c == 1 ? palette[j].g
                             : palette[j].b;
        int n = NearDistance(value, low, low + side - 1);
        int f = FarDistance(value, low, low + side - 1);
        near_[c][slab * colours + j] = n * n;
        far_[c][slab * colours + j] = f * f;
      }
    }
  }
  lists_.resize(per_channel * per_channel * per_channel);
  cell_near_.resize(colours);
}

void NearestColour::MakeList(uint32_t cell) {
  const size_t colours = palette_.size();
  const uint32_t mask = (1u << bits_) - 1;
  size_t slab[3] = {cell >> (2 * bits_), (cell >> bits_) & mask, cell & mask};
  const int* nr = &near_[0][slab[0] * colours];
  const int* ng = &near_[1][slab[1] * colours];
  const int* nb = &near_[2][slab[2] * colours];
  const int* fr = &far_[0][slab[0] * colours];
  const int* fg = &far_[1][slab[1] * colours];
  const int* fb = &far_[2][slab[2] * colours];
  int bound = std::numeric_limits<int>::max();
  for (size_t j = 0; j < colours; ++j) {
    cell_near_[j] = nr[j] + ng[j] + nb[j];
    bound = std::min(bound, fr[j] + fg[j] + fb[j]);
  }
  List& list = lists_[cell];
  list.begin = static_cast<uint32_t>(candidates_.size());
  for (size_t j = 0; j < colours; ++j) {
    if (cell_near_[j] <= bound) {
      candidates_.push_back({palette_[j].r, palette_[j].g, palette_[j].b,
                             static_cast<uint8_t>(j)});
    }
  }
  list.end = static_cast<uint32_t>(candidates_.size());
}

std::vector<uint8_t> MapToPalette(const RgbImage& image,
                                  const std::vector<Rgb>& palette,
                                  unsigned threads) {
  std::vector<uint8_t> indices(image.pixel_count());
  // The pixels are shared out in equal runs among the processors, each
  // with a search table of its own.
  size_t parts = std::clamp<size_t>(threads > 0 ? threads : UsableCpuCount(), 1,
                                    kMaxThreads);
  if (indices.size() < kPixelsPerThread * parts) {
    parts = std::max<size_t>(1, indices.size() / kPixelsPerThread);
  }
  auto map_part = [&](size_t part) {
    size_t begin = indices.size() * part / parts;
    size_t end = indices.size() * (part + 1) / parts;
    // Fine cells: short lists for millions of look-ups.
    NearestColour nearest(palette, 6);
    const uint8_t* p = image.pixels.data() + 3 * begin;
    RecentColours recent;
    for (size_t i = begin; i < end; ++i, p += 3) {
      uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      uint8_t index = recent.Find(colour);
      if (index == 0) {
        index = static_cast<uint8_t>(nearest.Find(p[0], p[1], p[2]) + 1u);
        recent.Store(colour, index);
      }
      indices[i] = index;
    }
  };
  RunTasks(parts, parts, map_part);
  return indices;
}

}  // namespace chartkit::kapmake
