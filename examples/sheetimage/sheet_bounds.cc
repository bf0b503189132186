#include "examples/sheetimage/sheet_bounds.h"

#include <cmath>

#include "kapmake/sheet.h"

namespace chartkit::sheetimage {

SheetBounds ParseSheetLine(std::string_view line) {
  kapmake::Sheet sheet = kapmake::ParseSheetLine(line);
  SheetBounds bounds;
  bounds.name = sheet.image_name;
  size_t dot = bounds.name.rfind('.');
  if (dot != std::string::npos && dot > 0) bounds.name.resize(dot);
  bounds.zone = sheet.zone;
  // The reader takes whole metres only, so these are exact.
  bounds.west = std::llround(sheet.east_min);
  bounds.east = std::llround(sheet.east_max);
  bounds.south = std::llround(sheet.north_min);
  bounds.north = std::llround(sheet.north_max);
  return bounds;
}

}  // namespace chartkit::sheetimage
