// The four coordinates of the corner position file as the header filler
// takes them: which hemisphere letter makes each negative, and which header
// field receives it.
#ifndef CHARTKIT_TPLFILL_COORDINATE_H_
#define CHARTKIT_TPLFILL_COORDINATE_H_

#include <array>
#include <string_view>

#include "common/corner_file.h"

namespace chartkit::tplfill {

// One of the four coordinates of the position file, in file order.
struct Coordinate {
  std::string_view name;  // "latitude of the first position"
  char negative_letter;   // 'S' for latitudes, 'W' for longitudes
  char field;             // header field that receives the text
};

// The second position's latitude goes to l and its longitude to k.
inline constexpr std::array<Coordinate, 4> kCoordinates = {{
    {kCornerTokenNames[0], 'S', 'i'},
    {kCornerTokenNames[1], 'W', 'j'},
    {kCornerTokenNames[2], 'S', 'l'},
    {kCornerTokenNames[3], 'W', 'k'},
}};

// True for the coordinates whose hemisphere letters are N and S.
inline bool IsLatitude(const Coordinate& coordinate) {
  return coordinate.negative_letter == 'S';
}

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_COORDINATE_H_
