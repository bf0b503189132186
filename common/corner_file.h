// The corner position file "tplfill.inf": the north-west and the
// south-east corner of the latitude/longitude rectangle that holds a
// sheet, one "LAT LON" line each, every coordinate in degrees, a dot,
// decimal minutes and a hemisphere letter ("42.07.752666N 80.07.009327W").
// kapmake --corners writes it and the header filler reads it; both sides of
// the format are here.  What a token means in degrees is the reader's own
// rule (the header filler's position form).
#ifndef CHARTKIT_COMMON_CORNER_FILE_H_
#define CHARTKIT_COMMON_CORNER_FILE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace chartkit {

class TokenReader;

// The file's name inside a chart folder.
inline constexpr std::string_view kCornerFileName = "tplfill.inf";

// The four tokens of the file, in file order, as messages name them.
inline constexpr std::array<std::string_view, 4> kCornerTokenNames = {
    "latitude of the first position",
    "longitude of the first position",
    "latitude of the second position",
    "longitude of the second position",
};

// Degrees on WGS 84, north and east positive.
struct LatLonBox {
  double north = 0;
  double south = 0;
  double west = 0;
  double east = 0;
};

// Angles in millionths of a minute: whole numbers, so that rounding happens
// once and the text is exact.
inline constexpr int64_t kMicroMinutesPerDegree = 60'000'000;

// ANGLE, in millionths of a minute, as degree-minute text: degrees without
// leading zeros, '.', two digits of whole minutes, '.', six decimals, and
// POSITIVE or NEGATIVE as the hemisphere letter ("42.07.753456N",
// "80.07.006123W", "0.00.000000N").
std::string DegreeMinuteText(int64_t micro_minutes, char positive,
                             char negative);

// The text of the file for BOX: "LAT LON" of the north-west corner, then
// of the south-east corner, one per line.  Each corner is rounded outward
// to the next millionth of a minute (under 2 mm), so the rectangle read
// back still holds the whole of BOX; one within 5 cm below a whole degree
// goes on outward past minutes the header filler reads as a whole degree
// (59.99997 and up).
std::string CornerFileText(const LatLonBox& box);

// Called for each of the four tokens in file order: INDEX 0 to 3 (see
// kCornerTokenNames), the token, and WHERE, the source and the token's
// place in it ("chart/tplfill.inf: token 2"), for messages.
using CornerTokenVisitor = std::function<void(
    size_t index, const std::string& token, const std::string& where)>;

// Reads the first four tokens of READER, the text of SOURCE (named in
// messages), and hands each to VISIT before the next is read; anything
// after them is not looked at.  Throws Error naming SOURCE when a token is
// missing, and lets through what VISIT throws.
void ReadCornerTokens(TokenReader* reader, const std::string& source,
                      const CornerTokenVisitor& visit);

// Reads the corner file PATH as above.  Throws Error naming PATH when it
// cannot be opened or read.
void ReadCornerFile(const std::string& path, const CornerTokenVisitor& visit);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_CORNER_FILE_H_
