// The sheet's own outline in its chart: the coverage that the chart claims
// in its PLY/ records.
#ifndef CHARTKIT_KAPMAKE_SHEET_OUTLINE_H_
#define CHARTKIT_KAPMAKE_SHEET_OUTLINE_H_

#include <vector>

#include "common/tile_list.h"
#include "kapmake/chart_grid.h"

namespace chartkit::kapmake {

// Degrees on WGS 84.
struct LatLon {
  double lat = 0;
  double lon = 0;
};

// How far, in chart pixels, the straight lines between outline points may
// stray from the sheet's true edge.  Half a pixel is the most a plotter's
// coverage should be off; the rest is left for the rounding of the
// header's positions.
inline constexpr double kOutlineTolerance = 0.2;

// The outline of SHEET as the chart GRID shows it, clockwise from the
// north-west corner: the four UTM corners and, where the curved edge
// between two of them strays from a straight line by more than
// kOutlineTolerance pixels, points along it.  Every point lies within the
// chart's pixels: a corner that the rounding of the header's REF/
// positions leaves a hair outside is moved onto the chart's edge.  Throws
// Error when PROJ cannot convert a point.
std::vector<LatLon> SheetOutline(const Sheet& sheet, Hemisphere hemisphere,
                                 const MercatorGrid& grid);

// The outline a chart claims: SheetOutline of SHEET grown by half its
// margin (see common/sheet_margin.h), so that neighbouring charts' outlines
// overlap by a margin and each still lies within its chart's imagery.
std::vector<LatLon> ChartOutline(const Sheet& sheet, Hemisphere hemisphere,
                                 const MercatorGrid& grid);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_SHEET_OUTLINE_H_
