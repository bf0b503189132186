// The corner position file as the header filler reads it: every form it
// writes is accepted, and the positions arrive in the header as the
// rectangle that holds the sheet, to the filler's own precision.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "common/sheet_margin.h"
#include "common/tile_list.h"
#include "gtest/gtest.h"
#include "kapmake/corners.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

// The header filler writes six significant digits of the fraction of a
// degree: up to half a millionth of a degree off, 5.6 cm of latitude.
constexpr double kFillerPrecision = 0.5e-6 + 1e-12;  // degrees

TEST(CornersThroughTplfillTest, HeaderHoldsTheSheetsRectangle) {
  const std::pair<const char*, const char*> cases[] = {
      {"usq573046640.jpg = 17 573000 4664499 573749 4664000", "N"},
      {"ts3004984.jpg = 33 300000 4991999 311999 4984000", "N"},
      {"tb3846240.jpg = 56 384000 6367999 575999 6240000", "S"},
      // West of Greenwich and near the equator: small degrees, both signs.
      {"ps1560000.jpg = 30 756000 1999 758999 0", "N"},
      {"ps7449998.jpg = 31 244000 9999999 246999 9998000", "S"},
  };
  double worst = 0;
  for (auto [line, hemisphere] : cases) {
    SCOPED_TRACE(line);
    test::TempFolder folder;
    test::RunResult corners = test::RunProgramIn(
        KAPMAKE_PROGRAM,
        {"--corners", std::string("--hemisphere=") + hemisphere,
         std::string("--sheet=") + line},
        folder.path());
    ASSERT_EQ(corners.status, 0) << corners.err;
    test::WriteFile(folder / "gridplan.ini", "us\n");
    // Spaces in a template are dropped; %4 writes four.
    test::WriteFile(folder / "tplfill.hdr", "%i%4%j%4%l%4%k%z");
    test::RunResult fill =
        test::RunProgramIn(TPLFILL_PROGRAM, {}, folder.path());
    ASSERT_EQ(fill.status, 0) << fill.err;
    EXPECT_EQ(fill.err, "");
    std::istringstream header(test::ReadFile(folder / "new.hdr"));
    LatLonBox read;
    ASSERT_TRUE(header >> read.north >> read.west >> read.south >> read.east);

    // The rectangle holds the sheet and its margin: 8 of the 3000 pixels
    // across it.
    Sheet sheet = ParseSheetLine(line);
    LatLonBox box = SheetLatLonBox(
        GrownSheet(sheet, 8 * (sheet.east_max - sheet.east_min) / 3000),
        *ParseHemisphereLetter(hemisphere));
    EXPECT_NEAR(read.north, box.north, kFillerPrecision);
    EXPECT_NEAR(read.west, box.west, kFillerPrecision);
    EXPECT_NEAR(read.south, box.south, kFillerPrecision);
    EXPECT_NEAR(read.east, box.east, kFillerPrecision);
    worst = std::max({worst, std::fabs(read.north - box.north),
                      std::fabs(read.south - box.south),
                      std::fabs(read.west - box.west),
                      std::fabs(read.east - box.east)});
  }
  std::cout << "header positions off the rectangle by at most " << worst
            << " degrees (" << worst * 111320 * 100 << " cm of latitude)\n";
}

}  // namespace
}  // namespace chartkit::kapmake
