#include "kapmake/palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chartkit::kapmake {

namespace {

constexpr int kCellBits = 6;  // of each 8-bit channel value
constexpr int kRefineIterations = 12;

struct Box {
  size_t begin = 0;  // a range of the sample order
  size_t end = 0;
  double error = 0;  // weighted squared distance of its samples to their mean
};

double Channel(const ColourSample& sample, int channel) {
  return channel == 0 ? sample.r : channel == 1 ? sample.g : sample.b;
}

ColourSample Mean(const ColourSample* begin, const ColourSample* end) {
  ColourSample mean;
  for (const ColourSample* s = begin; s != end; ++s) {
    mean.r += s->r * s->weight;
    mean.g += s->g * s->weight;
    mean.b += s->b * s->weight;
    mean.weight += s->weight;
  }
  if (mean.weight > 0) {
    mean.r /= mean.weight;
    mean.g /= mean.weight;
    mean.b /= mean.weight;
  }
  return mean;
}

double SquaredError(const ColourSample* begin, const ColourSample* end) {
  ColourSample mean = Mean(begin, end);
  double error = 0;
  for (const ColourSample* s = begin; s != end; ++s) {
    double dr = s->r - mean.r;
    double dg = s->g - mean.g;
    double db = s->b - mean.b;
    error += (dr * dr + dg * dg + db * db) * s->weight;
  }
  return error;
}

uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

Rgb ToRgb(const ColourSample& mean) {
  return {ToByte(mean.r), ToByte(mean.g), ToByte(mean.b)};
}

}  // namespace

std::vector<ColourSample> SampleColours(const RgbImage& image) {
  constexpr int kShift = 8 - kCellBits;
  std::vector<ColourSample> cells(size_t{1} << (3 * kCellBits));
  const uint8_t* p = image.pixels.data();
  for (size_t i = 0, n = image.pixel_count(); i < n; ++i, p += 3) {
    size_t cell = (size_t{p[0]} >> kShift) << (2 * kCellBits) |
                  (size_t{p[1]} >> kShift) << kCellBits |
                  (size_t{p[2]} >> kShift);
    ColourSample& c = cells[cell];
    c.r += p[0];
    c.g += p[1];
    c.b += p[2];
    c.weight += 1;
  }
  std::vector<ColourSample> samples;
  for (const ColourSample& c : cells) {
    if (c.weight == 0) continue;
    samples.push_back(
        {c.r / c.weight, c.g / c.weight, c.b / c.weight, c.weight});
  }
  return samples;
}

std::vector<Rgb> MedianCutPalette(const std::vector<ColourSample>& samples,
                                  size_t max_colours) {
  std::vector<ColourSample> order = samples;
  std::vector<Box> boxes;
  if (!order.empty() && max_colours > 0) {
    boxes.push_back({0, order.size(),
                     SquaredError(order.data(), order.data() + order.size())});
  }
  while (boxes.size() < max_colours) {
    auto worst = std::max_element(
        boxes.begin(), boxes.end(),
        [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->error <= 0 || worst->end - worst->begin < 2) break;
    Box box = *worst;
    ColourSample* begin = order.data() + box.begin;
    ColourSample* end = order.data() + box.end;
    // The channel along which the box's colours spread the most.
    int channel = 0;
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
      auto [low, high] = std::minmax_element(
          begin, end, [c](const ColourSample& a, const ColourSample& b) {
            return Channel(a, c) < Channel(b, c);
          });
      double spread = Channel(*high, c) - Channel(*low, c);
      if (spread > widest) {
        widest = spread;
        channel = c;
      }
    }
    std::sort(begin, end,
              [channel](const ColourSample& a, const ColourSample& b) {
                return Channel(a, channel) < Channel(b, channel);
              });
    // The weighted median, kept off both ends so each half holds a sample.
    double total = 0;
    for (const ColourSample* s = begin; s != end; ++s) total += s->weight;
    double running = 0;
    size_t split = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      running += order[i].weight;
      split = i + 1;
      if (running >= total / 2) break;
    }
    ColourSample* middle = order.data() + split;
    *worst = {box.begin, split, SquaredError(begin, middle)};
    boxes.push_back({split, box.end, SquaredError(middle, end)});
  }
  std::vector<Rgb> palette;
  for (const Box& box : boxes) {
    palette.push_back(
        ToRgb(Mean(order.data() + box.begin, order.data() + box.end)));
  }
  return palette;
}

std::vector<Rgb> RefinePalette(const std::vector<ColourSample>& samples,
                               std::vector<Rgb> palette, int iterations) {
  size_t k = palette.size();
  std::vector<double> centres(3 * k);
  for (size_t j = 0; j < k; ++j) {
    centres[3 * j] = palette[j].r;
    centres[3 * j + 1] = palette[j].g;
    centres[3 * j + 2] = palette[j].b;
  }
  std::vector<ColourSample> sums(k);
  for (int iteration = 0; iteration < iterations && k > 0; ++iteration) {
    std::fill(sums.begin(), sums.end(), ColourSample{});
    for (const ColourSample& s : samples) {
      size_t nearest = 0;
      double best = std::numeric_limits<double>::max();
      for (size_t j = 0; j < k; ++j) {
        double dr = s.r - centres[3 * j];
        double dg = s.g - centres[3 * j + 1];
        double db = s.b - centres[3 * j + 2];
        double distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
          best = distance;
          nearest = j;
        }
      }
      ColourSample& sum = sums[nearest];
      sum.r += s.r * s.weight;
      sum.g += s.g * s.weight;
      sum.b += s.b * s.weight;
      sum.weight += s.weight;
    }
    double moved = 0;
    for (size_t j = 0; j < k; ++j) {
      // A colour that no sample chose stays where it is.
      if (sums[j].weight == 0) continue;
      double next[3] = {sums[j].r / sums[j].weight, sums[j].g / sums[j].weight,
                        sums[j].b / sums[j].weight};
      for (int c = 0; c < 3; ++c) {
        double& centre = centres[3 * j + static_cast<size_t>(c)];
        moved = std::max(moved, std::fabs(next[c] - centre));
        centre = next[c];
      }
    }
    if (moved < 0.01) break;
  }
  for (size_t j = 0; j < k; ++j) {
    palette[j] = {ToByte(centres[3 * j]), ToByte(centres[3 * j + 1]),
                  ToByte(centres[3 * j + 2])};
  }
  return palette;
}

std::vector<Rgb> DistinctColours(const RgbImage& image, size_t limit) {
  std::vector<bool> seen(size_t{1} << 24);
  std::vector<Rgb> colours;
  const uint8_t* p = image.pixels.data();
  for (size_t i = 0, n = image.pixel_count(); i < n; ++i, p += 3) {
    size_t key = size_t{p[0]} << 16 | size_t{p[1]} << 8 | p[2];
    if (seen[key]) continue;
    if (colours.size() == limit) return {};
    seen[key] = true;
    colours.push_back({p[0], p[1], p[2]});
  }
  return colours;
}

std::vector<Rgb> ChoosePalette(const RgbImage& image, size_t max_colours) {
  // An image of few colours, a drawn map say, keeps them exactly.
  std::vector<Rgb> exact = DistinctColours(image, max_colours);
  if (!exact.empty()) return exact;
  std::vector<ColourSample> samples = SampleColours(image);
  return RefinePalette(samples, MedianCutPalette(samples, max_colours),
                       kRefineIterations);
}

}  // namespace chartkit::kapmake
