// One sheet of the tile list: its image name and its UTM rectangle.
#ifndef CHARTKIT_KAPMAKE_SHEET_H_
#define CHARTKIT_KAPMAKE_SHEET_H_

#include <string>
#include <string_view>

#include "common/utm_zone.h"

namespace chartkit::kapmake {

enum class Hemisphere { kNorth, kSouth };

// A sheet as a tile-list line gives it, "usq573046640.jpg = 17 573000
// 4664499 573749 4664000": the image name, the UTM zone, then the low
// easting, high northing, high easting and low northing of the last whole
// metre inside the sheet.  The sheet covers eastings [east_min, east_max)
// and northings [north_min, north_max), so the maxima are one more than the
// numbers written.
struct Sheet {
  std::string image_name;  // "usq573046640.jpg"
  int zone = 0;            // 1 to 60
  double east_min = 0;
  double east_max = 0;
  double north_min = 0;
  double north_max = 0;
};

// Reads one tile-list line.  Throws Error naming the line and the value
// when it has another form: too few or too many fields, no '=', a zone
// outside 1 to 60, a bound that is not a whole number of metres within the
// UTM range, or a low bound above its high bound.
Sheet ParseSheetLine(std::string_view line);

// "N" or "S" (either case).  Throws Error naming the text
// otherwise.
Hemisphere ParseHemisphere(std::string_view text);

// The sheet's UTM zone in HEMISPHERE.
UtmZone SheetZone(const Sheet& sheet, Hemisphere hemisphere);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_SHEET_H_
