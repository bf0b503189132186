// The records kapmake writes itself: PLY/ and NU= in the header filler's
// lines, and the dusk and night palettes.
#include <string>
#include <vector>

#include "common/error.h"
#include "gtest/gtest.h"
#include "kapmake/display_palettes.h"
#include "kapmake/header_records.h"

namespace chartkit::kapmake {
namespace {

const std::vector<LatLon> kOutline = {
    {42.5, -80.25}, {42.5, -80.125}, {42.25, -80.125}};
const std::vector<std::string> kOutlineLines = {
    "PLY/1,42.50000000,-80.25000000", "PLY/2,42.50000000,-80.12500000",
    "PLY/3,42.25000000,-80.12500000"};

std::vector<std::string> Joined(std::vector<std::string> a,
                                const std::vector<std::string>& b,
                                std::vector<std::string> c) {
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

TEST(ChartHeaderLinesTest, ReplacesTheOutlineAndNumbersTheChart) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the template's lines",
       {"!Color Photo", "BSB/NA= Color Photo,RA=3000,2000,DU=254",
        "REF/1,0,0,42.5,-80.25", "PLY/1,42.5,-80.25", "PLY/2,42.5,-80.1",
        "PLY/3,42.2,-80.1", "PLY/4,42.2,-80.25", "DTM/0.0,0.0"},
       Joined({"!Color Photo",
               "BSB/NA= Color Photo,NU=usq573046640,RA=3000,2000,DU=254",
               "REF/1,0,0,42.5,-80.25"},
              kOutlineLines, {"DTM/0.0,0.0"})},
      {"NU= of the template's own, on a continuation line",
       {"BSB/NA=Title,RA=30,20", "    NU=12345", "PLY/1,1,1"},
       Joined({"BSB/NA=Title,RA=30,20", "    NU=12345"}, kOutlineLines, {})},
      {"a title holding commas, and no NA= at all",
       {"BSB/NA=Bay, east part,RA=30,20", "REF/1,0,0,1,1"},
       Joined(
           {"BSB/NA=Bay, east part,NU=usq573046640,RA=30,20", "REF/1,0,0,1,1"},
           kOutlineLines, {})},
      {"no NA=, no PLY/: after the last REF/ and its continuation",
       {"BSB/RA=30,20", "REF/1,0,0,1,1", "REF/2,30,0,", " 1,2", "DTM/0,0"},
       Joined({"BSB/NU=usq573046640,RA=30,20", "REF/1,0,0,1,1", "REF/2,30,0,",
               " 1,2"},
              kOutlineLines, {"DTM/0,0"})},
      {"PLY/ with a continuation line, and comments kept",
       {"BSB/NA=x", "!before", "PLY/1,1,", "    1", "!after", "PLY/2,2,2"},
       Joined({"BSB/NA=x,NU=usq573046640", "!before"}, kOutlineLines,
              {"!after"})},
      {"no REF/ or PLY/: at the end",
       {"BSB/", "KNP/PR=MERCATOR"},
       Joined({"BSB/NU=usq573046640", "KNP/PR=MERCATOR"}, kOutlineLines, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartHeaderLines(c.lines, kOutline, "usq573046640"), c.expected);
  }
}

TEST(ChartNumberTest, IsTheSheetName) {
  auto number = [](const std::string& image_name) {
    return ChartNumber(ParseSheetLine(image_name + " = 17 0 499 749 0"));
  };
  EXPECT_EQ(number("usq573046640.jpg"), "usq573046640");
  // "plain" and "a/b.jpg" the tile list refuses already, the others the
  // chart number.
  for (const char* name : {"a,b.jpg", "a=b.jpg", "a/b.jpg", "plain"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(number(name), Error);
  }
  // A control character cannot reach a tile-list line's name, which ends
  // at the first separator; the check still holds for one built by hand.
  Sheet sheet;
  sheet.image_name = "a\x7f" "b.jpg";
  EXPECT_THROW(ChartNumber(sheet), Error);
}

int Sum(const Rgb& c) { return c.r + c.g + c.b; }

TEST(DisplayPalettesTest, DuskAndNightDimTheDayInTheSameOrder) {
  const std::vector<Rgb> day = {
      {255, 255, 255}, {185, 210, 240}, {37, 138, 191}, {0, 0, 0}, {1, 2, 3}};
  std::vector<PaletteRecord> records = DisplayPalettes(day);
  ASSERT_EQ(records.size(), 4u);
  const char* tags[] = {"RGB", "DAY", "DSK", "NGT"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].tag, tags[i]);
    ASSERT_EQ(records[i].colours.size(), day.size());
  }
  EXPECT_EQ(records[0].colours, day);
  EXPECT_EQ(records[1].colours, day);
  // As a NOAA chart's dusk palette has its day colours.
  EXPECT_EQ(records[2].colours[0], (Rgb{128, 128, 128}));
  EXPECT_EQ(records[2].colours[1], (Rgb{93, 105, 120}));
  EXPECT_EQ(records[2].colours[2], (Rgb{19, 69, 96}));
  EXPECT_EQ(records[3].colours[0], (Rgb{64, 64, 64}));
  for (size_t j = 0; j < day.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_LE(Sum(records[2].colours[j]), Sum(day[j]));
    EXPECT_LE(Sum(records[3].colours[j]), Sum(records[2].colours[j]));
    if (Sum(day[j]) > 20) {
      EXPECT_LT(Sum(records[3].colours[j]), Sum(records[2].colours[j]));
      EXPECT_LT(Sum(records[2].colours[j]), Sum(day[j]));
    }
  }
}

}  // namespace
}  // namespace chartkit::kapmake
