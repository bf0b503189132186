// Each pixel of a full-colour image replaced by the index of its nearest
// palette colour.
#ifndef CHARTKIT_KAPMAKE_PALETTE_MAP_H_
#define CHARTKIT_KAPMAKE_PALETTE_MAP_H_

#include <cstdint>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// Finds the colour of a palette nearest to a given colour in squared RGB
// distance, ties going to the earlier colour.  It keeps, for each cell of
// the colour cube (2^BITS cells along each channel), only the palette
// colours that can be nearest to some colour of that cell: those whose
// nearest point of the cell is no farther than the smallest farthest-point
// distance of any colour.  A cell's list is made when a colour in it is
// first looked up, so fine cells cost only where colours occur.
class NearestColour {
 public:
  // PALETTE holds 1 to 256 colours; BITS is 1 to 7.
  NearestColour(const std::vector<Rgb>& palette, int bits);

  // The position in the palette, from 0, of the colour nearest to (R, G, B).
  uint8_t Find(int r, int g, int b) {
    uint32_t cell = static_cast<uint32_t>(
        (r >> shift_) << (2 * bits_) | (g >> shift_) << bits_ | (b >> shift_));
    if (lists_[cell].end == 0) MakeList(cell);
    const Candidate* c = candidates_.data() + lists_[cell].begin;
    const Candidate* end = candidates_.data() + lists_[cell].end;
    uint8_t best = c->position;
    int best_distance = Distance(*c, r, g, b);
    for (++c; c != end; ++c) {
      int distance = Distance(*c, r, g, b);
      if (distance < best_distance) {
        best_distance = distance;
        best = c->position;
      }
    }
    return best;
  }

 private:
  struct Candidate {
    uint8_t r, g, b, position;
  };
  struct List {
    uint32_t begin = 0;
    uint32_t end = 0;  // 0: not made yet (a made list is never empty)
  };
  static int Distance(const Candidate& c, int r, int g, int b) {
    int dr = c.r - r;
    int dg = c.g - g;
    int db = c.b - b;
    return dr * dr + dg * dg + db * db;
  }
  void MakeList(uint32_t cell);

  const std::vector<Rgb>& palette_;
  int bits_;
  int shift_;
  // The squared distances along one channel from each colour to each slab
  // of cells, nearest and farthest, slab by slab; a cell's are sums of
  // three.
  std::vector<int> near_[3];
  std::vector<int> far_[3];
  std::vector<List> lists_;
  std::vector<Candidate> candidates_;
  std::vector<int> cell_near_;
};

// The answers for recently seen colours, kept by a hash of the colour.
// Each slot holds the colour in its top 24 bits and the answer in its low
// 8; an answer of 0 marks an empty slot, so every colour, pure white (the
// fill colour) and black included, can be held.  Not thread-safe: one per
// thread.
class RecentColours {
 public:
  RecentColours() : slots_(kSize, 0) {}

  // The answer stored for COLOUR (0xRRGGBB), or 0 when there is none.
  uint8_t Find(uint32_t colour) const {
    uint32_t slot = slots_[SlotOf(colour)];
    return (slot >> 8) == colour ? static_cast<uint8_t>(slot & 0xff) : 0;
  }
  // Stores ANSWER (1 to 255) for COLOUR, in place of what its slot held.
  void Store(uint32_t colour, uint8_t answer) {
    slots_[SlotOf(colour)] = colour << 8 | answer;
  }

 private:
  static constexpr int kBits = 16;
  static constexpr size_t kSize = size_t{1} << kBits;
  static size_t SlotOf(uint32_t colour) {
    return (colour * 2654435761u) >> (32 - kBits);
  }
  std::vector<uint32_t> slots_;
};

// For each pixel of IMAGE, 1 + the position in PALETTE (1 to 127 entries)
// of the colour nearest to it in squared RGB distance; ties go to the
// earlier colour.  Large images are shared out among THREADS threads (0:
// one a processor); the result is the same for any number.  Each thread
// remembers the answers for recent colours, which photographs repeat.
std::vector<uint8_t> MapToPalette(const RgbImage& image,
                                  const std::vector<Rgb>& palette,
                                  unsigned threads = 0);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_PALETTE_MAP_H_
