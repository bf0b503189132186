// Colour reduction: a palette of at most 127 colours for a full-colour
// image, chosen by median cut and refined by k-means.
#ifndef CHARTKIT_KAPMAKE_PALETTE_H_
#define CHARTKIT_KAPMAKE_PALETTE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// The most colours a chart may have: indices 1 to 127 of a 7-bit raster,
// index 0 being unusable.
inline constexpr size_t kMaxPaletteColours = 127;

// Colours that occur in an image, gathered into cells of 4 x 4 x 4 colour
// values (6 bits a channel), or of 2 x 2 x 2 (7 bits) when the image has
// few colours: each cell's pixel count and mean colour.  *CELL_BITS, when
// given, is set to the bits a channel of the cells used.
struct ColourSample {
  float value[3] = {0, 0, 0};  // red, green, blue
  float weight = 0;            // pixels
};
std::vector<ColourSample> SampleColours(const RgbImage& image,
                                        int* cell_bits = nullptr);

// SAMPLES gathered into the coarser cells of BITS bits a channel.
std::vector<ColourSample> MergeSamples(const std::vector<ColourSample>& samples,
                                       int bits);

// Median cut over SAMPLES: the box of colours with the largest squared
// error is split at the weighted median of its widest-spread channel until
// there are MAX_COLOURS boxes or no box holds two distinct samples; each
// box gives its weighted mean colour.  No samples give no colour.
std::vector<Rgb> MedianCutPalette(const std::vector<ColourSample>& samples,
                                  size_t max_colours);

// Lloyd's k-means over SAMPLES starting from PALETTE: each sample goes to
// its nearest colour and each colour moves to the weighted mean of its
// samples, ITERATIONS times or until under 0.1% of the weight changes
// colour.  Colours
// are kept as whole values, which a chart's palette holds.
std::vector<Rgb> RefinePalette(const std::vector<ColourSample>& samples,
                               std::vector<Rgb> palette, int iterations);

// The colours of IMAGE in the order they first occur (none for an image of
// no pixels), or nullopt when there are more than LIMIT.
std::optional<std::vector<Rgb>> DistinctColours(const RgbImage& image,
                                                size_t limit);

// The palette of at most MAX_COLOURS colours the chart maker uses for
// IMAGE: its own colours when it has no more than that (none for an image
// of no pixels), otherwise median cut refined by k-means.
std::vector<Rgb> ChoosePalette(const RgbImage& image, size_t max_colours);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_PALETTE_H_
