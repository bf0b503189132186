// Reading the filled chart header, and the chart's
// Mercator grid from its REF/ points.
#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/tokens.h"
#include "gtest/gtest.h"
#include "kapmake/chart_grid.h"
#include "kapmake/chart_header.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

using test::ErrorOf;

TEST(ParseChartHeaderTest, ReadsTheFilledExampleHeader) {
  std::string path = std::string(KAPMAKE_FIXTURES) + "/example/new.hdr";
  ChartHeader header = ReadChartHeader(path);
  EXPECT_EQ(header.width, 3000);
  EXPECT_EQ(header.height, 2000);
  EXPECT_EQ(header.projection, "MERCATOR");
  EXPECT_EQ(header.datum, "WGS84");
  ASSERT_EQ(header.refs.size(), 4u);
  EXPECT_EQ(header.refs[2].x, 3000);
  EXPECT_EQ(header.refs[2].y, 2000);
  EXPECT_EQ(header.refs[2].lat, 42.12462);
  EXPECT_EQ(header.refs[2].lon, -80.107662);
  // Every line is kept, the continuation line with its indent.
  std::string text = test::ReadFile(path);
  std::string joined;
  for (const std::string& line : header.lines) joined += line + "\n";
  EXPECT_EQ(joined, text);

  // Saved with a byte-order mark, as some editors write it and the header
  // filler copies it from the template: the mark is skipped, so the chart
  // starts with the header's first real byte.
  ChartHeader marked =
      ParseChartHeader(std::string(kByteOrderMark) + text, path);
  EXPECT_EQ(marked.lines, header.lines);
  EXPECT_EQ(marked.width, 3000);
  ASSERT_EQ(marked.refs.size(), 4u);
}

TEST(ParseChartHeaderTest, DropsPaletteRecordsAndKeepsTheRest) {
  ChartHeader header = ParseChartHeader(
      "! comment\r\n"
      "BSB/NA=x,RA=30,20\r\n"
      "KNP/SC=1,PR=MERCATOR\r\n"
      "RGB/1,0,0,0\r\n"
      "    RGB/2,1,1,1\r\n"
      "IFM/4\r\n"
      "DAY/1,5,5,5\r\n"
      "PRG/1,10,20,30\r\n"
      "    PRG/2,40,50,60\r\n"
      "PRC/1,5,5,5\r\n"
      "\r\n"
      "REF/1,0,0,1,2\r\n"
      "    \r\n"
      "PLY/1,1,2\r\nPLY/2,1,3\r\nPLY/3,0,3\r\n",
      "x.hdr");
  EXPECT_EQ(header.lines,
            (std::vector<std::string>{"! comment", "BSB/NA=x,RA=30,20",
                                      "KNP/SC=1,PR=MERCATOR", "REF/1,0,0,1,2",
                                      "PLY/1,1,2", "PLY/2,1,3", "PLY/3,0,3"}));
}

TEST(FieldValueTest, ValuesRunToTheNextKey) {
  struct Case {
    const char* fields;
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"NA= Color Photo,RA=3000,2000,DU=254", "RA", true, "3000,2000"},
      {"NA= Color Photo,RA=3000,2000,DU=254", "NA", true, " Color Photo"},
      {"NA= Color Photo,RA=3000,2000,DU=254", "DU", true, "254"},
      {"SC=15000,GD=WGS84,PR=MERCATOR,PP=42.1", "PR", true, "MERCATOR"},
      {"NARA=1,RA=2,3", "RA", true, "2,3"},
      {"SC=15000", "PR", false, ""},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(FieldValue(c.fields, c.key, &found), c.value) << c.fields;
    EXPECT_EQ(found, c.found) << c.fields;
  }
}

TEST(ParseChartHeaderTest, ErrorsNameTheFileAndTheValue) {
  const std::string refs =
      "REF/1,0,0,42.1,-80.1\nREF/2,30,0,42.1,-80.0\nREF/3,30,20,42.0,-80.0\n";
  const std::pair<std::string, const char*> cases[] = {
      {"KNP/PR=MERCATOR\n" + refs,
       "x.hdr: no BSB/ record with the raster size"},
      {"BSB/NA=a,DU=254\nKNP/PR=MERCATOR\n", "x.hdr: no BSB/ record"},
      {"BSB/RA=30\nKNP/PR=MERCATOR\n", "x.hdr: RA='30' is not a width"},
      {"BSB/RA=30,0\nKNP/PR=MERCATOR\n", "x.hdr: RA='30,0' is not a width"},
      {"BSB/RA=30.5,20\nKNP/PR=MERCATOR\n", "x.hdr: RA='30.5,20'"},
      {"BSB/RA=30000,30001\nKNP/PR=MERCATOR\n", "x.hdr: RA='30000,30001'"},
      {"BSB/RA=30,20\n" + refs, "x.hdr: no KNP/ record with the projection"},
      // Too few or too many fields are counted, before any is read as a
      // number.
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/1,0,0,42.1\n",
       "x.hdr: REF/1,0,0,42.1 has 4 field(s), not the five of "
       "'REF/N,X,Y,LAT,LON'"},
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/\n",
       "x.hdr: REF/ has 1 field(s), not the five of"},
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/1,0,0,42.1,-80.1,7\n",
       "x.hdr: REF/1,0,0,42.1,-80.1,7 has 6 field(s), not the five of"},
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/1,0,,42.1,-80.1\n",
       "x.hdr: REF/1,0,,42.1,-80.1 is not 'REF/N,X,Y,LAT,LON'"},
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/1,0,0,92,-80\n",
       "x.hdr: REF/1,0,0,92,-80 is not"},
      {"BSB/RA=30,20\nKNP/PR=MERCATOR\nREF/1,0,0,4x,-80\n",
       "x.hdr: REF/1,0,0,4x,-80 is not"},
      {std::string("BSB/RA=30,20\nKNP/PR=MERCATOR\n\x1a\n"),
       "x.hdr: holds a control byte (0x1A or NUL) at offset 29"},
  };
  for (const auto& [text, message] : cases) {
    std::string error = ErrorOf([&t = text] { ParseChartHeader(t, "x.hdr"); });
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
}

// Lines that GDAL or the chart plotter would read otherwise than kapmake
// does are refused with the line; what they read alike is read as they do.
TEST(ParseChartHeaderTest, ReadsLinesAsChartReadersDo) {
  const std::string head = "BSB/NA=x,RA=30,20\nKNP/SC=1,PR=MERCATOR\n";
  const std::string refs =
      "REF/1,0,0,42.1,-80.1\nREF/2,30,0,42.1,-80.0\nREF/3,30,20,42.0,-80.0\n";
  const std::string plys = "PLY/1,42.1,-80.1\nPLY/2,42.1,-80\nPLY/3,42,-80\n";
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // the start of the error, "" when read
  };
  const Case cases[] = {
      {"space after the comma before RA=",
       "BSB/NA=x, RA=30,20\nKNP/PR=MERCATOR\n" + refs + plys,
       "x.hdr: line 1 'BSB/NA=x, RA=30,20' holds a space in its RA= field"},
      {"space inside RA=",
       "BSB/NA=x,RA=30, 20\nKNP/PR=MERCATOR\n" + refs + plys,
       "x.hdr: line 1 'BSB/NA=x,RA=30, 20' holds a space in its RA= field"},
      {"space before PR=",
       "BSB/RA=30,20\nKNP/SC=1, PR=MERCATOR\n" + refs + plys,
       "x.hdr: line 2 'KNP/SC=1, PR=MERCATOR' holds a space in its PR= field"},
      {"REF/ indented by one space",
       head +
           "REF/1,0,0,42.1,-80.1\nREF/2,30,0,42.1,-80.0\n "
           "REF/3,30,20,42,-80\n" +
           plys,
       "x.hdr: line 5 ' REF/3,30,20,42,-80' begins with a space, so chart "
       "readers join it to the REF/ record of line 4 instead of reading a "
       "REF/ record; remove the indent"},
      {"PLY/3 indented by four spaces",
       head + refs + "PLY/1,42.1,-80.1\nPLY/2,42.1,-80\n    PLY/3,42,-80\n",
       "x.hdr: line 8 '    PLY/3,42,-80' begins with a space, so chart readers "
       "join it to the PLY/ record of line 7"},
      {"continuation indented with a tab", head + "\tSK=0.0\n" + refs + plys,
       "x.hdr: line 3 '\\x09SK=0.0' begins with a tab"},
      {"continuation of a comment", head + "!note\n    SK=0.0\n" + refs + plys,
       "x.hdr: line 4 '    SK=0.0' begins with a space, so chart readers "
       "join it to the line above, which is no record"},
      {"continuation of nothing", "   SK=0.0\n" + head + refs + plys,
       "x.hdr: line 1 '   SK=0.0' begins with a space"},
      {"tag that is not three letters and '/'",
       head + "REF /1,0,0,42.1,-80.1\n" + refs + plys,
       "x.hdr: line 3 'REF /1,0,0,42.1,-80.1' is neither a record"},
      // GDAL reads a tag without regard to case, kapmake only capitals.
      {"lower-case ref/", head + "ref/1,0,0,42.1,-80.1\n" + refs + plys,
       "x.hdr: line 3 'ref/1,0,0,42.1,-80.1' writes the tag REF/ otherwise "
       "than in capitals: GDAL reads a tag without regard to case"},
      {"Ply/ in mixed case", head + refs + "Ply/1,42.1,-80.1\n" + plys,
       "x.hdr: line 6 'Ply/1,42.1,-80.1' writes the tag PLY/ otherwise"},
      {"lower-case bsb/", "bsb/NA=x,RA=30,20\n" + head + refs + plys,
       "x.hdr: line 1 'bsb/NA=x,RA=30,20' writes the tag BSB/ otherwise"},
      {"lower-case palette record", head + "rgb/1,0,0,0\n" + refs + plys,
       "x.hdr: line 3 'rgb/1,0,0,0' writes the tag RGB/ otherwise"},
      // GDAL takes the raster size and the projection from the last such
      // record, kapmake from the first.
      {"second BSB/", head + refs + "BSB/NA=y,RA=60,40\n" + plys,
       "x.hdr: line 6 'BSB/NA=y,RA=60,40' is a second BSB/ record, "
       "after line 1: GDAL reads the last of them and kapmake the first"},
      {"second BSB/ without RA=", head + "BSB/NA=y\n" + refs + plys,
       "x.hdr: line 3 'BSB/NA=y' is a second BSB/ record"},
      // GDAL reads NOS/'s RA= as four numbers, where BSB/'s has two.
      {"NOS/ after BSB/", head + "NOS/RA=0,0,30,20\n" + refs + plys,
       "x.hdr: line 3 'NOS/RA=0,0,30,20' is a NOS/ record, whose raster size "
       "GDAL reads otherwise than BSB/'s; kapmake writes BSB charts: write "
       "BSB/ for NOS/"},
      {"NOS/ for BSB/",
       "NOS/NA=x,RA=30,20\n" + head.substr(head.find('\n') + 1) + refs + plys,
       "x.hdr: line 1 'NOS/NA=x,RA=30,20' is a NOS/ record"},
      {"second KNP/", head + refs + plys + "KNP/SC=1,PR=TRANSVERSE MERCATOR\n",
       "x.hdr: line 9 'KNP/SC=1,PR=TRANSVERSE MERCATOR' is a second KNP/ "
       "record, after line 2"},
      // The chart plotter moves the chart by a datum shift, in seconds.
      {"DTM/ shifting the latitude", head + refs + plys + "DTM/1.5,0.0\n",
       "x.hdr: line 9 'DTM/1.5,0.0' is not a datum shift of 0,0: the chart "
       "plotter moves the chart"},
      {"DTM/ shifting the longitude", head + "DTM/0.0,-2\n" + refs + plys,
       "x.hdr: line 3 'DTM/0.0,-2' is not a datum shift of 0,0"},
      {"DTM/ of one value", head + refs + plys + "DTM/0.0\n",
       "x.hdr: line 9 'DTM/0.0' is not a datum shift of 0,0"},
      {"DTM/ that is no number", head + refs + plys + "DTM/x,0\n",
       "x.hdr: line 9 'DTM/x,0' is not a datum shift of 0,0"},
      // A CR left once the line end is taken off is a line break to GDAL,
      // which would read a blank line after it.
      {"lines ended by CR CR LF",
       "BSB/NA=x,RA=30,20\r\r\nKNP/SC=1,PR=MERCATOR\r\r\n" + refs + plys,
       "x.hdr: line 1 'BSB/NA=x,RA=30,20\\x0d' holds a carriage return (CR) "
       "besides its line end; GDAL reads it as a line break"},
      {"lines ended by CR alone", "BSB/NA=x,RA=30,20\rKNP/PR=MERCATOR\r\n",
       "x.hdr: line 1 'BSB/NA=x,RA=30,20\\x0dKNP/PR=MERCATOR' holds a "
       "carriage return"},
      {"blank line of CR CR LF", head + "\r\r\n" + refs + plys,
       "x.hdr: line 3 '\\x0d' holds a carriage return"},
      // Chart plotters number the rows of a chart before version 2 from
      // 0, kapmake from 1; they take the whole number leading VER/.
      {"VER/1.1", "VER/1.1\n" + head + refs + plys,
       "x.hdr: line 1 'VER/1.1' gives the chart a version before 2, whose "
       "rows chart plotters number from 0; kapmake numbers them from 1"},
      {"VER/1.99", head + "VER/1.99\n" + refs + plys,
       "x.hdr: line 3 'VER/1.99' gives the chart a version before 2"},
      {"VER/ without a number", head + "VER/x3\n" + refs + plys,
       "x.hdr: line 3 'VER/x3' gives the chart a version before 2"},
      // Read alike by every reader: continuations indented by any number
      // of spaces, a record broken after a comma, a blank line (dropped).
      {"continuations of one and eight spaces",
       "BSB/NA=x\n RA=30,20\nKNP/SC=1\n        PR=MERCATOR\n" + refs + plys,
       ""},
      {"REF/ broken after a comma",
       head +
           "REF/1,0,0,42.1,\n    -80.1\nREF/2,30,0,42.1,-80.0\n"
           "REF/3,30,20,42.0,-80.0\n\n" +
           plys,
       ""},
      {"lines ended by CR LF, VER/2.0 and VER/10",
       "VER/2.0\r\nBSB/NA=x,RA=30,20\r\nKNP/SC=1,PR=MERCATOR\r\n"
       "VER/10\r\n" +
           refs + plys,
       ""},
      // kapmake writes the outline itself, so the header may have none or
      // too few points; a datum shift of 0 is no shift.
      {"two PLY/ points", head + refs + "PLY/1,42.1,-80.1\nPLY/2,42.1,-80\n",
       ""},
      {"no PLY/ points", head + refs, ""},
      {"DTM/0.0,0.0 and DTM/0,0",
       head + "DTM/0.0,0.0\n" + refs + plys + "DTM/ 0 , -0\n", ""},
      // A tag that is no record's is kept as it is, in any case.
      {"unknown lower-case tag", head + "abc/1\n" + refs + plys, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = ErrorOf([&] { ParseChartHeader(c.text, "x.hdr"); });
    if (std::string(c.message).empty()) {
      EXPECT_EQ(error, "");
      ChartHeader header = ParseChartHeader(c.text, "x.hdr");
      EXPECT_EQ(header.width, 30);
      EXPECT_EQ(header.projection, "MERCATOR");
      ASSERT_EQ(header.refs.size(), 3u);
      EXPECT_EQ(header.refs[0].lon, -80.1);
    } else {
      EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
  }
}

// A header of a 3000 x 2000 chart whose REF/ points are the example's, with
// the Y of REF/ point 3 moved by SHIFT pixels.
ChartHeader ExampleHeader(double shift = 0,
                          std::string projection = "MERCATOR") {
  std::string text = test::HeaderText(
      {42.129217, 42.124633, -80.116767, -80.10775}, 3000, 2000, projection);
  if (shift != 0) {
    size_t at = text.find("REF/3,3000,2000,");
    text.replace(at, 16, "REF/3,3000," + std::to_string(2000 + shift) + ",");
  }
  return ParseChartHeader(text, "new.hdr");
}

TEST(FitMercatorGridTest, ReferencePointsLieOnTheGrid) {
  ChartHeader header = ExampleHeader();
  MercatorGrid grid = FitMercatorGrid(header, "new.hdr");
  EXPECT_EQ(grid.width, 3000);
  EXPECT_EQ(grid.height, 2000);
  // Metres on the ellipsoidal Mercator: 0.009017 degrees of longitude over
  // 3000 pixels; the latitude span stretched by 1 / cos(42.127 degrees).
  double degree = 6378137.0 * std::acos(-1.0) / 180;
  EXPECT_NEAR(grid.pixel_width, 0.009017 * degree / 3000, 1e-9);
  EXPECT_NEAR(grid.pixel_height, 0.342, 0.001);
  EXPECT_NEAR(grid.left, -80.116767 * degree, 1e-6);
}

TEST(FitMercatorGridTest, RejectsPointsOfNoSingleGrid) {
  // The grid is fitted to all points, so a moved point pulls the grid a
  // little after it: moved by 0.6 pixel it stays within half a pixel.
  EXPECT_EQ(ErrorOf([] { FitMercatorGrid(ExampleHeader(-0.6), "new.hdr"); }),
            "");
  const std::pair<ChartHeader, const char*> cases[] = {
      {ExampleHeader(-1.5), "new.hdr: REF/ point 3 (3000.000,1998.500 at "},
      {ExampleHeader(0, "TRANSVERSE MERCATOR"),
       "new.hdr: projection PR=TRANSVERSE MERCATOR is not supported"},
      {ExampleHeader(0, "mercator"),
       "new.hdr: projection PR=mercator is not supported"},
      {ExampleHeader(5),
       "new.hdr: REF/ point 3 (3000.000,2005.000) lies "
       "outside the chart's 3000 x 2000 pixels of RA="},
  };
  for (const auto& [header, message] : cases) {
    std::string error =
        ErrorOf([&h = header] { FitMercatorGrid(h, "new.hdr"); });
    EXPECT_EQ(error.rfind(message, 0), 0u) << "'" << error << "'";
  }
  ChartHeader nad27 = ExampleHeader();
  nad27.datum = "NAD27";
  EXPECT_EQ(ErrorOf([&] { FitMercatorGrid(nad27, "new.hdr"); }),
            "new.hdr: datum GD=NAD27 is not supported; only GD=WGS84 is");
  ChartHeader few = ExampleHeader();
  few.refs.resize(2);
  EXPECT_EQ(ErrorOf([&] {
              FitMercatorGrid(few, "new.hdr");
            }).rfind("new.hdr: 2 REF/ point(s); at least 3", 0),
            0u);
  ChartHeader one_column = ExampleHeader();
  for (RefPoint& ref : one_column.refs) ref.x = 0;
  EXPECT_EQ(ErrorOf([&] {
              FitMercatorGrid(one_column, "new.hdr");
            }).rfind("new.hdr: the REF/ points do not span", 0),
            0u);
}

}  // namespace
}  // namespace chartkit::kapmake
