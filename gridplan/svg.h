// The layout preview as an SVG picture: north up, one rectangle per sheet
// labelled with its name where the label fits, the sheets wholly outside
// the region shaded apart, the region's own bounds outlined, a title and a
// scale bar in metres.
#ifndef CHARTKIT_GRIDPLAN_SVG_H_
#define CHARTKIT_GRIDPLAN_SVG_H_

#include <cstdint>
#include <string>

#include "gridplan/plan.h"

namespace chartkit::gridplan {

// Up to this many sheets each gets its own rectangle and label; past it the
// picture shows the grid as lines over two shaded areas, so that its size
// no longer grows with the number of sheets.
inline constexpr int64_t kMaxSheetRectangles = 5000;

// Grid lines closer than this many pixels are thinned out to every n-th.
inline constexpr double kMinGridLineSpacing = 2;

// The whole SVG document.  It stays small (about 1.5 MB at most), so it is
// built in memory.
std::string SvgPreview(const Plan& plan);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_SVG_H_
