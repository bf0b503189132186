// The latitude/longitude rectangle that holds a whole UTM sheet, and its
// two corner positions as the header filler reads them.
#ifndef CHARTKIT_KAPMAKE_CORNERS_H_
#define CHARTKIT_KAPMAKE_CORNERS_H_

#include <cstdint>
#include <string>

#include "common/tile_list.h"

namespace chartkit::kapmake {

// Degrees on WGS 84, north and east positive.
struct LatLonBox {
  double north = 0;
  double south = 0;
  double west = 0;
  double east = 0;
};

// The smallest latitude/longitude rectangle that holds SHEET.  The edges
// of a UTM rectangle are curves in latitude and longitude, so each edge is
// followed in many short steps, not just its ends.  Throws Error naming the
// sheet when it reaches across the 180th meridian.
LatLonBox SheetLatLonBox(const Sheet& sheet, Hemisphere hemisphere);

// Angles in millionths of a minute: whole numbers, so that rounding happens
// once and the text is exact.
inline constexpr int64_t kMicroMinutesPerDegree = 60'000'000;

// ANGLE, in millionths of a minute, as degree-minute text: degrees without
// leading zeros, '.', two digits of whole minutes, '.', six decimals, and
// POSITIVE or NEGATIVE as the hemisphere letter ("42.07.753456N",
// "80.07.006123W", "0.00.000000N").
std::string DegreeMinuteText(int64_t micro_minutes, char positive,
                             char negative);

// The text of the corner position file for BOX: "LAT LON" of the
// north-west corner, then of the south-east corner, one per line.  Each
// corner is rounded outward to the next millionth of a minute (under 2 mm),
// so the rectangle read back still holds the whole sheet.
std::string CornerFileText(const LatLonBox& box);

// Writes CornerFileText(SheetLatLonBox(SHEET, HEMISPHERE)) to PATH through a
// temporary file.  Throws Error naming PATH when it cannot be written.
void WriteCornerFile(const std::string& path, const Sheet& sheet,
                     Hemisphere hemisphere);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CORNERS_H_
