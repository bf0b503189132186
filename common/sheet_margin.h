// The margin of imagery a chart carries beyond its sheet on every side, so
// that neighbouring charts overlap with real content at their seams: the
// image fetcher fetches it with the sheet, the chart maker's rectangle
// holds it and the chart's outline (PLY/) reaches half of it past the
// sheet.
#ifndef CHARTKIT_COMMON_SHEET_MARGIN_H_
#define CHARTKIT_COMMON_SHEET_MARGIN_H_

#include "common/chart_type.h"
#include "common/tile_list.h"

namespace chartkit {

// The margin, in pixels of the sheet image.  A chart plotter rounds its
// clip edge by about a pixel; the outline, half the margin out, stays
// several pixels inside real imagery either way.
inline constexpr int kSheetMarginPixels = 8;

// The margin of a sheet of TYPE in metres: kSheetMarginPixels of its
// pixels.
double SheetMarginMetres(const ChartType& type);

// The margin of SHEET in metres, by the chart type its image name starts
// with; 0 when the name starts with no chart type code.
double SheetMarginMetres(const Sheet& sheet);

// SHEET with each bound moved out by METRES.
Sheet GrownSheet(const Sheet& sheet, double metres);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SHEET_MARGIN_H_
