// The chart plotter's rules checker itself: silent on a good chart, and a
// fault for each rule a spoiled copy breaks.
#include "tests/kap_rules.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kapmake/bsb_writer.h"
#include "kapmake/chart_header.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::test {
namespace {

constexpr LatLonBox kBox = {42.129211, 42.124638, -80.116822, -80.107686};

// A 300 x 200 chart of three colours in stripes, as the chart writer writes
// it.
std::string GoodChart(const TempFolder& folder) {
  kapmake::ChartHeader header =
      kapmake::ParseChartHeader(HeaderText(kBox, 300, 200), "new.hdr");
  kapmake::PaletteImage image;
  image.width = 300;
  image.height = 200;
  image.palette = {{10, 20, 30}, {200, 210, 220}, {90, 180, 40}};
  for (size_t i = 0; i < image.pixel_count(); ++i) {
    image.indices.push_back(static_cast<uint8_t>(1 + (i / 7) % 3));
  }
  kapmake::WriteBsb(folder / "good.kap", header.lines, image);
  return ReadFile(folder / "good.kap");
}

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(KapRulesTest, AGoodChartHasNoFault) {
  TempFolder folder;
  EXPECT_EQ(KapRuleFaults(GoodChart(folder)), std::vector<std::string>{});
}

TEST(KapRulesTest, EachBrokenRuleIsAFault) {
  TempFolder folder;
  const std::string good = GoodChart(folder);
  size_t text_end = good.find('\x1a');
  struct Case {
    const char* name;
    std::string file;
    const char* fault;  // part of the expected message
  };
  std::string last_word = good;
  last_word[last_word.size() - 1] ^= 1;
  std::string row_number = good;  // the first row's number byte, after 1A 00 d
  row_number[text_end + 3] = 5;
  std::string no_end = good;  // the last row's 0 byte, before the index
  no_end[good.size() - 4 * 201 - 1] = 0x41;
  const Case cases[] = {
      {"blank header line", Replaced(good, "VER/3.0\r\n", "VER/3.0\r\n\r\n"),
       "blank"},
      {"a line that is no record", Replaced(good, "DTM/", "DTM "),
       "not TAG/FIELDS"},
      {"no BSB/ record", Replaced(good, "BSB/", "BSX/"), "no BSB/"},
      {"RGB/ numbered from 0", Replaced(good, "RGB/1,", "RGB/0,"),
       "is not entry 1"},
      {"a colour value above 255", Replaced(good, "RGB/2,200", "RGB/2,300"),
       "three values"},
      {"NGT/ one entry short", Replaced(good, "NGT/3,", "XXX/3,"),
       "NGT/ has 2 entries"},
      {"IFM/ not the depth byte", Replaced(good, "IFM/2", "IFM/3"),
       "IFM/3 but the depth byte is 2"},
      {"PLY/ of two points",
       Replaced(Replaced(good, "PLY/3,", "!LY/3,"), "PLY/4,", "!LY/4,"),
       "PLY/ points; at least 3"},
      {"a PLY/ point outside the raster",
       Replaced(good, "PLY/2,42.129211,-80.107686",
                "PLY/2,42.129211,-80.100000"),
       "outside the raster"},
      {"no text end where the header ends", Replaced(good, "\x1a", "!"),
       "0x1A"},
      {"trailing word off", last_word, "does not point at the row index"},
      {"row numbered wrong", row_number, "row 0: numbered 5"},
      {"row without its 0 byte", no_end, "row 199: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> faults = KapRuleFaults(c.file);
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_NE(all.find(c.fault), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace chartkit::test
