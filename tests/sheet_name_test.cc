#include "gridplan/sheet_name.h"

#include <string>

#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

TEST(ZoneLetterTest, Table) {
  const struct {
    std::string number;
    std::string letter;
  } cases[] = {
      {"11", "k"},
      {"12", "l"},
      {"13", "m"},
      {"14", "n"},
      {"15", "o"},
      {"16", "p"},
      {"17", "q"},
      {"18", "r"},
      {"19", "s"},
      {"20", "t"},
      {"21", "u"},
      {"22", "v"},
      // Only the exact texts 11 to 22 have a letter.
      {"10", ""},
      {"23", ""},
      {"9", ""},
      {"1", ""},
      {"011", ""},
      {"17a", ""},
      {"+17", ""},
      {"17 ", ""},
      {"", ""},
      {"1a", ""},
      {"2:", ""},
      {"1/", ""},
      {"-1", ""},
      {"29", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZoneLetter(c.number), c.letter) << "number: " << c.number;
  }
}

TEST(SheetNameTest, Table) {
  const struct {
    std::string chart_type;
    std::string zone;
    int64_t x;
    int64_t y;
    std::string name;
  } cases[] = {
      // Texts shorter than their length are taken whole.
      {"us", "q", 0, 500, "usq0500"},
      {"us", "q", 0, 0, "usq00"},
      // "us" keeps 4 and 5 characters, every other type 3 and 4.
      {"us", "q", 192000, 128000, "usq192012800"},
      {"pb", "l", 192000, 128000, "pbl1921280"},
      {"ub", "k", 12000, 8000, "ubk1208000"},
      {"tb", "v", 1536000, 1024000, "tbv1531024"},
      // The sign counts as a character.
      {"us", "q", -750, -500, "usq-750-500"},
      {"us", "q", -1500, -1000, "usq-150-1000"},
      {"ps", "m", -3000, -2000, "psm-30-200"},
      // No zone letter.
      {"us", "", 0, 500, "us0500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SheetName(*FindChartType(c.chart_type), c.zone, c.x, c.y),
              c.name);
  }
}

}  // namespace
}  // namespace chartkit::gridplan
