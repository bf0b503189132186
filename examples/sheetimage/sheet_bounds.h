// A sheet as a tile list line gives it: "NAME.jpg = ZONE xs ye xe ys", the
// low easting, high northing, high easting and low northing in whole
// metres, both highs inclusive.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace chartkit::sheetimage {

struct SheetBounds {
  std::string name;  // without ".jpg"
  int zone = 0;
  // The sheet covers easting [west, east) and northing [south, north).
  int64_t west = 0;
  int64_t south = 0;
  int64_t east = 0;
  int64_t north = 0;
};

// Reads LINE; throws Error quoting the line when it is not one sheet's
// tile list line with a zone from 1 to 60 and a sheet at least 1 m across.
SheetBounds ParseSheetLine(std::string_view line);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_
