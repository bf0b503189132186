// A check of a KAP file against the rules a chart plotter reads it by,
// written from how the plotter reads one: its text header, its palettes,
// its coverage outline and its row index.  Independent of kapmake's own
// reader and writer.
#ifndef CHARTKIT_TESTS_KAP_RULES_H_
#define CHARTKIT_TESTS_KAP_RULES_H_

#include <string>
#include <string_view>
#include <vector>

namespace chartkit::test {

// The faults of the whole file FILE, one message each; none when a plotter
// would show it as meant:
// - "BSB/" or "NOS/" within its first 2000 bytes, and 2000 bytes at least;
// - a text header ended by 0x1A, without blank lines, each line a comment
//   ('!'), a continuation (a leading space) or "TAG/..." with a tag of
//   three capitals or digits;
// - RA= of two whole numbers above 0; a KNP/ record with PR=;
// - RGB/ numbered 1..n in order with n at most 127, three values from 0
//   to 255 each, and every other palette (DAY/, DSK/, NGT/, NGR/, GRY/,
//   PRC/, PRG/) numbered the same;
// - IFM/ equal to the depth byte after 0x1A 0x00, a depth from 1 to 7
//   that holds n colours;
// - at least three PLY/ points, each inside the raster (by the REF/ points'
//   Mercator grid, to half a pixel);
// - a row index of (rows + 1) 4-byte words at the end, increasing, the last
//   pointing at the index; each row starting with its number (from 1 from
//   VER/2 on, from 0 before), runs that decode on their own to the row's
//   width with indices 1..n, and a terminating 0 byte.
std::vector<std::string> KapRuleFaults(std::string_view file);

// KapRuleFaults of the file PATH, each message starting with PATH.
std::vector<std::string> KapFileRuleFaults(const std::string& path);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_KAP_RULES_H_
