#include "kapmake/palette_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chartkit::kapmake {

namespace {

constexpr int kCellBits = 4;  // of each 8-bit channel value
constexpr int kCellShift = 8 - kCellBits;
constexpr int kCellsPerChannel = 1 << kCellBits;
constexpr int kCellSide = 1 << kCellShift;

int SquaredDistance(const Rgb& a, int r, int g, int b) {
  int dr = a.r - r;
  int dg = a.g - g;
  int db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

// Distance of VALUE to the interval [LOW, HIGH], nearest and farthest.
int NearDistance(int value, int low, int high) {
  return value < low ? low - value : value > high ? value - high : 0;
}
int FarDistance(int value, int low, int high) {
  return std::max(std::abs(value - low), std::abs(value - high));
}

// For each colour cell, the palette positions that can be nearest to some
// colour in it: those whose nearest point of the cell is no farther than
// the smallest farthest-point distance of any colour.
class CandidateTable {
 public:
  explicit CandidateTable(const std::vector<Rgb>& palette) {
    int cells = kCellsPerChannel * kCellsPerChannel * kCellsPerChannel;
    starts_.reserve(static_cast<size_t>(cells) + 1);
    std::vector<int> near(palette.size());
    for (int cell = 0; cell < cells; ++cell) {
      int low[3] = {(cell >> (2 * kCellBits)) << kCellShift,
                    ((cell >> kCellBits) & (kCellsPerChannel - 1))
                        << kCellShift,
                    (cell & (kCellsPerChannel - 1)) << kCellShift};
      int bound = std::numeric_limits<int>::max();
      for (size_t j = 0; j < palette.size(); ++j) {
        const uint8_t values[3] = {palette[j].r, palette[j].g, palette[j].b};
        int near_sum = 0;
        int far_sum = 0;
        for (int c = 0; c < 3; ++c) {
          int n = NearDistance(values[c], low[c], low[c] + kCellSide - 1);
          int f = FarDistance(values[c], low[c], low[c] + kCellSide - 1);
          near_sum += n * n;
          far_sum += f * f;
        }
        near[j] = near_sum;
        bound = std::min(bound, far_sum);
      }
      starts_.push_back(candidates_.size());
      for (size_t j = 0; j < palette.size(); ++j) {
        if (near[j] <= bound) candidates_.push_back(static_cast<uint8_t>(j));
      }
    }
    starts_.push_back(candidates_.size());
  }

  // The index, counted from 1, of the colour of PALETTE nearest to (R, G,
  // B).
  uint8_t Nearest(const std::vector<Rgb>& palette, int r, int g, int b) const {
    size_t cell =
        static_cast<size_t>((r >> kCellShift) << (2 * kCellBits) |
                            (g >> kCellShift) << kCellBits | (b >> kCellShift));
    uint8_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (size_t i = starts_[cell]; i < starts_[cell + 1]; ++i) {
      int distance = SquaredDistance(palette[candidates_[i]], r, g, b);
      if (distance < best_distance) {
        best_distance = distance;
        best = candidates_[i];
      }
    }
    return static_cast<uint8_t>(best + 1);
  }

 private:
  std::vector<size_t> starts_;
  std::vector<uint8_t> candidates_;
};

}  // namespace

std::vector<uint8_t> MapToPalette(const RgbImage& image,
                                  const std::vector<Rgb>& palette) {
  CandidateTable table(palette);
  std::vector<uint8_t> indices(image.pixel_count());
  const uint8_t* p = image.pixels.data();
  // Photographs and drawn maps alike repeat a colour along a row often, so
  // the last answer is kept.
  int last = -1;
  uint8_t last_index = 0;
  for (size_t i = 0; i < indices.size(); ++i, p += 3) {
    int key = p[0] << 16 | p[1] << 8 | p[2];
    if (key != last) {
      last = key;
      last_index = table.Nearest(palette, p[0], p[1], p[2]);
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
    sum += SquaredDistance(colour, image.pixels[3 * i], image.pixels[3 * i + 1],
                           image.pixels[3 * i + 2]);
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  double mean = sum / (3.0 * static_cast<double>(indices.size()));
  return 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace chartkit::kapmake
