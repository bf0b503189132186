// The BSB chart file: the text header with its palette, then the raster as
// run-length coded rows followed by an index of where each row starts.
#ifndef CHARTKIT_KAPMAKE_BSB_WRITER_H_
#define CHARTKIT_KAPMAKE_BSB_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// A raster of palette indices: WIDTH x HEIGHT, rows top to bottom, each
// index from 1 to PALETTE.size() (at most 127; 0 cannot be coded).
struct PaletteImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgb> palette;

  size_t pixel_count() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
  }
};

// The chart format version whose row numbering WriteBsb writes: rows
// numbered from 1, as chart plotters read them in a chart of VER/2 and
// later (they number the rows of an older one from 0).
inline constexpr int kRowNumberingVersion = 2;

// Bits per pixel for COLOURS palette entries (1 to 127) besides the unused
// index 0: the smallest d with 2^d - 1 >= COLOURS.
int ColourDepth(size_t colours);

// Appends row ROW_NUMBER (counted from 1) of WIDTH pixels with the palette
// INDICES to OUT: the row number in base 128, big-endian, the high bit
// marking all but its last byte; then each run of equal indices as one byte
// with the index in its top DEPTH bits below bit 7 and the high part of the
// run length less one in the rest, bit 7 set while more length bytes of
// 7 bits each follow; then a 0 byte.
void AppendRow(int row_number, const uint8_t* indices, int width, int depth,
               std::string* out);

// Writes IMAGE as a chart to PATH: the HEADER_LINES, IFM/ with the depth
// and one line per palette colour of each of DisplayPalettes (RGB/, DAY/,
// DSK/, NGT/), each ending in CR LF; bytes 0x1A,
// 0x00 and the depth; the rows; the row index (each row's file offset as
// 4 bytes, big-endian) and the offset of the row index.  The file is
// written under a temporary name and renamed into place only when
// complete.  Throws Error naming PATH when it cannot be written or IMAGE
// does not fit the format.
void WriteBsb(const std::string& path,
              const std::vector<std::string>& header_lines,
              const PaletteImage& image);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_BSB_WRITER_H_
