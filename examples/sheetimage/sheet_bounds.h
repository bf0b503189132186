// A sheet's name and UTM rectangle in whole metres, as the picture is
// drawn from them.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace chartkit::sheetimage {

struct SheetBounds {
  std::string name;  // the image name without its extension
  int zone = 0;
  // The sheet covers easting [west, east) and northing [south, north).
  int64_t west = 0;
  int64_t south = 0;
  int64_t east = 0;
  int64_t north = 0;
};

// The sheet of a tile list line, read by the one reader of the format
// (common/tile_list.h); throws Error as that does.
SheetBounds ParseSheetLine(std::string_view line);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_SHEET_BOUNDS_H_
