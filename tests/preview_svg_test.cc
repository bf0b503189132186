// The SVG picture read back with an XML parser: one rectangle per sheet in
// walk order, the outside shading, the labels that fit, the region outline,
// the title, and grid lines instead of rectangles for large grids.
#include <string>
#include <vector>

#include "gridplan/svg.h"
#include "gtest/gtest.h"
#include "tests/preview_test_input.h"
#include "tests/preview_xml.h"

namespace chartkit::gridplan {
namespace {

using test::MakePreviewInput;

using test::XmlDocument;
using test::XmlElement;

XmlDocument Parse(const Plan& input) {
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

TEST(SvgPreviewTest, SmallGridOneRectanglePerSheet) {
  // x 0 to 1500 and y 0 to 1000 in four sheets; only (0, 0) meets the
  // region (x 100 to 700, y 100 to 400).
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 100, 400, 700, 100));
  ASSERT_FALSE(svg.elements.empty());
  const XmlElement& root = svg.elements[0];
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.Attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.Attribute("width"), "1000");
  EXPECT_EQ(root.Attribute("height"), "748");

  std::vector<XmlElement> sheets;
  for (const XmlElement& rect : Find(svg, "rect")) {
    if (rect.Attribute("class").rfind("sheet", 0) == 0) sheets.push_back(rect);
  }
  ASSERT_EQ(sheets.size(), 4u);
  // Walk order: (0, 0), (0, 500), (750, 0), (750, 500).  North up: the
  // sheet at y 0 is drawn below the one at y 500.  0.64 pixels a metre.
  struct Expected {
    const char* class_name;
    const char* x;
    const char* y;
  };
  const Expected kExpected[] = {
      {"sheet", "20.00", "364.00"},
      {"sheet outside", "20.00", "44.00"},
      {"sheet outside", "500.00", "364.00"},
      {"sheet outside", "500.00", "44.00"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sheets[i].Attribute("class"), kExpected[i].class_name) << i;
    EXPECT_EQ(sheets[i].Attribute("x"), kExpected[i].x) << i;
    EXPECT_EQ(sheets[i].Attribute("y"), kExpected[i].y) << i;
    EXPECT_EQ(sheets[i].Attribute("width"), "480.00") << i;
    EXPECT_EQ(sheets[i].Attribute("height"), "320.00") << i;
  }
  EXPECT_NE(sheets[0].Attribute("fill"), sheets[1].Attribute("fill"));

  EXPECT_EQ(Labels(svg), (std::vector<std::string>{"usq00", "usq0500",
                                                   "usq7500", "usq750500"}));

  // The region as read, in its own colour, over the sheets.
  std::vector<XmlElement> region;
  for (const XmlElement& path : Find(svg, "path")) {
    if (path.Attribute("id") == "region") region.push_back(path);
  }
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0].Attribute("d"), "M84.00 428.00H468.00V620.00H84.00Z");
  EXPECT_EQ(region[0].Attribute("fill"), "none");
  EXPECT_NE(region[0].Attribute("stroke"), sheets[0].Attribute("stroke"));
  EXPECT_NE(region[0].Attribute("stroke"), sheets[1].Attribute("stroke"));

  std::vector<XmlElement> titles = Find(svg, "title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].text, "Chart type us, region 17, 4 charts");
  std::vector<XmlElement> texts = Find(svg, "text");
  bool scale_bar = false;
  for (const XmlElement& text : texts) {
    if (text.text == "Chart type us, region 17, 4 charts") {
      EXPECT_EQ(text.Attribute("id"), "title");
    }
    // 0.35 of 960 pixels is 525 metres: the bar shows 500.
    if (text.text == "500 m") scale_bar = true;
  }
  EXPECT_TRUE(scale_bar);
}

TEST(SvgPreviewTest, OutsideShadingAndLabelsOfLargerGrids) {
  struct Case {
    Plan input;
    size_t sheets;
    size_t outside;  // the last row and column the snapping adds
    size_t labels;
  };
  const Case kCases[] = {
      // 5 columns, 6 rows.
      {MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126), 30, 10,
       30},
      // 60 by 60 small sheets: the labels no longer fit.
      {MakePreviewInput("us", "17", 0, 29100, 43600, 0), 3600, 119, 0},
      // Right and Bottom on sheet edges: the columns and rows starting
      // there only touch the region, so two of each are outside.
      {MakePreviewInput("us", "17", 0, 1000, 1500, 0), 16, 12, 16},
      // Negative bounds truncate toward zero: the first column starts at 0
      // and meets the region, the last one (at 24000) lies past Right.
      {MakePreviewInput("pb", "12", -100, 20000, 23000, -100), 6, 4, 6},
  };
  for (const Case& c : kCases) {
    XmlDocument svg = Parse(c.input);
    size_t sheets = 0;
    size_t outside = 0;
    for (const XmlElement& rect : Find(svg, "rect")) {
      std::string class_name = rect.Attribute("class");
      if (class_name == "sheet") ++sheets;
      if (class_name == "sheet outside") ++sheets, ++outside;
    }
    EXPECT_EQ(sheets, c.sheets) << c.input.region.left;
    EXPECT_EQ(outside, c.outside) << c.input.region.left;
    EXPECT_EQ(Labels(svg).size(), c.labels) << c.input.region.left;
  }
}

TEST(SvgPreviewTest, GridLinesPastFiveThousandSheets) {
  struct Case {
    const char* what;
    Plan input;
    size_t sheet_rectangles;
    bool grid_lines;
  };
  const Case kCases[] = {
      // 100 columns by 50 rows.
      {"5000 sheets", MakePreviewInput("us", "17", 0, 24000, 73500, 0), 5000,
       false},
      // 3 columns by 1667 rows.
      {"5001 sheets", MakePreviewInput("us", "17", 0, 832500, 750, 0), 0, true},
      {"2,003,001 sheets", MakePreviewInput("us", "17", 0, 499999, 1499999, 0),
       0, true},
      // 2,666,668 columns by 2 rows: lines are thinned out.
      {"5,333,336 sheets", MakePreviewInput("us", "17", 0, 400, 2e9, 0), 0,
       true},
  };
  for (const Case& c : kCases) {
    std::string text = SvgPreview(c.input);
    XmlDocument svg = test::ParseXml(text);
    ASSERT_TRUE(svg.well_formed) << c.what << ": " << svg.error;
    size_t sheet_rectangles = Find(svg, "rect", "sheet").size() +
                              Find(svg, "rect", "sheet outside").size();
    EXPECT_EQ(sheet_rectangles, c.sheet_rectangles) << c.what;
    EXPECT_EQ(Find(svg, "path", "grid-lines").size(), c.grid_lines ? 1u : 0u)
        << c.what;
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

TEST(SvgPreviewTest, NoSheets) {
  // Top above Bottom: no rows.
  XmlDocument svg = Parse(MakePreviewInput("us", "17", 100, -600, 700, 600));
  EXPECT_TRUE(Find(svg, "rect", "sheet").empty());
  EXPECT_TRUE(Find(svg, "rect", "sheet outside").empty());
  EXPECT_EQ(Find(svg, "title")[0].text, "Chart type us, region 17, 0 charts");
  bool region = false;
  for (const XmlElement& path : Find(svg, "path")) {
    region = region || path.Attribute("id") == "region";
  }
  EXPECT_TRUE(region);
}

TEST(SvgPreviewTest, RegionNumberOfAnyBytesStaysWellFormed) {
  XmlDocument svg =
      Parse(MakePreviewInput("us", "<17&\"x\"\x01\xE9>", 100, 400, 700, 100));
  ASSERT_FALSE(Find(svg, "title").empty());
  EXPECT_EQ(
      Find(svg, "title")[0].text,
      "Chart type us, region <17&\"x\"\xEF\xBF\xBD\xEF\xBF\xBD>, 4 charts");
}

}  // namespace
}  // namespace chartkit::gridplan
