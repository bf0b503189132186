// Each pixel of a full-colour image replaced by the index of its nearest
// palette colour.
#ifndef CHARTKIT_KAPMAKE_PALETTE_MAP_H_
#define CHARTKIT_KAPMAKE_PALETTE_MAP_H_

#include <cstdint>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// For each pixel of IMAGE, 1 + the position in PALETTE (1 to 127 entries)
// of the colour nearest to it in squared RGB distance; ties go to the
// earlier colour.  The palette is searched through a table that lists, for
// each cell of 16 x 16 x 16 colour values, only the colours that can be
// nearest to some colour of that cell.
std::vector<uint8_t> MapToPalette(const RgbImage& image,
                                  const std::vector<Rgb>& palette);

// The peak signal-to-noise ratio, in decibels, of the palette image
// (INDICES into PALETTE, counted from 1) against IMAGE, over all three
// channels; infinity when they are equal.
double PaletteImagePsnr(const RgbImage& image,
                        const std::vector<uint8_t>& indices,
                        const std::vector<Rgb>& palette);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_PALETTE_MAP_H_
