// The geometry of the layout preview: which sheets lie wholly outside the
// region, and where the grid lands on the SVG picture.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_LAYOUT_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_LAYOUT_H_

#include <cstdint>

#include "gridplan/grid.h"

namespace chartkit::gridplan::preview {

// An axis-aligned rectangle in the units of the region file (metres of
// easting and northing), min <= max on both axes.
struct Box {
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
};

// The region's own rectangle: Left and Right, and the two northings (Top
// and Bottom), as read, whichever of each pair is the larger.
Box RegionBox(const Region& region);

// The rectangle the sheet with lower corner (X, Y) covers: X to X + w and
// Y to Y + h.
inline Box SheetBox(const Grid& grid, int64_t x, int64_t y) {
  return {static_cast<double>(x), static_cast<double>(x + grid.w),
          static_cast<double>(y), static_cast<double>(y + grid.h)};
}

// The rectangle all the sheets of GRID cover together; GRID must have
// sheets.
inline Box GridBox(const Grid& grid) {
  return {static_cast<double>(grid.x0),
          static_cast<double>(int64_t{grid.x1} + grid.w),
          static_cast<double>(grid.y0),
          static_cast<double>(int64_t{grid.y1} + grid.h)};
}

// Whether SHEET lies wholly outside REGION: no point inside the sheet (its
// edges excluded) lies in the region's rectangle (its edges included).  A
// sheet that only touches the region along an edge or at a corner is
// outside.  For a region of positive width and height this is "the two
// interiors do not overlap"; a region squeezed to a line or a point still
// marks the sheets it runs through as inside.
bool SheetOutside(const Box& region, const Box& sheet);

// The sheets that are not outside form a block of whole columns and rows:
// columns [first_column, last_column] and rows [first_row, last_row],
// counted from 0 in walk order.  Empty (first > last) when every sheet is
// outside.
struct InsideBlock {
  int64_t first_column = 0;
  int64_t last_column = -1;
  int64_t first_row = 0;
  int64_t last_row = -1;
  bool empty() const {
    return first_column > last_column || first_row > last_row;
  }
};
InsideBlock InsideSheets(const Grid& grid, const Box& region);

// The number of sheets of GRID that lie wholly outside REGION.
int64_t OutsideSheetCount(const Grid& grid, const Box& region);

// Up to this many sheets each gets its own rectangle, label and tooltip;
// past it the picture shows the grid as lines over two shaded areas, so
// that its size no longer grows with the number of sheets.
inline constexpr int64_t kMaxSheetRectangles = 5000;

// Where the map lands on the picture: north up, one scale on both axes.
struct Canvas {
  Box extent;             // what the map shows, in metres
  double scale = 1;       // pixels per metre
  double map_left = 0;    // pixel column of extent.min_x
  double map_top = 0;     // pixel row of extent.max_y
  double map_width = 0;   // pixels
  double map_height = 0;  // pixels
  int width = 0;          // the whole picture, pixels
  int height = 0;

  double PixelX(double x) const {
    return map_left + (x - extent.min_x) * scale;
  }
  double PixelY(double y) const { return map_top + (extent.max_y - y) * scale; }
};

// Picture layout: a band above the map for the title and the sheet count,
// a band at the left for the northing ticks, a band below for the easting
// ticks, the scale bar and the legend, and a margin at the right.
inline constexpr double kMargin = 20;
inline constexpr double kTitleBand = 60;
inline constexpr double kTickBand = 78;
inline constexpr double kFootBand = 90;
inline constexpr double kMinPictureWidth = 560;

// A small map fits a box of this many pixels...
inline constexpr double kMaxMapWidth = 960;
inline constexpr double kMaxMapHeight = 720;
// ...but a grid drawn sheet by sheet grows until each sheet is at least this
// wide, so that its label stays readable when zoomed into, up to this many
// pixels on either side of the map.
inline constexpr double kMinSheetPixels = 64;
inline constexpr double kMaxGrownMapSide = 12000;

// Lays out the picture of GRID's sheets and REGION's rectangle.  An extent
// with no width or height (a region squeezed to a line and no sheets) is
// widened so the map stays drawable.
Canvas LayOutCanvas(const Grid& grid, const Box& region);

// The spacing of the ticks along one edge of the map: 1, 2 or 5 times a
// power of ten, the smallest that is at least MIN_METRES (which must be
// positive).
double TickStep(double min_metres);

// The scale bar's length in metres: 1, 2 or 5 times a power of ten, the
// longest that stays within MAX_METRES (which must be positive).
double ScaleBarMetres(double max_metres);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_LAYOUT_H_
