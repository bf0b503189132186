#include "kapmake/palette_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chartkit::kapmake {

namespace {

// Distance of VALUE to the interval [LOW, HIGH], nearest and farthest.
int NearDistance(int value, int low, int high) {
  return value < low ? low - value : value > high ? value - high : 0;
}
int FarDistance(int value, int low, int high) {
  return std::max(std::abs(value - low), std::abs(value - high));
}

}  // namespace

NearestColour::NearestColour(const std::vector<Rgb>& palette, int bits)
    : bits_(bits), shift_(8 - bits) {
  const size_t per_channel = size_t{1} << bits;
  const int side = 1 << shift_;
  const size_t colours = palette.size();
  // The squared distances along one channel from each colour to each slab
  // of cells, nearest and farthest; a cell's distances are sums of three.
  std::vector<int> near[3];
  std::vector<int> far[3];
  for (int c = 0; c < 3; ++c) {
    near[c].resize(per_channel * colours);
    far[c].resize(per_channel * colours);
    for (size_t slab = 0; slab < per_channel; ++slab) {
      int low = static_cast<int>(slab) << shift_;
      for (size_t j = 0; j < colours; ++j) {
        int value = c == 0   ? palette[j].r
                    : c == 1 ? palette[j].g
                             : palette[j].b;
        int n = NearDistance(value, low, low + side - 1);
        int f = FarDistance(value, low, low + side - 1);
        near[c][slab * colours + j] = n * n;
        far[c][slab * colours + j] = f * f;
      }
    }
  }
  starts_.reserve(per_channel * per_channel * per_channel + 1);
  std::vector<int> cell_near(colours);
  for (size_t r = 0; r < per_channel; ++r) {
    for (size_t g = 0; g < per_channel; ++g) {
      for (size_t b = 0; b < per_channel; ++b) {
        const int* nr = &near[0][r * colours];
        const int* ng = &near[1][g * colours];
        const int* nb = &near[2][b * colours];
        const int* fr = &far[0][r * colours];
        const int* fg = &far[1][g * colours];
        const int* fb = &far[2][b * colours];
        int bound = std::numeric_limits<int>::max();
        for (size_t j = 0; j < colours; ++j) {
          cell_near[j] = nr[j] + ng[j] + nb[j];
          bound = std::min(bound, fr[j] + fg[j] + fb[j]);
        }
        starts_.push_back(static_cast<uint32_t>(candidates_.size()));
        for (size_t j = 0; j < colours; ++j) {
          if (cell_near[j] <= bound) {
            candidates_.push_back({palette[j].r, palette[j].g, palette[j].b,
                                   static_cast<uint8_t>(j)});
          }
        }
      }
    }
  }
  starts_.push_back(static_cast<uint32_t>(candidates_.size()));
}

std::vector<uint8_t> MapToPalette(const RgbImage& image,
                                  const std::vector<Rgb>& palette) {
  // Fine cells: the table is built once for millions of look-ups.
  NearestColour nearest(palette, 5);
  std::vector<uint8_t> indices(image.pixel_count());
  const uint8_t* p = image.pixels.data();
  // Drawn maps and the fill repeat a colour along a row, so the last
  // answer is kept.
  int last = -1;
  uint8_t last_index = 0;
  for (size_t i = 0; i < indices.size(); ++i, p += 3) {
    int key = p[0] << 16 | p[1] << 8 | p[2];
    if (key != last) {
      last = key;
      last_index = static_cast<uint8_t>(nearest.Find(p[0], p[1], p[2]) + 1);
    }
    indices[i] = last_index;
  }
  return indices;
}

double PaletteImagePsnr(const RgbImage& image,
                        const std::vector<uint8_t>& indices,
                        const std::vector<Rgb>& palette) {
  double sum = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const Rgb& colour = palette[indices[i] - 1u];
    const uint8_t* p = image.pixels.data() + 3 * i;
    double dr = colour.r - p[0];
    double dg = colour.g - p[1];
    double db = colour.b - p[2];
    sum += dr * dr + dg * dg + db * db;
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  double mean = sum / (3.0 * static_cast<double>(indices.size()));
  return 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace chartkit::kapmake
