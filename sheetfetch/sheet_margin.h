// The margin a sheet image carries beyond its sheet, fetched with it from
// the source (common/sheet_margin.h).  Where the source holds no data for
// some of the margin (a sheet at the edge of the imagery), the image is
// written without it: the chart maker then continues the sheet's edge
// pixels rather than show the empty part.  A hole inside the sheet itself
// does not count: it is painted in the fill colour, margin or not.
#ifndef CHARTKIT_SHEETFETCH_SHEET_MARGIN_H_
#define CHARTKIT_SHEETFETCH_SHEET_MARGIN_H_

#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// Whether the source holds data for every pixel of the margin of WARPED
// (from WarpSheet for TARGET): the ring of TARGET.margin pixels around the
// sheet.  The sheet's own pixels are not looked at.
bool MarginCovered(void* warped, const SheetTarget& target);

// TARGET without a margin.
SheetTarget WithoutMargin(const SheetTarget& target);

// The sheet's part of WARPED, without the margin, as a dataset of its own
// (in memory, georeferenced).  Throws Error with GDAL's reason when it
// cannot be made.
Dataset SheetPart(void* warped, const SheetTarget& target);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SHEET_MARGIN_H_
