#include "examples/sheetimage/sheet_bounds.h"

#include <cmath>

#include "common/tile_list.h"

namespace chartkit::sheetimage {

SheetBounds ParseSheetLine(std::string_view line) {
  Sheet sheet = chartkit::ParseSheetLine(line);
  SheetBounds bounds;
  bounds.name = SheetName(sheet);
  bounds.zone = sheet.zone;
  // The reader takes whole metres only, so these are exact.
  bounds.west = std::llround(sheet.east_min);
  bounds.east = std::llround(sheet.east_max);
  bounds.south = std::llround(sheet.north_min);
  bounds.north = std::llround(sheet.north_max);
  return bounds;
}

}  // namespace chartkit::sheetimage
