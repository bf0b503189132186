// The latitude/longitude rectangle that holds a whole UTM sheet, written as
// the corner position file the header filler reads (common/corner_file.h).
#ifndef CHARTKIT_KAPMAKE_CORNERS_H_
#define CHARTKIT_KAPMAKE_CORNERS_H_

#include <string>

#include "common/corner_file.h"
#include "common/tile_list.h"

namespace chartkit::kapmake {

// The smallest latitude/longitude rectangle that holds SHEET.  The edges
// of a UTM rectangle are curves in latitude and longitude, so each edge is
// followed in many short steps, not just its ends.  Throws Error naming the
// sheet when it reaches across the 180th meridian.
LatLonBox SheetLatLonBox(const Sheet& sheet, Hemisphere hemisphere);

// Writes CornerFileText(SheetLatLonBox(SHEET grown by its margin,
// HEMISPHERE)) to PATH through a temporary file: the chart's rectangle
// holds the margin of imagery beyond the sheet (see common/sheet_margin.h).
// Throws Error naming PATH when it cannot be written.
void WriteCornerFile(const std::string& path, const Sheet& sheet,
                     Hemisphere hemisphere);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CORNERS_H_
