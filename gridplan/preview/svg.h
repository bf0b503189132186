// The layout preview as an SVG picture: north up, one rectangle per sheet
// with its name as a label sized to fit and as a tooltip (name and bounds),
// the sheets wholly outside the region shaded apart, the region's own
// bounds outlined, easting and northing ticks, a title naming the UTM zone,
// the sheet count and a scale bar in metres.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_SVG_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_SVG_H_

#include <string>

#include "gridplan/preview/preview_input.h"

namespace chartkit::gridplan::preview {

// Grid lines closer than this many pixels are thinned out to every n-th.
inline constexpr double kMinGridLineSpacing = 2;

// The whole SVG document.  Past kMaxSheetRectangles sheets it draws grid
// lines instead of rectangles, so it stays small (about 2 MB at most) and
// is built in memory.
std::string SvgPreview(const PreviewInput& input);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_SVG_H_
