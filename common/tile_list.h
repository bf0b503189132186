// The tile list "terrafetcher.txt": one line per sheet, naming the sheet's
// image and giving its UTM rectangle, "usq573046640.jpg = 17 573000 4664499
// 573749 4664000".  The planner writes it; the chart maker, the image
// fetcher, the batch runner and the demo's image generator read it.  Both
// sides of the format are here.
#ifndef CHARTKIT_COMMON_TILE_LIST_H_
#define CHARTKIT_COMMON_TILE_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/chart_type.h"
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

// The tile list's bounds rule, both ways: a line gives the last whole
// metre inside the sheet where the sheet itself ends one metre further.
// The writer turns a sheet's end into the number it writes, the reader
// the number back into the end.
constexpr int64_t TileListHighBound(int64_t end) { return end - 1; }
constexpr int64_t SheetEndOfHighBound(int64_t high_bound) {
  return high_bound + 1;
}

// Appends one line to OUT: NAME, ".jpg = ", ZONE, then XS, YE, XE and YS,
// separated by spaces, and a line end.  The texts are written as given:
// ZONE is the region number as the region file spells it.
void AppendTileListLine(std::string* out, std::string_view name,
                        std::string_view zone, std::string_view xs,
                        std::string_view ye, std::string_view xe,
                        std::string_view ys);

// Reads one line.  Throws Error naming the line and the value when it has
// another form: too few or too many fields, no '=', an image name that is
// not a plain file name (see CheckImageName), a zone that is not "1" to
// "60" (see ParseUtmZoneNumber), a bound that is not a whole number of
// metres within the UTM range, or a low bound above its high bound.
Sheet ParseSheetLine(std::string_view line);

// The image names are file names inside WorkPath, beside the settings the
// programs read and the outputs they write: only "NAME.jpg", where NAME is
// not empty and holds no '/' and no control character and does not begin
// with '.' (a hidden file, or a step up out of the folder) or '-' (taken
// for an option by the tools the name is passed to).  Throws Error naming
// NAME and the fault for any other.
void CheckImageName(std::string_view name);

// The smallest sheet in metres, along x and y, that a chart of CHART_TYPE
// is made from: one metre per pixel of the chart type's image, or the chart
// type's own sheet where that is finer (a "us" sheet is 750 x 500 m in
// 3000 x 2000 pixels).  A sheet smaller than that is a mistake in a
// hand-edited list, which would be stretched over the whole image.
struct SheetSize {
  int32_t width = 0;
  int32_t height = 0;
};
SheetSize SmallestSheet(const ChartType& chart_type);

// Throws Error naming the sheet's size and the smallest when SHEET is
// smaller than SmallestSheet(CHART_TYPE) along either axis.
void CheckSheetSize(const Sheet& sheet, const ChartType& chart_type);

// The sheet's name: its image name without the extension ".jpg"
// ("usq573046640").
std::string SheetName(const Sheet& sheet);

// The sheet's UTM zone in HEMISPHERE.
UtmZone SheetZone(const Sheet& sheet, Hemisphere hemisphere);

// One line of a tile list file and the sheet it gives.
struct TileListEntry {
  std::string line;  // without its line end
  Sheet sheet;
};

// Every line of the tile list file PATH that holds a token, in order, for
// a plan of CHART_TYPE.  Throws Error naming PATH, the line number and the
// fault when the file cannot be read, a line has another form, names an
// image an earlier line names too (two sheets would share one image), or
// gives a sheet smaller than CheckSheetSize allows.
std::vector<TileListEntry> ReadTileList(const std::string& path,
                                        const ChartType& chart_type);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_TILE_LIST_H_
