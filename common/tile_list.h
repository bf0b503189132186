// The tile list "terrafetcher.txt": one line per sheet, naming the sheet's
// image and giving its UTM rectangle, "usq573046640.jpg = 17 573000 4664499
// 573749 4664000".  The planner writes it; the chart maker, the image
// fetcher, the batch runner and the demo's image generator read it.  Both
// sides of the format are here.
#ifndef CHARTKIT_COMMON_TILE_LIST_H_
#define CHARTKIT_COMMON_TILE_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/utm_zone.h"

namespace chartkit {

// The tile list's name inside WorkPath, and the extension of the image
// names it gives.
inline constexpr std::string_view kTileListFileName = "terrafetcher.txt";
inline constexpr std::string_view kSheetImageExtension = ".jpg";

// A sheet as its line gives it: the image name, the UTM zone, then the low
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

  bool operator==(const Sheet&) const = default;
};

// Appends one line to OUT: NAME, ".jpg = ", ZONE, then XS, YE, XE and YS,
// separated by spaces, and a line end.  The texts are written as given:
// ZONE is the region number as the region file spells it.
void AppendTileListLine(std::string* out, std::string_view name,
                        std::string_view zone, std::string_view xs,
                        std::string_view ye, std::string_view xe,
                        std::string_view ys);

// Reads one line.  Throws Error naming the line and the value when it has
// another form: too few or too many fields, no '=', a zone that is not
// "1" to "60" (see ParseUtmZoneNumber), a bound that is not a whole number
// of metres within the UTM range, or a low bound above its high bound.
Sheet ParseSheetLine(std::string_view line);

// The sheet's name: its image name without the extension ".jpg"
// ("usq573046640"); the whole image name when it has another ending.
std::string SheetName(const Sheet& sheet);

// The sheet's UTM zone in HEMISPHERE.
UtmZone SheetZone(const Sheet& sheet, Hemisphere hemisphere);

// One line of a tile list file and the sheet it gives.
struct TileListEntry {
  std::string line;  // without its line end
  Sheet sheet;
};

// Every line of the tile list file PATH that holds a token, in order.
// Throws Error naming PATH, the line number and the fault when the file
// cannot be read or a line has another form.
std::vector<TileListEntry> ReadTileList(const std::string& path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_TILE_LIST_H_
