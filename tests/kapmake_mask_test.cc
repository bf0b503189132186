// Which chart pixels lie inside an outline: the rule that decides where a
// chart resampled from its source shows imagery.
#include <vector>

#include "gtest/gtest.h"
#include "kapmake/chart_mask.h"

namespace chartkit::kapmake {
namespace {

TEST(ChartMask, PixelCentresInsideTheOutline) {
  struct Case {
    const char* what;
    std::vector<double> x;
    std::vector<double> y;
    int width;
    int height;
    std::vector<RowSpan> spans;
  };
  const Case cases[] = {
      // Centres on the outline count as inside, those past it do not.
      {"rectangle",
       {1.5, 4.5, 4.5, 1.5},
       {0.5, 0.5, 2.5, 2.5},
       6,
       4,
       {{1, 5}, {1, 5}, {1, 5}, {0, 0}}},
      {"just short of the centres",
       {1.51, 4.49, 4.49, 1.51},
       {0.51, 0.51, 2.49, 2.49},
       6,
       4,
       {{0, 0}, {2, 4}, {0, 0}, {0, 0}}},
      {"clipped to the chart",
       {-3, 10, 10, -3},
       {-1, -1, 1, 1},
       6,
       3,
       {{0, 6}, {0, 0}, {0, 0}}},
      {"a turned square",
       {3, 6, 3, 0},
       {0, 3, 6, 3},
       6,
       6,
       {{2, 4}, {1, 5}, {0, 6}, {0, 6}, {1, 5}, {2, 4}}},
      {"no outline", {1, 2}, {1, 2}, 3, 2, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InsideSpans(c.x, c.y, c.width, c.height), c.spans);
  }
}

}  // namespace
}  // namespace chartkit::kapmake
