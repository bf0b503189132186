// The preview's geometry: the rule for sheets wholly outside the region, the
// block of sheets that meet it, the picture layout and the scale bar.
#include "gridplan/preview_layout.h"

#include <cmath>
#include <string>

#include "gtest/gtest.h"

namespace chartkit::gridplan {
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

TEST(PreviewLayoutTest, CanvasIsNorthUpAndFitsTheMapBox) {
  // 1500 by 1000 metres of sheets: the width limits the scale.
  Region region = MakeRegion(100, 400, 700, 100);
  Grid grid = SnapGrid(region, {750, 500}, "region");
  Canvas canvas = LayOutCanvas(grid, RegionBox(region));
  EXPECT_DOUBLE_EQ(canvas.scale, kMaxMapWidth / 1500);
  EXPECT_EQ(canvas.width, 1000);
  EXPECT_EQ(canvas.height, 44 + 640 + 64);
  EXPECT_DOUBLE_EQ(canvas.PixelX(0), kMargin);
  EXPECT_DOUBLE_EQ(canvas.PixelX(1500), kMargin + kMaxMapWidth);
  EXPECT_DOUBLE_EQ(canvas.PixelY(1000), kTitleBand);
  EXPECT_DOUBLE_EQ(canvas.PixelY(0), kTitleBand + 640);

  // A tall region: the height limits the scale, the picture keeps its
  // minimum width and the map is centred.
  Region tall = MakeRegion(0, 7000, 700, 0);
  Canvas narrow =
      LayOutCanvas(SnapGrid(tall, {750, 500}, "region"), RegionBox(tall));
  EXPECT_DOUBLE_EQ(narrow.scale, kMaxMapHeight / 8000);  // y 0 to 8000
  EXPECT_EQ(narrow.width, static_cast<int>(kMinPictureWidth));
  EXPECT_DOUBLE_EQ(narrow.PixelX(0) + narrow.PixelX(1500), narrow.width);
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

}  // namespace
}  // namespace chartkit::gridplan
