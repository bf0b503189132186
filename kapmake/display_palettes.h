// The palettes a chart carries for a chart plotter's display modes: the
// day palette under its two names, and dimmed copies for dusk and night.
#ifndef CHARTKIT_KAPMAKE_DISPLAY_PALETTES_H_
#define CHARTKIT_KAPMAKE_DISPLAY_PALETTES_H_

#include <string_view>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// One palette record of the header: TAG ("NGT") and its colours, numbered
// from 1 in the file.
struct PaletteRecord {
  std::string_view tag;
  std::vector<Rgb> colours;
};

// RGB/ and DAY/ (both DAY itself), DSK/ and NGT/ for the palette DAY: the
// same number of colours in the same order, so that every pixel keeps its
// index in every mode, each channel divided by the mode's divisor and
// rounded half up.
std::vector<PaletteRecord> DisplayPalettes(const std::vector<Rgb>& day);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_DISPLAY_PALETTES_H_
