#include "kapmake/palette.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "kapmake/palette_map.h"

namespace chartkit::kapmake {

namespace {

constexpr int kCellBits = 6;  // of each 8-bit channel value
// Occupied cells up to which an image counts as one of few colours, whose
// cells are made finer: a sheet of light ground and fine dark lines fills
// some 4000 to 8000, a varied photograph tens of thousands.
constexpr size_t kFewColourCells = 16384;
constexpr size_t kSampleAllBelow = 1 << 20;  // pixels
constexpr int kRefineIterations = 20;
constexpr double kSettledShare = 0.001;

struct Box {
  size_t begin = 0;  // a range of the sample order
  size_t end = 0;
  double error = 0;  // weighted squared distance of its samples to their mean
};

struct Mean {
  double value[3] = {0, 0, 0};
  double weight = 0;
};

Mean MeanOf(const ColourSample* begin, const ColourSample* end) {
  Mean mean;
  for (const ColourSample* s = begin; s != end; ++s) {
    for (int c = 0; c < 3; ++c)
      mean.value[c] += double{s->value[c]} * s->weight;
    mean.weight += s->weight;
  }
  if (mean.weight > 0) {
    for (double& v : mean.value) v /= mean.weight;
  }
  return mean;
}

double SquaredError(const ColourSample* begin, const ColourSample* end) {
  Mean mean = MeanOf(begin, end);
  double error = 0;
  for (const ColourSample* s = begin; s != end; ++s) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
      double d = s->value[c] - mean.value[c];
      sum += d * d;
    }
    error += sum * s->weight;
  }
  return error;
}

uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

Rgb ToRgb(const double value[3]) {
  return {ToByte(value[0]), ToByte(value[1]), ToByte(value[2])};
}

// Orders [BEGIN, END) by the whole part of the channel value CHANNEL, in
// one counting pass: finer order within a whole value would not move the
// median cut's split by a visible amount, and a full sort of every box
// many times over would cost more than the rest of the colour choice.
void SortByChannel(ColourSample* begin, ColourSample* end, int channel,
                   std::vector<ColourSample>* scratch) {
  size_t starts[257] = {};
  auto bucket = [channel](const ColourSample& s) {
    return static_cast<size_t>(std::clamp(s.value[channel], 0.0f, 255.0f));
  };
  for (const ColourSample* s = begin; s != end; ++s) ++starts[bucket(*s) + 1];
  for (size_t i = 1; i < 257; ++i) starts[i] += starts[i - 1];
  scratch->assign(begin, end);
  for (const ColourSample& s : *scratch) begin[starts[bucket(s)]++] = s;
}

}  // namespace

std::vector<ColourSample> SampleColours(const RgbImage& image, int* cell_bits) {
  constexpr int kShift = 8 - kCellBits;
  struct Cell {
    uint32_t count = 0;
    uint32_t sum[3] = {0, 0, 0};
    void Add(const uint8_t* p) {
      // A cell's sums stay within 32 bits up to 16 million pixels of it;
      // past that it has all the weight it needs.
      if (count >= (1u << 24)) return;
      ++count;
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
    }
  };
  auto coarse_key = [](const uint8_t* p) {
    return (size_t{p[0]} >> kShift) << (2 * kCellBits) |
           (size_t{p[1]} >> kShift) << kCellBits | (size_t{p[2]} >> kShift);
  };
  size_t width = static_cast<size_t>(image.width);
  size_t height = static_cast<size_t>(image.height);
  // Every other pixel of every other row: a quarter of a chart's millions
  // of pixels shows its colours as well as all of them would, in a quarter
  // of the time.  Small images are taken whole.
  size_t step = image.pixel_count() >= kSampleAllBelow ? 2 : 1;
  auto for_each_pixel = [&](auto&& visit) {
    for (size_t y = 0; y < height; y += step) {
      const uint8_t* p = image.pixels.data() + 3 * y * width;
      for (size_t x = 0; x < width; x += step, p += 3 * step) visit(p);
    }
  };
  std::vector<Cell> cells(size_t{1} << (3 * kCellBits));
  for_each_pixel([&](const uint8_t* p) { cells[coarse_key(p)].Add(p); });
  size_t occupied = 0;
  for (const Cell& cell : cells) occupied += cell.count > 0;

  int bits = kCellBits;
  if (occupied <= kFewColourCells) {
    // Few colours, crowded together as in a light sheet of fine lines: the
    // coarse cells would lump shades together that a palette of 127 can
    // tell apart, so each occupied cell is split in two along every
    // channel.  Only occupied cells get halves, which keeps the table
    // small.
    bits = kCellBits + 1;
    constexpr uint32_t kEmpty = 0xffffffff;
    std::vector<uint32_t> first_half(cells.size(), kEmpty);
    uint32_t next = 0;
    for (size_t key = 0; key < cells.size(); ++key) {
      if (cells[key].count > 0) {
        first_half[key] = next;
        next += 8;
      }
    }
    std::vector<Cell> halves(next);
    for_each_pixel([&](const uint8_t* p) {
      uint32_t half = ((p[0] >> (kShift - 1)) & 1u) << 2 |
                      ((p[1] >> (kShift - 1)) & 1u) << 1 |
                      ((p[2] >> (kShift - 1)) & 1u);
      halves[first_half[coarse_key(p)] + half].Add(p);
    });
    cells = std::move(halves);
  }
  if (cell_bits != nullptr) *cell_bits = bits;

  std::vector<ColourSample> samples;
  for (const Cell& cell : cells) {
    if (cell.count == 0) continue;
    ColourSample sample;
    for (int c = 0; c < 3; ++c) {
      sample.value[c] =
          static_cast<float>(cell.sum[c]) / static_cast<float>(cell.count);
    }
    sample.weight = static_cast<float>(cell.count);
    samples.push_back(sample);
  }
  return samples;
}

std::vector<Rgb> MedianCutPalette(const std::vector<ColourSample>& samples,
                                  size_t max_colours) {
  std::vector<ColourSample> order = samples;
  std::vector<ColourSample> scratch;
  std::vector<Box> boxes;
  if (!order.empty() && max_colours > 0) {
    boxes.push_back({0, order.size(),
                     SquaredError(order.data(), order.data() + order.size())});
  }
  // No samples give no box and no colour.
  while (!boxes.empty() && boxes.size() < max_colours) {
    auto worst = std::max_element(
        boxes.begin(), boxes.end(),
        [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->error <= 0 || worst->end - worst->begin < 2) break;
    Box box = *worst;
    ColourSample* begin = order.data() + box.begin;
    ColourSample* end = order.data() + box.end;
    // The channel along which the box's colours spread the most.
    float low[3] = {255, 255, 255};
    float high[3] = {0, 0, 0};
    for (const ColourSample* s = begin; s != end; ++s) {
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], s->value[c]);
        high[c] = std::max(high[c], s->value[c]);
      }
    }
    int channel = 0;
    for (int c = 1; c < 3; ++c) {
      if (high[c] - low[c] > high[channel] - low[channel]) channel = c;
    }
    SortByChannel(begin, end, channel, &scratch);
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
        ToRgb(MeanOf(order.data() + box.begin, order.data() + box.end).value));
  }
  return palette;
}

std::vector<Rgb> RefinePalette(const std::vector<ColourSample>& samples,
                               std::vector<Rgb> palette, int iterations) {
  if (palette.empty()) return palette;
  std::vector<uint8_t> assigned(samples.size(), 0);
  std::vector<Mean> sums(palette.size());
  for (int iteration = 0; iteration < iterations; ++iteration) {
    NearestColour nearest(palette, 4);
    std::fill(sums.begin(), sums.end(), Mean{});
    double changed = 0;  // pixels whose colour changed
    double total = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const ColourSample& s = samples[i];
      uint8_t j = nearest.Find(static_cast<int>(std::lround(s.value[0])),
                               static_cast<int>(std::lround(s.value[1])),
                               static_cast<int>(std::lround(s.value[2])));
      if (iteration == 0 || j != assigned[i]) changed += s.weight;
      assigned[i] = j;
      Mean& sum = sums[j];
      for (int c = 0; c < 3; ++c) sum.value[c] += double{s.value[c]} * s.weight;
      sum.weight += s.weight;
      total += s.weight;
    }
    // Once almost no pixel changes colour, more rounds gain nothing a
    // viewer would see.
    if (changed <= total * kSettledShare) break;
    for (size_t j = 0; j < palette.size(); ++j) {
      // A colour that no sample chose stays where it is.
      if (sums[j].weight == 0) continue;
      for (double& v : sums[j].value) v /= sums[j].weight;
      palette[j] = ToRgb(sums[j].value);
    }
  }
  return palette;
}

std::vector<ColourSample> MergeSamples(const std::vector<ColourSample>& samples,
                                       int bits) {
  const int shift = 8 - bits;
  // The samples in the order of their coarse cells (and in their own order
  // within a cell), so that each cell is a run: a table of every cell would
  // cost more to clear than the few thousand samples take to sort.
  std::vector<std::pair<uint32_t, uint32_t>> order;  // cell, sample
  order.reserve(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    uint32_t key = 0;
    for (int c = 0; c < 3; ++c) {
      key = key << bits | (static_cast<uint32_t>(samples[i].value[c]) >> shift);
    }
    order.emplace_back(key, static_cast<uint32_t>(i));
  }
  std::sort(order.begin(), order.end());
  std::vector<ColourSample> merged;
  for (size_t i = 0; i < order.size();) {
    Mean cell;
    size_t j = i;
    for (; j < order.size() && order[j].first == order[i].first; ++j) {
      const ColourSample& s = samples[order[j].second];
      for (int c = 0; c < 3; ++c) {
        cell.value[c] += double{s.value[c]} * s.weight;
      }
      cell.weight += s.weight;
    }
    i = j;
    if (cell.weight == 0) continue;
    ColourSample sample;
    for (int c = 0; c < 3; ++c) {
      sample.value[c] = static_cast<float>(cell.value[c] / cell.weight);
    }
    sample.weight = static_cast<float>(cell.weight);
    merged.push_back(sample);
  }
  return merged;
}

std::optional<std::vector<Rgb>> DistinctColours(const RgbImage& image,
                                                size_t limit) {
  std::vector<bool> seen(size_t{1} << 24);
  std::vector<Rgb> colours;
  const uint8_t* p = image.pixels.data();
  for (size_t i = 0, n = image.pixel_count(); i < n; ++i, p += 3) {
    size_t key = size_t{p[0]} << 16 | size_t{p[1]} << 8 | p[2];
    if (seen[key]) continue;
    if (colours.size() == limit) return std::nullopt;
    seen[key] = true;
    colours.push_back({p[0], p[1], p[2]});
  }
  return colours;
}

std::vector<Rgb> ChoosePalette(const RgbImage& image, size_t max_colours) {
  // An image of few colours, a drawn map say, keeps them exactly.
  if (std::optional<std::vector<Rgb>> exact =
          DistinctColours(image, max_colours)) {
    return *std::move(exact);
  }
  int cell_bits = 0;
  std::vector<ColourSample> samples = SampleColours(image, &cell_bits);
  // Median cut only seeds the refinement, so it works on cells one bit
  // coarser, which it sorts many times over.
  std::vector<Rgb> seed =
      MedianCutPalette(MergeSamples(samples, cell_bits - 1), max_colours);
  return RefinePalette(samples, std::move(seed), kRefineIterations);
}

}  // namespace chartkit::kapmake
