// The preview's geometry: the rule for sheets wholly outside the region, the
// block of sheets that meet it and their count, the picture layout, the
// scale bar and the ticks.
#include <algorithm>
#include <cmath>
#include <string>

#include "gridplan/preview/layout.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan::preview {
namespace {

Region MakeRegion(double left, double bottom, double right, double top) {
  Region region;
  region.number = "17";
  region.left = left;
  region.bottom = bottom;
  region.right = right;
  region.top = top;
  return region;
}

TEST(PreviewLayoutTest, RegionBoxOrdersEachPair) {
  Box box = RegionBox(MakeRegion(700, -600, 100, 600));
  EXPECT_EQ(box.min_x, 100);
  EXPECT_EQ(box.max_x, 700);
  EXPECT_EQ(box.min_y, -600);
  EXPECT_EQ(box.max_y, 600);
}

TEST(PreviewLayoutTest, SheetOutside) {
  // Sheets of 750 by 500; the region is x 100 to 1600, y 100 to 900.
  const Box kRegion = {100, 1600, 100, 900};
  struct Case {
    const char* what;
    Box region;
    Box sheet;
    bool outside;
  };
  const Case kCases[] = {
      {"overlaps", kRegion, {0, 750, 0, 500}, false},
      {"holds the whole region", kRegion, {0, 3000, 0, 3000}, false},
      {"lies inside", {0, 3000, 0, 3000}, {750, 1500, 500, 1000}, false},
      {"starts at Right", kRegion, {1600, 2350, 0, 500}, true},
      {"ends at Left", kRegion, {-650, 100, 0, 500}, true},
      {"starts at the upper northing", kRegion, {0, 750, 900, 1400}, true},
      {"past both", kRegion, {2250, 3000, 1000, 1500}, true},
      {"touches at a corner", kRegion, {1600, 2350, 900, 1400}, true},
      {"overlaps in x only", kRegion, {0, 750, 1000, 1500}, true},
      {"starts a hair before Right",
       {100, 1599.999, 100, 900},
       {1599, 2349, 0, 500},
       false},
      // A region squeezed to a line marks the sheets it runs through.
      {"line through the sheet", {300, 300, 100, 900}, {0, 750, 0, 500}, false},
      {"line along the sheet's edge",
       {750, 750, 100, 900},
       {0, 750, 0, 500},
       true},
      {"point inside the sheet", {300, 300, 200, 200}, {0, 750, 0, 500}, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SheetOutside(c.region, c.sheet), c.outside) << c.what;
  }
}

// The block must hold exactly the sheets SheetOutside calls inside.
TEST(PreviewLayoutTest, InsideBlockMatchesTheRuleSheetBySheet) {
  struct Case {
    Region region;
    SheetSize size;
  };
  const Case kCases[] = {
      {MakeRegion(100, 400, 700, 100), {750, 500}},
      {MakeRegion(573112, 4666087, 575394, 4664126), {750, 500}},
      {MakeRegion(0, 1000, 1500, 0), {750, 500}},  // bounds on sheet edges
      {MakeRegion(-100, -100, 3000, 2500), {750, 500}},
      {MakeRegion(300, 700, 300, 700), {750, 500}},  // a point
      {MakeRegion(0, 0, 0, 0), {750, 500}},          // a point on a corner
      {MakeRegion(-5000, -5000, -4000, -4000), {750, 500}},
  };
  for (const Case& c : kCases) {
    Grid grid = SnapGrid(c.region, c.size, "region");
    Box region = RegionBox(c.region);
    InsideBlock block = InsideSheets(grid, region);
    int64_t column = 0;
    for (int64_t x = grid.x0; x <= grid.x1; x += grid.w, ++column) {
      int64_t row = 0;
      for (int64_t y = grid.y0; y <= grid.y1; y += grid.h, ++row) {
        bool in_block = column >= block.first_column &&
                        column <= block.last_column && row >= block.first_row &&
                        row <= block.last_row;
        EXPECT_EQ(in_block, !SheetOutside(region, SheetBox(grid, x, y)))
            << "region " << c.region.left << " " << c.region.right << ", sheet "
            << x << " " << y;
      }
    }
  }
}

// The same counts as SheetOutside applied sheet by sheet.
TEST(PreviewLayoutTest, OutsideSheetCountMatchesTheRule) {
  const Region kRegions[] = {
      MakeRegion(573112, 4666087, 575394, 4664126),
      MakeRegion(0, 1000, 1500, 0),
      MakeRegion(300, 700, 300, 700),
      MakeRegion(-5000, -5000, -4000, -4000),
      MakeRegion(100, -600, 700, 600),  // no sheets
  };
  for (const Region& r : kRegions) {
    Grid grid = SnapGrid(r, {750, 500}, "region");
    Box region = RegionBox(r);
    int64_t outside = 0;
    for (int64_t x = grid.x0; x <= grid.x1; x += grid.w) {
      for (int64_t y = grid.y0; y <= grid.y1; y += grid.h) {
        outside += SheetOutside(region, SheetBox(grid, x, y));
      }
    }
    EXPECT_EQ(OutsideSheetCount(grid, region), outside) << r.left;
  }
}

TEST(PreviewLayoutTest, CanvasHoldsTheMapNorthUpAndGrowsWithTheGrid) {
  enum Size { kFits, kReadable, kCapped };
  struct Case {
    const char* what;
    Region region;
    Size size;
  };
  const Case kCases[] = {
      // 2 by 2 sheets of 750 by 500 metres: they fit the map box large.
      {"4 sheets", MakeRegion(100, 400, 700, 100), kFits},
      // Tall and narrow: the picture keeps its minimum width.
      {"tall", MakeRegion(0, 7000, 700, 0), kFits},
      // 50 columns by 40 rows would be 19 pixels a sheet in the map box.
      {"2000 sheets", MakeRegion(0, 19000, 36000, 0), kReadable},
      // 5000 columns in one row: readable sheets would need 240,000
      // pixels, so the map stops growing at its largest side.
      {"5000 in a row", MakeRegion(0, -100, 3748875, 100), kCapped},
      // Past 5000 sheets the grid is drawn as lines and does not grow.
      {"5001 sheets", MakeRegion(0, 832500, 750, 0), kFits},
      {"2,003,001 sheets", MakeRegion(0, 499999, 1499999, 0), kFits},
  };
  for (const Case& c : kCases) {
    Grid grid = SnapGrid(c.region, {750, 500}, "region");
    Box region = RegionBox(c.region);
    Canvas canvas = LayOutCanvas(grid, region);
    Box all = GridBox(grid);

    // North up, one scale on both axes.
    EXPECT_NEAR(canvas.PixelX(all.max_x) - canvas.PixelX(all.min_x),
                (all.max_x - all.min_x) * canvas.scale, 1e-9)
        << c.what;
    EXPECT_NEAR(canvas.PixelY(all.min_y) - canvas.PixelY(all.max_y),
                (all.max_y - all.min_y) * canvas.scale, 1e-9)
        << c.what;
    // The sheets and the region lie on the map, and the map leaves the
    // bands for the title, the ticks and the foot inside the picture.
    for (const Box& box : {all, region}) {
      EXPECT_GE(canvas.PixelX(box.min_x), kTickBand - 1e-9) << c.what;
      EXPECT_LE(canvas.PixelX(box.max_x), canvas.width - kMargin + 1e-9)
          << c.what;
      EXPECT_GE(canvas.PixelY(box.max_y), kTitleBand - 1e-9) << c.what;
      EXPECT_LE(canvas.PixelY(box.min_y), canvas.height - kFootBand + 1e-9)
          << c.what;
    }
    EXPECT_GE(canvas.width, kMinPictureWidth) << c.what;

    double sheet_pixels = grid.w * canvas.scale;
    double longer_side = std::max(canvas.map_width, canvas.map_height);
    switch (c.size) {
      case kFits:
        EXPECT_LE(canvas.map_width, kMaxMapWidth + 1e-9) << c.what;
        EXPECT_LE(canvas.map_height, kMaxMapHeight + 1e-9) << c.what;
        EXPECT_TRUE(std::fabs(canvas.map_width - kMaxMapWidth) < 1e-9 ||
                    std::fabs(canvas.map_height - kMaxMapHeight) < 1e-9)
            << c.what;
        break;
      case kReadable:
        EXPECT_DOUBLE_EQ(sheet_pixels, kMinSheetPixels) << c.what;
        EXPECT_GT(longer_side, kMaxMapWidth) << c.what;
        break;
      case kCapped:
        EXPECT_LT(sheet_pixels, kMinSheetPixels) << c.what;
        EXPECT_DOUBLE_EQ(longer_side, kMaxGrownMapSide) << c.what;
        break;
    }
  }
}

TEST(PreviewLayoutTest, CanvasOfAnExtentWithoutArea) {
  // No sheets (Top above Bottom) and a region squeezed to a point: the
  // extent is widened, so the scale stays finite.
  Region point = MakeRegion(300, -600, 300, 600);
  Grid grid = SnapGrid(point, {750, 500}, "region");
  ASSERT_EQ(SheetCount(grid), 0);
  Canvas canvas = LayOutCanvas(grid, {300, 300, 600, 600});
  EXPECT_TRUE(std::isfinite(canvas.scale));
  EXPECT_GT(canvas.map_width, 0);
  EXPECT_GT(canvas.map_height, 0);
  EXPECT_LE(canvas.map_width, kMaxMapWidth + 1e-9);
  EXPECT_LE(canvas.map_height, kMaxMapHeight + 1e-9);
}

TEST(PreviewLayoutTest, ScaleBarMetres) {
  struct Case {
    double max;
    double metres;
  };
  const Case kCases[] = {
      {1000, 1000}, {999, 500},     {1999, 1000}, {4999.9, 2000},
      {5000, 5000}, {0.3, 0.2},     {1e6, 1e6},   {7.5e5, 5e5},
      {100, 100},   {0.001, 0.001}, {3, 2},
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(ScaleBarMetres(c.max), c.metres) << c.max;
  }
}

TEST(PreviewLayoutTest, TickStep) {
  struct Case {
    double min;
    double step;
  };
  const Case kCases[] = {
      {1000, 1000},  {999, 1000}, {1001, 2000}, {2000, 2000},   {2001, 5000},
      {5001, 10000}, {0.3, 0.5},  {1e6, 1e6},   {140.625, 200},
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(TickStep(c.min), c.step) << c.min;
  }
}

}  // namespace
}  // namespace chartkit::gridplan::preview
