#include "kapmake/display_palettes.h"

namespace chartkit::kapmake {

namespace {

// How much darker each mode is than the day, as raster charts from
// hydrographic offices have it.  Measured from the header of NOAA chart
// 558 (Chesapeake Bay Entrance, 1999) in the raster chart test data set
// published with the format:
// - every DSK/ entry is its DAY/ entry halved, rounded half up (255 gives
//   128; 185,210,240 gives 93,105,120; 37,138,191 gives 19,69,96): 2;
// - NGT/ is a table of its own for a dark background, whose brightest
//   value is 64, a quarter of 255, and whose colours that keep their hue
//   have 0.21 to 0.34 of their day luminance (grey 114 gives 35, magenta
//   219,73,150 gives 64,0,64, blue 37,138,191 gives 0,55,55).  A
//   photograph cannot be turned to a dark background, so it is dimmed
//   evenly by that ceiling: 4.
struct Mode {
  std::string_view tag;
  int divisor;
};
constexpr Mode kModes[] = {{"RGB", 1}, {"DAY", 1}, {"DSK", 2}, {"NGT", 4}};

uint8_t Divide(uint8_t value, int divisor) {
  return static_cast<uint8_t>((value + divisor / 2) / divisor);
}

}  // namespace

std::vector<PaletteRecord> DisplayPalettes(const std::vector<Rgb>& day) {
  std::vector<PaletteRecord> records;
  for (const Mode& mode : kModes) {
    PaletteRecord record{mode.tag, {}};
    for (const Rgb& c : day) {
      record.colours.push_back({Divide(c.r, mode.divisor),
                                Divide(c.g, mode.divisor),
                                Divide(c.b, mode.divisor)});
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace chartkit::kapmake
