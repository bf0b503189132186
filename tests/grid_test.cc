#include "gridplan/grid.h"

#include <limits>
#include <string>

#include "common/error.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

constexpr SheetSize kUs = {750, 500};
constexpr SheetSize kTb = {192000, 128000};

TEST(SnapGridTest, Table) {
  // Region: number, Left, Bottom, Right, Top.  Grid: w, h, x0, x1, y0, y1.
  const struct {
    Region region;
    SheetSize size;
    Grid grid;
  } cases[] = {
      {{"17", 100, 400, 700, 100}, kUs, {750, 500, 0, 750, 0, 500}},
      // An exact multiple still gets one more column or row past it.
      {{"17", 0, 0, 0, 0}, kUs, {750, 500, 0, 750, 0, 500}},
      {{"17", 750, 1000, 1500, 500}, kUs, {750, 500, 750, 2250, 500, 1500}},
      // Truncation toward zero, not downward.
      {{"17", -100, -100, -100, -100}, kUs, {750, 500, 0, 0, 0, 0}},
      {{"17", -800, -600, -800, -600}, kUs, {750, 500, -750, 0, -500, 0}},
      {{"17", -1600, -1100, -1600, -1100},
       kUs,
       {750, 500, -1500, -750, -1000, -500}},
      // Top above Bottom: y0 > y1, no rows.
      {{"17", 0, -600, 0, 600}, kUs, {750, 500, 0, 750, 500, 0}},
      // Long double keeps Right / w + 1 just below 2; double would round it
      // to 2 and snap one column too far.
      {{"17", 0, 499.99999999999994, 749.9999999999999, 0},
       kUs,
       {750, 500, 0, 750, 0, 500}},
      {{"17", 0, 0, 1499.9999999999998, 0}, kUs, {750, 500, 0, 1500, 0, 500}},
      {{"17", 0, 499999, 1499999, 0}, kUs, {750, 500, 0, 1500000, 0, 500000}},
      {{"17", 200000, 130000, 200000, 130000},
       kTb,
       {192000, 128000, 192000, 384000, 128000, 256000}},
      // The largest bounds whose last sheet still ends within 32 bits.
      {{"17", 0, 2147483000.0 - 1, 2147482500.0 - 1, 0},
       kUs,
       {750, 500, 0, 2147482500, 0, 2147483000}},
  };
  for (const auto& c : cases) {
    Grid grid = SnapGrid(c.region, c.size, "region.txt");
    SCOPED_TRACE(testing::Message()
                 << "Left " << c.region.left << " Bottom " << c.region.bottom
                 << " Right " << c.region.right << " Top " << c.region.top);
    EXPECT_EQ(grid.w, c.grid.w);
    EXPECT_EQ(grid.h, c.grid.h);
    EXPECT_EQ(grid.x0, c.grid.x0);
    EXPECT_EQ(grid.x1, c.grid.x1);
    EXPECT_EQ(grid.y0, c.grid.y0);
    EXPECT_EQ(grid.y1, c.grid.y1);
  }
}

TEST(SnapGridTest, RangeErrorsNameTheBound) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Left, Bottom, Right, Top, message.
  const struct {
    double left, bottom, right, top;
    const char* message;
  } cases[] = {
      {inf, 0, 0, 0, "Left bound inf is not a finite number"},
      {0, -inf, 0, 0, "Bottom bound -inf is not a finite number"},
      {0, 0, nan, 0, "Right bound nan is not a finite number"},
      {0, 0, 0, nan, "Top bound nan is not a finite number"},
      // The snapped bound leaves the 32-bit range.
      {3e9, 0, 0, 0,
       "Left bound 3000000000 snaps outside the 32-bit integer range"},
      {-2147484000.0, 0, 0, 0,
       "Left bound -2147484000 snaps outside the 32-bit integer range"},
      {0, 0, 0, 1e300,
       "Top bound 1.0000000000000001e+300 snaps outside the 32-bit integer "
       "range"},
      {0, 0, 2147483250.0, 0,
       "Right bound 2147483250 snaps outside the 32-bit integer range"},
      // The snapped bound fits but the last sheet's end does not.
      {0, 0, 2147483000.0, 0,
       "Right bound 2147483000 puts the last sheet's end outside the 32-bit "
       "integer range"},
      {0, 2147483000.0, 0, 0,
       "Bottom bound 2147483000 puts the last sheet's end outside the 32-bit "
       "integer range"},
  };
  for (const auto& c : cases) {
    try {
      SnapGrid({"17", c.left, c.bottom, c.right, c.top}, kUs, "region.txt");
      ADD_FAILURE() << "no error, expected: " << c.message;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("region.txt: ") +
                                               c.message);
    }
  }
}

TEST(GridCountTest, Table) {
  const struct {
    Grid grid;
    int64_t columns;
    int64_t rows;
  } cases[] = {
      {{750, 500, 0, 750, 0, 500}, 2, 2},
      {{750, 500, 0, 0, 0, 0}, 1, 1},
      {{750, 500, -1500, 750, 500, 0}, 4, 0},
      {{750, 500, 0, 1500000, 0, 500000}, 2001, 1001},
      // Spans wider than an int32 difference can hold.
      {{750, 500, -2147483250, 2147482500, -2147483000, 2147483000},
       5726622,
       8589933},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnCount(c.grid), c.columns);
    EXPECT_EQ(RowCount(c.grid), c.rows);
    EXPECT_EQ(SheetCount(c.grid), c.columns * c.rows);
  }
}

}  // namespace
}  // namespace chartkit::gridplan
