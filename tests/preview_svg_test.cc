// The SVG picture read back with an XML parser: one rectangle per sheet in
// walk order, each with a tooltip, a label on every sheet, the outside
// shading, the region outline under the labels, the ticks, the title and
// count, and grid lines instead of rectangles for large grids.
#include <cstdlib>
#include <string>
#include <vector>

#include "gridplan/preview/layout.h"
#include "gridplan/preview/svg.h"
#include "gtest/gtest.h"
#include "tests/preview_test_input.h"
#include "tests/preview_xml.h"

namespace chartkit::gridplan::preview {
namespace {

using test::MakePreviewInput;

using test::XmlDocument;
using test::XmlElement;

XmlDocument Parse(const PreviewInput& input) {
  XmlDocument document = test::ParseXml(SvgPreview(input));
  EXPECT_TRUE(document.well_formed) << document.error;
  return document;
}

// The elements named NAME whose class attribute is CLASS_NAME, or all
// elements named NAME when CLASS_NAME is empty.
std::vector<XmlElement> Find(const XmlDocument& document,
                             const std::string& name,
                             const std::string& class_name = "") {
  std::vector<XmlElement> found;
  for (const XmlElement& element : document.elements) {
    if (element.name == name &&
        (class_name.empty() || element.Attribute("class") == class_name)) {
      found.push_back(element);
    }
  }
  return found;
}

// The position in document order of the first element with id ID.
size_t IndexOf(const XmlDocument& document, const std::string& id) {
  for (size_t i = 0; i < document.elements.size(); ++i) {
    if (document.elements[i].Attribute("id") == id) return i;
  }
  ADD_FAILURE() << "no element with id " << id;
  return 0;
}

// The text of the element with id ID.
std::string TextOf(const XmlDocument& document, const std::string& id) {
  return document.elements[IndexOf(document, id)].text;
}

// The sheet rectangles, each with the text of the <title> inside it (empty
// when it has none).
struct SheetElement {
  XmlElement rect;
  std::string title;
};
std::vector<SheetElement> Sheets(const XmlDocument& document) {
  std::vector<SheetElement> sheets;
  const std::vector<XmlElement>& elements = document.elements;
  for (size_t i = 0; i < elements.size(); ++i) {
    const XmlElement& element = elements[i];
    if (element.name != "rect" ||
        element.Attribute("class").rfind("sheet", 0) != 0) {
      continue;
    }
    SheetElement sheet{element, ""};
    if (i + 1 < elements.size() && elements[i + 1].name == "title" &&
        elements[i + 1].depth == element.depth + 1) {
      sheet.title = elements[i + 1].text;
    }
    sheets.push_back(sheet);
  }
  return sheets;
}

// The texts of the <text> elements inside the group with id "labels".
std::vector<std::string> Labels(const XmlDocument& document) {
  std::vector<std::string> labels;
  bool in_labels = false;
  for (const XmlElement& element : document.elements) {
    if (element.depth == 1) in_labels = element.Attribute("id") == "labels";
    if (in_labels && element.name == "text") labels.push_back(element.text);
  }
  return labels;
}

double Number(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

TEST(SvgPreviewTest, SmallGridOneRectanglePerSheet) {
  // x 0 to 1500 and y 0 to 1000 in four sheets; only (0, 0) meets the
  // region (x 100 to 700, y 100 to 400).  The map is 960 by 640 pixels,
  // 0.64 a metre, at (78, 60).
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 100, 400, 700, 100));
  ASSERT_FALSE(svg.elements.empty());
  const XmlElement& root = svg.elements[0];
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.Attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.Attribute("width"), "1058");
  EXPECT_EQ(root.Attribute("height"), "790");

  std::vector<SheetElement> sheets = Sheets(svg);
  ASSERT_EQ(sheets.size(), 4u);
  // Walk order: (0, 0), (0, 500), (750, 0), (750, 500).  North up: the
  // sheet at y 0 is drawn below the one at y 500.
  struct Expected {
    const char* class_name;
    const char* x;
    const char* y;
    const char* title;
  };
  const Expected kExpected[] = {
      {"sheet", "78.00", "380.00",
       "usq00: eastings 0 to 750, northings 0 to 500"},
      {"sheet outside", "78.00", "60.00",
       "usq0500: eastings 0 to 750, northings 500 to 1000, wholly outside "
       "the region"},
      {"sheet outside", "558.00", "380.00",
       "usq7500: eastings 750 to 1500, northings 0 to 500, wholly outside "
       "the region"},
      {"sheet outside", "558.00", "60.00",
       "usq750500: eastings 750 to 1500, northings 500 to 1000, wholly "
       "outside the region"},
  };
  for (size_t i = 0; i < 4; ++i) {
    const XmlElement& rect = sheets[i].rect;
    EXPECT_EQ(rect.Attribute("class"), kExpected[i].class_name) << i;
    EXPECT_EQ(rect.Attribute("x"), kExpected[i].x) << i;
    EXPECT_EQ(rect.Attribute("y"), kExpected[i].y) << i;
    EXPECT_EQ(rect.Attribute("width"), "480.00") << i;
    EXPECT_EQ(rect.Attribute("height"), "320.00") << i;
    EXPECT_EQ(sheets[i].title, kExpected[i].title) << i;
  }
  EXPECT_NE(sheets[0].rect.Attribute("fill"), sheets[1].rect.Attribute("fill"));

  EXPECT_EQ(Labels(svg), (std::vector<std::string>{"usq00", "usq0500",
                                                   "usq7500", "usq750500"}));

  // The region as read, in its own colour, over the sheets and under the
  // labels.
  size_t region_index = IndexOf(svg, "region");
  const XmlElement& region = svg.elements[region_index];
  EXPECT_EQ(region.name, "path");
  EXPECT_EQ(region.Attribute("d"), "M142.00 444.00H526.00V636.00H142.00Z");
  EXPECT_EQ(region.Attribute("fill"), "none");
  EXPECT_NE(region.Attribute("stroke"), sheets[0].rect.Attribute("stroke"));
  EXPECT_NE(region.Attribute("stroke"), sheets[1].rect.Attribute("stroke"));
  EXPECT_LT(IndexOf(svg, "sheets"), region_index);
  EXPECT_LT(region_index, IndexOf(svg, "labels"));

  std::vector<XmlElement> titles = Find(svg, "title");
  ASSERT_EQ(titles.size(), 5u);  // the document's and one per sheet
  EXPECT_EQ(titles[0].depth, 1);
  EXPECT_EQ(titles[0].text, "UTM zone 17N, chart type us");
  EXPECT_EQ(TextOf(svg, "title"), "UTM zone 17N, chart type us");
  EXPECT_EQ(TextOf(svg, "count"), "4 sheets, 3 wholly outside the region");

  // 0.35 of 960 pixels is 525 metres: the bar shows 500.
  bool scale_bar = false;
  for (const XmlElement& text : Find(svg, "text")) {
    scale_bar = scale_bar || text.text == "500 m";
  }
  EXPECT_TRUE(scale_bar);
}

TEST(SvgPreviewTest, TicksSitAtTheirEastingsAndNorthings) {
  // The map of the 4-sheet grid: 0.64 pixels a metre from (78, 60), x 0 to
  // 1500 and y 0 to 1000.  Easting ticks at least 90 pixels apart (every
  // 200 m), northing ticks at least 40 (every 100 m).
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 100, 400, 700, 100));
  std::vector<double> eastings;
  for (const XmlElement& text : Find(svg, "text", "easting")) {
    double easting = Number(text.text);
    eastings.push_back(easting);
    EXPECT_NEAR(Number(text.Attribute("x")), 78 + 0.64 * easting, 0.006)
        << text.text;
    EXPECT_GT(Number(text.Attribute("y")), 60 + 640) << text.text;
  }
  EXPECT_EQ(eastings,
            (std::vector<double>{0, 200, 400, 600, 800, 1000, 1200, 1400}));
  std::vector<double> northings;
  for (const XmlElement& text : Find(svg, "text", "northing")) {
    double northing = Number(text.text);
    northings.push_back(northing);
    EXPECT_NEAR(Number(text.Attribute("y")),
                60 + 0.64 * (1000 - northing) + 0.35 * 11, 0.006)
        << text.text;
    EXPECT_LT(Number(text.Attribute("x")), 78) << text.text;
  }
  ASSERT_EQ(northings.size(), 11u);
  EXPECT_EQ(northings.front(), 0);
  EXPECT_EQ(northings.back(), 1000);
}

TEST(SvgPreviewTest, EverySheetHasATitleAndALabelThatFits) {
  struct Case {
    PreviewInput input;
    size_t sheets;
    size_t outside;  // the last row and column the snapping adds
  };
  const Case kCases[] = {
      // 5 columns, 6 rows.
      {MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126), 30, 10},
      // 50 columns by 40 rows.
      {MakePreviewInput("us", "17", 0, 19000, 36000, 0), 2000, 176},
      // 60 by 60 sheets.
      {MakePreviewInput("us", "17", 0, 29100, 43600, 0), 3600, 119},
      // Right and Bottom on sheet edges: the columns and rows starting
      // there only touch the region, so two of each are outside.
      {MakePreviewInput("us", "17", 0, 1000, 1500, 0), 16, 12},
      // Negative bounds truncate toward zero: the first column starts at 0
      // and meets the region, the last one (at 24000) lies past Right.
      {MakePreviewInput("pb", "12", -100, 20000, 23000, -100), 6, 4},
      // 5000 sheets in one row: the map stops growing, the labels shrink.
      {MakePreviewInput("us", "17", 0, -100, 3748875, 100), 5000, 1},
  };
  for (const Case& c : kCases) {
    const double left = c.input.region.left;
    XmlDocument svg = Parse(c.input);
    std::vector<SheetElement> sheets = Sheets(svg);
    size_t outside = 0;
    for (const SheetElement& sheet : sheets) {
      outside += sheet.rect.Attribute("class") == "sheet outside";
      EXPECT_FALSE(sheet.title.empty()) << left;
    }
    EXPECT_EQ(sheets.size(), c.sheets) << left;
    EXPECT_EQ(outside, c.outside) << left;
    std::vector<std::string> labels = Labels(svg);
    ASSERT_EQ(labels.size(), c.sheets) << left;
    for (size_t i = 0; i < sheets.size(); ++i) {
      // The tooltip starts with the label's name.
      EXPECT_EQ(sheets[i].title.substr(0, labels[i].size() + 1),
                labels[i] + ":")
          << left;
    }
    // Each label's estimated width stays inside its sheet.
    double sheet_width = Number(sheets[0].rect.Attribute("width"));
    for (const XmlElement& text : Find(svg, "text")) {
      if (text.Attribute("font-size").empty()) continue;
      if (text.text.rfind(c.input.chart_type.code, 0) != 0) continue;
      double font = Number(text.Attribute("font-size"));
      EXPECT_GT(font, 0) << text.text;
      EXPECT_LE(0.62 * font * static_cast<double>(text.text.size()),
                sheet_width + 0.01)
          << text.text;
    }
    EXPECT_EQ(TextOf(svg, "count"), std::to_string(c.sheets) + " sheets, " +
                                        std::to_string(c.outside) +
                                        " wholly outside the region")
        << left;
  }
}

TEST(SvgPreviewTest, GridLinesPastFiveThousandSheets) {
  struct Case {
    const char* what;
    PreviewInput input;
    size_t sheet_rectangles;
    bool grid_lines;
    const char* count;
  };
  const Case kCases[] = {
      // 100 columns by 50 rows.
      {"5000 sheets", MakePreviewInput("us", "17", 0, 24000, 73500, 0), 5000,
       false, "5000 sheets, 296 wholly outside the region"},
      // 3 columns by 1667 rows.
      {"5001 sheets", MakePreviewInput("us", "17", 0, 832500, 750, 0), 0, true,
       "5001 sheets, 3336 wholly outside the region"},
      {"2,003,001 sheets", MakePreviewInput("us", "17", 0, 499999, 1499999, 0),
       0, true, "2003001 sheets, 3001 wholly outside the region"},
      // 2,666,668 columns by 2 rows: lines are thinned out.
      {"5,333,336 sheets", MakePreviewInput("us", "17", 0, 400, 2e9, 0), 0,
       true, "5333336 sheets, 2666669 wholly outside the region"},
  };
  for (const Case& c : kCases) {
    std::string text = SvgPreview(c.input);
    XmlDocument svg = test::ParseXml(text);
    ASSERT_TRUE(svg.well_formed) << c.what << ": " << svg.error;
    EXPECT_EQ(Sheets(svg).size(), c.sheet_rectangles) << c.what;
    EXPECT_EQ(Find(svg, "path", "grid-lines").size(), c.grid_lines ? 1u : 0u)
        << c.what;
    EXPECT_EQ(TextOf(svg, "count"), c.count) << c.what;
    if (c.grid_lines) {
      EXPECT_LT(text.size(), 100'000u) << c.what;
      EXPECT_TRUE(Labels(svg).empty()) << c.what;
      // The grid's area shaded as outside, the sheets meeting the region
      // as inside.
      EXPECT_EQ(Find(svg, "rect", "grid outside").size(), 1u) << c.what;
      EXPECT_EQ(Find(svg, "rect", "grid").size(), 1u) << c.what;
    }
  }
}

TEST(SvgPreviewTest, GridLinesStayAtLeastTwoPixelsApart) {
  // 2001 columns of 0.48 pixels and 1001 rows of 0.32 pixels: every
  // seventh boundary is drawn, and the last.
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 0, 499999, 1499999, 0));
  std::vector<XmlElement> lines = Find(svg, "path", "grid-lines");
  ASSERT_EQ(lines.size(), 1u);
  std::string d = lines[0].Attribute("d");
  size_t vertical = 0;
  for (char c : d) vertical += c == 'V';
  EXPECT_EQ(vertical, 2001u / 7 + 1 + 1);  // 0, 7, ..., 1995, and 2001
  bool note = false;
  for (const XmlElement& text : Find(svg, "text")) {
    note = note || text.text == "grid lines every 7 sheets";
  }
  EXPECT_TRUE(note);
}

TEST(SvgPreviewTest, TitleNamesTheZoneAndHemisphere) {
  struct Case {
    PreviewInput input;
    bool south;
    const char* title;
  };
  const Case kCases[] = {
      {MakePreviewInput("us", "17", 100, 400, 700, 100), false,
       "UTM zone 17N, chart type us"},
      {MakePreviewInput("ts", "56", 300000, 6260000, 340000, 6240000), true,
       "UTM zone 56S, chart type ts"},
      {MakePreviewInput("us", "61", 100, 400, 700, 100), false,
       "Region 61 (no UTM zone), chart type us"},
      // Any bytes of the region number stay well-formed XML.
      {MakePreviewInput("us", "<17&\"x\"\x01\xE9>", 100, 400, 700, 100), false,
       "Region <17&\"x\"\xEF\xBF\xBD\xEF\xBF\xBD> (no UTM zone), chart type "
       "us"},
  };
  for (Case c : kCases) {
    if (c.south) c.input.zone->south = true;
    XmlDocument svg = Parse(c.input);
    std::vector<XmlElement> titles = Find(svg, "title");
    ASSERT_FALSE(titles.empty()) << c.title;
    EXPECT_EQ(titles[0].text, c.title);
    EXPECT_EQ(TextOf(svg, "title"), c.title);
  }
}

TEST(SvgPreviewTest, NoSheets) {
  // Top above Bottom: no rows.
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 100, -600, 700, 600));
  EXPECT_TRUE(Sheets(svg).empty());
  EXPECT_TRUE(Labels(svg).empty());
  EXPECT_EQ(TextOf(svg, "count"), "0 sheets, 0 wholly outside the region");
  EXPECT_EQ(svg.elements[IndexOf(svg, "region")].name, "path");
}

}  // namespace
}  // namespace chartkit::gridplan::preview
