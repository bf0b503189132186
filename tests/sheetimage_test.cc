// The demo's sheet image generator: reading a tile list line, where the
// grid lines land, and the JPEG file as GDAL reads it back.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/error.h"
#include "examples/sheetimage/jpeg_file.h"
#include "examples/sheetimage/picture.h"
#include "examples/sheetimage/sheet_bounds.h"
#include "tests/gdal_environment.h"
#include "tests/test_support.h"

namespace chartkit::sheetimage {
namespace {

// GDAL set up once, as main() sets it up for sheetimage.
const ::testing::Environment* const kGdalSetUp =
    ::testing::AddGlobalTestEnvironment(new test::GdalEnvironment);

TEST(SheetLineTest, ReadsNameZoneAndExclusiveBounds) {
  SheetBounds sheet =
      ParseSheetLine("usq573046640.jpg = 17 573000 4664499 573749 4664000\n");
  EXPECT_EQ(sheet.name, "usq573046640");
  EXPECT_EQ(sheet.zone, 17);
  EXPECT_EQ(sheet.west, 573000);
  EXPECT_EQ(sheet.east, 573750);
  EXPECT_EQ(sheet.south, 4664000);
  EXPECT_EQ(sheet.north, 4664500);
}

// The line is read by the chart maker's reader, whose own tests cover its
// rules; its errors come through.
TEST(SheetLineTest, PassesOnTheReadersErrors) {
  const char* const kLine =
      "usq573046640.jpg = 17 573000 4664499 572999 4664000";
  try {
    ParseSheetLine(kLine);
    ADD_FAILURE() << "accepted: " << kLine;
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(kLine), std::string::npos) << e.what();
  }
}

TEST(GridTest, SpacingKeepsLinesApartAndLabelsRoomy) {
  struct Case {
    double pixel_size;  // metres
    int64_t spacing;
    int64_t label_spacing;
  };
  // The six chart types' pixel sizes: 0.25 (us), 1 (ps), 4 (ub, ts),
  // 8 (pb) and 64 (tb) metres.
  const Case kCases[] = {
      {0.25, 100, 100}, {1, 100, 200},      {4, 1000, 1000},
      {8, 1000, 2000},  {64, 10000, 10000},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GridSpacing(c.pixel_size), c.spacing) << c.pixel_size;
    EXPECT_EQ(LabelSpacing(c.spacing, c.pixel_size), c.label_spacing)
        << c.pixel_size;
  }
}

bool IsGrid(const Picture& picture, int64_t x, int64_t y) {
  const uint8_t* p = &picture.rgb[PixelOffset(picture, x, y)];
  return p[0] == 25 && p[1] == 40 && p[2] == 110;
}

bool IsLight(const Picture& picture, int64_t x, int64_t y) {
  const uint8_t* p = &picture.rgb[PixelOffset(picture, x, y)];
  return p[0] > 150 && p[1] > 150 && p[2] > 150;
}

// Every 100 m line of the example's first sheet (4 pixels a metre) lies
// across the pixel edge of its metre, two pixels wide; halfway between
// lines the picture is light.
TEST(DrawSheetTest, GridLinesLandOnTheirMetres) {
  SheetBounds sheet =
      ParseSheetLine("usq573046640.jpg = 17 573000 4664499 573749 4664000");
  Picture picture = DrawSheet(sheet, 3000, 2000);
  ASSERT_EQ(picture.rgb.size(), 3000u * 2000 * 3);
  // Rows and columns that cross no label and not the name.
  const int64_t kFreeRows[] = {300, 1500, 1900};
  const int64_t kFreeColumns[] = {300, 1000, 2900};
  for (int64_t easting = 573100; easting < 573750; easting += 100) {
    int64_t column = (easting - 573000) * 4;
    for (int64_t y : kFreeRows) {
      EXPECT_TRUE(IsGrid(picture, column - 1, y)) << easting << " " << y;
      EXPECT_TRUE(IsGrid(picture, column, y)) << easting << " " << y;
      EXPECT_TRUE(IsLight(picture, column + 1, y)) << easting << " " << y;
      EXPECT_TRUE(IsLight(picture, column - 2, y)) << easting << " " << y;
      EXPECT_TRUE(IsLight(picture, column - 200, y)) << easting << " " << y;
    }
  }
  for (int64_t northing = 4664100; northing < 4664500; northing += 100) {
    int64_t row = (4664500 - northing) * 4;
    for (int64_t x : kFreeColumns) {
      EXPECT_TRUE(IsGrid(picture, x, row - 1)) << northing << " " << x;
      EXPECT_TRUE(IsGrid(picture, x, row)) << northing << " " << x;
      EXPECT_TRUE(IsLight(picture, x, row + 1)) << northing << " " << x;
      EXPECT_TRUE(IsLight(picture, x, row - 200)) << northing << " " << x;
    }
  }
  // The west and south edges are grid lines; the north and east edges
  // belong to the next sheets.
  EXPECT_TRUE(IsGrid(picture, 0, 1500));
  EXPECT_TRUE(IsGrid(picture, 1000, 1999));
  EXPECT_TRUE(IsLight(picture, 2999, 1500));
  EXPECT_TRUE(IsLight(picture, 1000, 0));
  // The name is written across the middle.
  int name_pixels = 0;
  for (int64_t x = 0; x < 3000; ++x) {
    if (!IsLight(picture, x, 1000) && !IsGrid(picture, x, 1000)) {
      ++name_pixels;
    }
  }
  EXPECT_GT(name_pixels, 100);
}

// On a big sheet (64 m a pixel) the lines fall between pixel edges: each
// is drawn at the nearest edge.
TEST(DrawSheetTest, BigSheetRoundsLinesToTheNearestEdge) {
  SheetBounds sheet =
      ParseSheetLine("tbq1921280.jpg = 17 192000 255999 383999 128000");
  Picture picture = DrawSheet(sheet, 3000, 2000);
  // 200000 m lies 8000 m = 125 pixels east of the west edge, 210000 m
  // 281.25 pixels; 250000 m lies 5999 / 64 = 93.7 pixels below the top.
  // Row 1510 and column 2010 are between lines (160000 m is row 1500,
  // 320000 m column 2000).
  EXPECT_TRUE(IsGrid(picture, 124, 1510));
  EXPECT_TRUE(IsGrid(picture, 125, 1510));
  EXPECT_TRUE(IsLight(picture, 126, 1510));
  EXPECT_TRUE(IsGrid(picture, 280, 1510));
  EXPECT_TRUE(IsGrid(picture, 281, 1510));
  EXPECT_TRUE(IsLight(picture, 282, 1510));
  EXPECT_TRUE(IsGrid(picture, 2010, 93));
  EXPECT_TRUE(IsGrid(picture, 2010, 94));
  EXPECT_TRUE(IsLight(picture, 2010, 95));
  EXPECT_TRUE(IsLight(picture, 2010, 200));
}

TEST(JpegFileTest, GdalReadsTheWrittenPicture) {
  test::TempFolder folder;
  SheetBounds sheet =
      ParseSheetLine("psq5730466.jpg = 17 573000 4667999 575999 4666000");
  Picture picture = DrawSheet(sheet, 300, 200);
  std::string path = folder / "psq5730466.jpg";
  WriteJpeg(picture, path, 90);
  EXPECT_EQ(test::FolderEntries(folder.path()),
            std::set<std::string>{"psq5730466.jpg"});

  GDALDataset* dataset =
      static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "JPEG");
  EXPECT_EQ(dataset->GetRasterXSize(), 300);
  EXPECT_EQ(dataset->GetRasterYSize(), 200);
  ASSERT_EQ(dataset->GetRasterCount(), 3);
  // A light pixel reads back close to what was drawn.
  uint8_t red = 0;
  ASSERT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Read, 150, 50, 1, 1, &red, 1,
                                                1, GDT_Byte, 0, 0, nullptr),
            CE_None);
  EXPECT_NEAR(red, picture.rgb[PixelOffset(picture, 150, 50)], 24);
  GDALClose(dataset);
}

TEST(JpegFileTest, FailureNamesThePathAndLeavesNothing) {
  test::TempFolder folder;
  Picture picture;
  picture.width = 4;
  picture.height = 4;
  picture.rgb.assign(4 * 4 * 3, 200);
  std::string path = folder / "missing/sheet.jpg";
  try {
    WriteJpeg(picture, path, 90);
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(test::FolderEntries(folder.path()).empty());
}

}  // namespace
}  // namespace chartkit::sheetimage
