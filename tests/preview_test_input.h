// A preview's input built the way a planner run builds it, for the preview
// tests: the region as given, its zone letter, and the grid snapped for the
// chart type.
#ifndef CHARTKIT_TESTS_PREVIEW_TEST_INPUT_H_
#define CHARTKIT_TESTS_PREVIEW_TEST_INPUT_H_

#include <string>

#include "gridplan/preview/preview_input.h"

namespace chartkit::test {

// The preview of a CHART_TYPE plan over the region NUMBER with the corners
// LEFT, BOTTOM, RIGHT and TOP, in the region file's order; the zone is the
// northern one that NUMBER names, if any.
gridplan::preview::PreviewInput MakePreviewInput(const std::string& chart_type,
                                                 const std::string& number,
                                                 double left, double bottom,
                                                 double right, double top);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_PREVIEW_TEST_INPUT_H_
