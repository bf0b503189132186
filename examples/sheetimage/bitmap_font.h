// A tiny bitmap font for labelling pictures: digits, lower-case letters
// (upper case is drawn as lower case), '.', '-' and the space, each 5
// pixels wide and 7 high.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_BITMAP_FONT_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_BITMAP_FONT_H_

#include <array>
#include <cstdint>

namespace chartkit::sheetimage {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// Room between two characters, in font pixels.
inline constexpr int kGlyphGap = 1;

// One row per byte, top row first; bit 4 is the leftmost pixel.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// The glyph of C; a character the font lacks gets the blank glyph.
const Glyph& GlyphOf(char c);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_BITMAP_FONT_H_
