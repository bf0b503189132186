// The fields that tell charts apart and rank them: the title, the scale
// and the edition kapmake finishes whatever the template wrote, and the
// chart's margin of continued edge pixels.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/sheet_margin.h"
#include "common/tile_list.h"
#include "gtest/gtest.h"
#include "kapmake/chart.h"
#include "kapmake/chart_header.h"
#include "kapmake/corners.h"
#include "kapmake/edge_extend.h"
#include "kapmake/header_finish.h"
#include "tests/kapmake_fixture.h"

namespace chartkit::kapmake {
namespace {

TEST(HeaderFinishTest, TitlesWithoutCharactersThatLabelsOrFieldsTake) {
  const struct {
    const char* place;
    const char* sheet;
    const char* template_title;
    const char* expected;
  } cases[] = {
      {"", "psq5704662", " B&W Photo - not for navigational use",
       "psq5704662 - B+W Photo - not for navigational use"},
      {"Presque_Isle_Bay", "usq573046640", "", "Presque Isle Bay usq573046640"},
      // A comma would end NA= for the plotter; '/' and '=' end a field.
      {"Erie,_PA", "usq1", "Topo/Chart=x", "Erie PA usq1 - Topo Chart x"},
      {"__a\tb__", "s", "  ", "a b s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChartTitle(c.place, c.sheet, c.template_title), c.expected)
        << c.place;
  }
}

TEST(HeaderFinishTest, DatesAndOptions) {
  EXPECT_EQ(ParseIsoDate("2026-12-15"), (Date{2026, 12, 15}));
  EXPECT_EQ(ParseIsoDate("2024-02-29"), (Date{2024, 2, 29}));
  for (const char* bad :
       {"2023-02-29", "2026-13-01", "2026-00-10", "2026-1-15", "15/12/2026",
        "2026-12-15 ", "", "0999-01-01", "2026-04-31"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
  for (const char* scale : {"", "template", "1", "25000", "999999999"}) {
    EXPECT_NO_THROW(CheckFinishOptions({"", scale, "", {}})) << scale;
  }
  for (const char* scale : {"0", "-5", "025000", "1e5", "1000000000", "x"}) {
    EXPECT_THROW(CheckFinishOptions({"", scale, "", {}}), Error) << scale;
  }
  EXPECT_NO_THROW(CheckFinishOptions({"", "", "template", {}}));
  EXPECT_THROW(CheckFinishOptions({"", "", "2026-02-30", {}}), Error);
}

TEST(HeaderFinishTest, FieldsReplacedOrAdded) {
  HeaderFinish finish{"Bay usq1 - Color Photo", "2513", "2026", "12/15/2026"};
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  } cases[] = {
      // RA= goes first in BSB/, so that no title pushes it out of GDAL's
      // reach.
      {"the template's records",
       {"BSB/NA= Color Photo,NU=usq1,RA=3000,2000,DU=254",
        "KNP/SC=15000,GD=WGS84,PR=MERCATOR", "    SK=0.0,TA=90.0",
        "CED/SE=2009,RE=12,ED=10/10/2009", "REF/1,0,0,1,1"},
       {"BSB/RA=3000,2000,NA=Bay usq1 - Color Photo,NU=usq1,DU=254",
        "KNP/SC=2513,GD=WGS84,PR=MERCATOR", "    SK=0.0,TA=90.0",
        "CED/SE=2026,RE=12,ED=12/15/2026", "REF/1,0,0,1,1"}},
      {"a title with commas; SC= and ED= on continuation lines",
       {"BSB/NA=Bay, east,RA=30,20", "KNP/PR=MERCATOR", "    SC=9", "CED/RE=1",
        "    ED=1/1/2000"},
       {"BSB/RA=30,20,NA=Bay usq1 - Color Photo", "KNP/PR=MERCATOR",
        "    SC=2513", "CED/RE=1,SE=2026", "    ED=12/15/2026"}},
      {"no NA=, no SC=, no CED/",
       {"BSB/RA=30,20", "KNP/PR=MERCATOR", "    TA=90", "REF/1,0,0,1,1"},
       {"BSB/RA=30,20,NA=Bay usq1 - Color Photo", "KNP/SC=2513,PR=MERCATOR",
        "    TA=90", "CED/SE=2026,ED=12/15/2026", "REF/1,0,0,1,1"}},
      // From a continuation line: one left without fields is dropped, as a
      // chart plotter refuses a blank header line.
      {"RA= alone on a continuation line",
       {"BSB/NA=x,", "    RA=30,20", "    DU=254", "CED/ED=1"},
       {"BSB/RA=30,20,NA=Bay usq1 - Color Photo", "    DU=254",
        "CED/ED=12/15/2026,SE=2026"}},
      {"RA= between fields of a continuation line",
       {"BSB/NA=x", "    DU=254,RA=30,20,NU=7", "CED/ED=1"},
       {"BSB/RA=30,20,NA=Bay usq1 - Color Photo", "    DU=254,NU=7",
        "CED/ED=12/15/2026,SE=2026"}},
      {"RA= first on a continuation line",
       {"BSB/NA=x", "    RA=30,20,DU=254", "CED/ED=1"},
       {"BSB/RA=30,20,NA=Bay usq1 - Color Photo", "    DU=254",
        "CED/ED=12/15/2026,SE=2026"}},
      // A value broken over two lines stays as it is.
      {"RA= broken over two lines",
       {"BSB/NA=x,RA=30", "    20,DU=254", "CED/ED=1"},
       {"BSB/NA=Bay usq1 - Color Photo,RA=30", "    20,DU=254",
        "CED/ED=12/15/2026,SE=2026"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FinishHeaderLines(c.lines, finish), c.expected) << c.name;
  }
  // Empty fields leave the template's.
  std::vector<std::string> kept = {"BSB/NA=x", "KNP/SC=5", "CED/ED=1/1/2000"};
  EXPECT_EQ(FinishHeaderLines(kept, {"", "", "", ""}), kept);
}

// The header kapmake writes for one sheet of each chart type, through the
// corner positions and the test's own header: the scale follows the
// ground size of the chart's pixels, so a finer chart always has the
// larger scale; the title names the sheet; the edition is the day given.
TEST(HeaderFinishTest, ScaleFollowsThePixelSizeOfEachChartType) {
  struct Made {
    double pixel;  // metres, of the sheet image
    double scale;
  };
  std::vector<Made> made;
  const Date today{2026, 12, 15};
  for (const ChartType& type : ChartTypes()) {
    SCOPED_TRACE(std::string(type.code));
    // A sheet of the type at 573000 E, 4664000 N in zone 17 (42 N).
    std::string name = std::string(type.code) + "q573046640";
    Sheet sheet = {name + ".jpg", 17,
                   573000,        573000.0 + type.sheet_width,
                   4664000,       4664000.0 + type.sheet_height};
    LatLonBox box = SheetLatLonBox(GrownSheet(sheet, SheetMarginMetres(type)),
                                   Hemisphere::kNorth);
    ChartHeader header = ParseChartHeader(
        test::HeaderText(box, type.pixel_width, type.pixel_height), "new.hdr");
    std::vector<std::string> lines =
        BuildHeaderLines(sheet, Hemisphere::kNorth, header, "new.hdr",
                         {"Lake_Erie", "", "", today});
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    bool found = false;
    std::string fields;
    for (const std::string& line : lines) {
      if (line.starts_with("KNP/")) fields = line.substr(4);
    }
    double scale = std::stod(FieldValue(fields, "SC", &found));
    ASSERT_TRUE(found) << text;
    double pixel = static_cast<double>(type.sheet_width) / type.pixel_width;
    // The chart's pixels are the sheet's, a little larger where its
    // rectangle holds the margin and the sheet's turn against the meridian
    // (3.3 % for the "tb" sheet, 265 km from the central meridian): 1:N is
    // the ground under one pixel at DU=254 dots per inch.
    EXPECT_GE(scale, pixel * 254 / 0.0254) << text;
    EXPECT_LE(scale, pixel * 254 / 0.0254 * 1.05) << text;
    EXPECT_NE(text.find("BSB/RA=3000,2000,NA=Lake Erie " + name + " - "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SE=2026"), std::string::npos) << text;
    EXPECT_NE(text.find("ED=12/15/2026"), std::string::npos) << text;
    made.push_back({pixel, scale});
    std::cout << type.code << ": " << pixel << " m a pixel, SC=" << scale
              << "\n";

    // Set by the user: the given scale, or the template's.
    lines = BuildHeaderLines(sheet, Hemisphere::kNorth, header, "new.hdr",
                             {"", "25000", "template", today});
    text.clear();
    for (const std::string& line : lines) text += line + "\n";
    EXPECT_NE(text.find("KNP/SC=25000,"), std::string::npos) << text;
    EXPECT_NE(
        text.find("BSB/RA=3000,2000,NA=" + name + " - Color Photo - not for"),
        std::string::npos)
        << text;
    lines = BuildHeaderLines(sheet, Hemisphere::kNorth, header, "new.hdr",
                             {"", "template", "", today});
    auto knp = std::find_if(
        header.lines.begin(), header.lines.end(),
        [](const std::string& line) { return line.starts_with("KNP/"); });
    ASSERT_NE(knp, header.lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), *knp), lines.end());
  }
  for (const Made& a : made) {
    for (const Made& b : made) {
      if (a.pixel < b.pixel) {
        EXPECT_LT(a.scale, b.scale);
      }
    }
  }
}

TEST(EdgeExtensionTest, CopiesTheNearestEdgePixel) {
  EXPECT_EQ(MissingMargin(8, 8.4, 0, 7.2, 8).left, 0);
  EXPECT_EQ(MissingMargin(8, 8.4, 0, 7.2, 8).top, 0);
  EXPECT_EQ(MissingMargin(8, 8.4, 0, 7.2, 8).right, 8);
  EXPECT_EQ(MissingMargin(8, 8.4, 0, 7.2, 8).bottom, 1);
  // Georeferencing a hair short of a whole pixel is not a missing pixel.
  EXPECT_EQ(MissingMargin(7.99999, 8, 8, 8, 8).left, 0);

  // A 3 x 2 grey image: 1 2 3 / 4 5 6.
  SheetRaster raster;
  raster.frame.width = 3;
  raster.frame.height = 2;
  raster.bands = 1;
  raster.pixels = {1, 2, 3, 4, 5, 6};
  std::array<double, 6> transform = {100, 10, 0, 500, 0, -10};
  SheetRaster grown = ExtendEdges(raster, {2, 1, 1, 0}, &transform);
  ASSERT_EQ(grown.frame.width, 6);
  ASSERT_EQ(grown.frame.height, 3);
  EXPECT_EQ(grown.pixels, (std::vector<uint8_t>{1, 1, 1, 2, 3, 3,  //
                                                1, 1, 1, 2, 3, 3,  //
                                                4, 4, 4, 5, 6, 6}));
  // The old pixels keep their place: (2, 1) is the old (0, 0).
  EXPECT_EQ(transform, (std::array<double, 6>{80, 10, 0, 510, 0, -10}));

  raster.bands = 3;
  raster.frame.width = 1;
  raster.frame.height = 1;
  raster.pixels = {10, 20, 30};
  grown = ExtendEdges(raster, {1, 0, 0, 1}, &transform);
  EXPECT_EQ(grown.pixels, (std::vector<uint8_t>{10, 20, 30, 10, 20, 30, 10, 20,
                                                30, 10, 20, 30}));
}

}  // namespace
}  // namespace chartkit::kapmake
