// The chart types: which codes there are, and each type's row seen through
// what the programs make of it (sheet size and names in the planner's tile
// list, title, pixel size and scale in the filler's header).
#include "common/chart_type.h"

#include <sstream>
#include <string>

#include "gridplan/run.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"
#include "tplfill/run.h"

namespace chartkit {
namespace {

TEST(ChartTypeTest, CodesAreMatchedExactly) {
  for (const std::string code : {"us", "ub", "ps", "pb", "ts", "tb"}) {
    const ChartType* type = FindChartType(code);
    ASSERT_NE(type, nullptr) << code;
    EXPECT_EQ(type->code, code);
  }
  for (const std::string& code :
       {std::string(), std::string("US"), std::string("u"), std::string("us "),
        std::string(" us"), std::string("xx"), std::string("usq"),
        std::string("tsx"), std::string("ts,"), std::string("ChartType=ts"),
        std::string("t"), std::string("us\0", 3)}) {
    EXPECT_EQ(FindChartType(code), nullptr) << code;
  }
  EXPECT_EQ(ChartTypeCodeList(), "us, ub, ps, pb, ts, tb");
  EXPECT_EQ(ChartTypeCodeList(" or "), "us, ub, ps, pb, ts or tb");
}

// One row per chart type: the planner run over the worked example's region
// (UTM zone 17, Left 573112, Bottom 4666087, Right 575394, Top 4664126),
// then the filler run with the type's code.
TEST(ChartTypeTest, EachTypeThroughBothPrograms) {
  const struct {
    const char* code;
    const char* bounds;  // Left, Bottom, Right and Top as reported
    int sheets;
    const char* first_tile;  // the tile list's first line
    const char* header;
  } cases[] = {
      {"us", "573000 4666500 576000 4664000", 30,
       "usq573046640.jpg = 17 573000 4664499 573749 4664000",
       " Color Photo - not for navigational use|Color Photo - not for "
       "navigational use|3000|2000|15000"},
      {"ub", "564000 4672000 576000 4664000", 4,
       "ubq5644664.jpg = 17 564000 4671999 575999 4664000",
       " Color Photo - not for navigational use|Color Photo - not for "
       "navigational use|3000|2000|15000"},
      {"ps", "573000 4668000 576000 4664000", 6,
       "psq5734664.jpg = 17 573000 4665999 575999 4664000",
       " B&W Photo - not for navigational use|B&W Photo - not for "
       "navigational use|3000|2000|15000"},
      {"pb", "552000 4672000 576000 4656000", 4,
       "pbq5524656.jpg = 17 552000 4671999 575999 4656000",
       " B&W Photo - not for navigational use|B&W Photo - not for "
       "navigational use|3000|2000|15000"},
      {"ts", "564000 4672000 576000 4664000", 4,
       "tsq5644664.jpg = 17 564000 4671999 575999 4664000",
       " Topo Chart - not for navigational use|Topo Chart - not for "
       "navigational use|3000|2000|30000"},
      {"tb", "384000 4736000 576000 4608000", 4,
       "tbq3844608.jpg = 17 384000 4735999 575999 4608000",
       " Topo Chart - not for navigational use|Topo Chart - not for "
       "navigational use|3000|2000|30000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    test::TempFolder root;
    test::MakeFolder(root / "run");
    test::MakeFolder(root / "work");
    test::WriteFile(root / "skysheet.ini", std::string("ChartType=") + c.code +
                                               "\nWorkPath=../work\n"
                                               "ChartPath=../kap CLEAN=0 "
                                               "DEBUG=0\n");
    test::WriteFile(root / "work/TerraFetcherRegion.txt",
                    "x x 17 573112 4666087 x x x x 575394 4664126\n");
    std::ostringstream out, err;
    ASSERT_EQ(gridplan::Run(root / "run", out, err), 0);
    std::istringstream bounds(c.bounds);
    std::string left, bottom, right, top;
    bounds >> left >> bottom >> right >> top;
    EXPECT_EQ(out.str(),
              "r_file=../work/TerraFetcherRegion.txt\n"
              "tf_file=../work/terrafetcher.txt\n"
              "Region    =17\n"
              "Left      =" +
                  left + "\nBottom    =" + bottom + "\nRight     =" + right +
                  "\nTop       =" + top + "\nConfiguration generated for " +
                  std::to_string(c.sheets) + " charts.\n");
    const std::string tiles = test::ReadFile(root / "work/terrafetcher.txt");
    EXPECT_EQ(tiles.substr(0, tiles.find('\n')), c.first_tile);

    test::WriteFile(root / "work/tplfill.inf", "41.30N 071.15W 41.0N 070.0W");
    test::WriteFile(root / "work/gridplan.ini", std::string(c.code) + "\n");
    test::WriteFile(root / "work/tplfill.hdr", "%a|%b|%c|%d|%e");
    ASSERT_EQ(tplfill::Run(root / "work", out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(test::ReadFile(root / "work/new.hdr"), c.header);
  }
}

}  // namespace
}  // namespace chartkit
