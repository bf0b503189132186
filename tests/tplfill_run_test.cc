// Run, in-process: the header fields from the positions and the type
// file, and the warning when the type file names no chart type.  The
// failures are in tplfill_program_test.cc.
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "common/error.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"
#include "tplfill/run.h"

namespace chartkit::tplfill {
namespace {

using test::FolderEntries;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

const char kPositions[] = "41.30.25N 071.15.5W\n40.45S 70.30E\nignored x\n";

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::string error;  // message of the Error thrown, if any
};

RunResult RunIn(const TempFolder& folder) {
  RunResult result;
  std::ostringstream out, err;
  try {
    result.status = Run(folder.path(), out, err);
  } catch (const Error& e) {
    result.error = e.what();
  }
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(TplfillRunTest, FillsFieldsFromPositionsAndTypeFile) {
  TempFolder folder;
  WriteFile(folder / "tplfill.inf", kPositions);
  WriteFile(folder / "gridplan.ini", "tb\n");
  WriteFile(folder / "tplfill.hdr",
            "%a|%b|%c|%d|%e|%z%f|%g|%h|%z%i|%j|%l|%k%z");
  RunResult result = RunIn(folder);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(folder / "new.hdr"),
            " Topo Chart - not for navigational use|"
            "Topo Chart - not for navigational use|3000|2000|30000|\n"
            "2009|12|10/10/2009|\n"
            "41.504167|-071.258333|-40.75|70.5\n");
  EXPECT_EQ(FolderEntries(folder.path()),
            (std::set<std::string>{"gridplan.ini", "new.hdr", "tplfill.hdr",
                                   "tplfill.inf"}));
}

TEST(TplfillRunTest, TypeFileWithoutAKnownCodeOnlyWarns) {
  struct Case {
    std::optional<std::string> type_file;  // nullopt: no type file
    std::string expected_header;
    std::string warning_part;  // "" when no warning is expected
  };
  const std::string kTopo = "Topo Chart - not for navigational use";
  const std::string kEmpty = "[ ][][][][][2009]";
  const Case cases[] = {
      {"ts", "[ " + kTopo + "][" + kTopo + "][3000][2000][30000][2009]", ""},
      {"\n\t ts whatever follows\nus",
       "[ " + kTopo + "][" + kTopo + "][3000][2000][30000][2009]", ""},
      {"tsx", kEmpty, "first token 'tsx' is not a chart type code"},
      {"ts,", kEmpty, "first token 'ts,' is not a chart type code"},
      {"ChartType=ts", kEmpty, "'ChartType=ts' is not a chart type code"},
      {"US", kEmpty, "first token 'US' is not"},
      {"", kEmpty, "holds no chart type code"},
      {" \n\t\r\n", kEmpty, "holds no chart type code"},
      {std::nullopt, kEmpty, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_file.value_or("(no file)"));
    TempFolder folder;
    WriteFile(folder / "tplfill.inf", kPositions);
    if (c.type_file) WriteFile(folder / "gridplan.ini", *c.type_file);
    WriteFile(folder / "tplfill.hdr", "[%a][%b][%c][%d][%e][%f]");
    RunResult result = RunIn(folder);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(folder / "new.hdr"), c.expected_header);
    if (c.warning_part.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      const std::string prefix =
          "tplfill: warning: " + (folder / "gridplan.ini");
      EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
      EXPECT_NE(result.err.find(c.warning_part), std::string::npos)
          << result.err;
      EXPECT_NE(result.err.find("us, ub, ps, pb, ts, tb"), std::string::npos)
          << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
  }
}

// Without a chart type profile the warning names exactly the placeholders
// among %a to %e that the template used, and there is none when it used
// none of them.
TEST(TplfillRunTest, WarningNamesTheFieldsWrittenEmpty) {
  const struct {
    const char* templ;
    const char* written_empty;  // "" when no warning is expected
    const char* unknown = "";   // the placeholders that name nothing
  } cases[] = {
      {"[%a][%b][%c][%d][%e][%f]",
       "the title, the pixel size and the scale (%a %b %c %d %e) were "
       "written empty"},
      {"SC=%e%z", "the scale (%e) was written empty"},
      {"NA=%a RA=%c,%d",
       "the title and the pixel size (%a %c %d) were "
       "written empty"},
      {"%b %\n e", "the title and the scale (%b %e) were written empty"},
      {"DATE=%h%zPOS=%i,%j %A %E", "", "%A, %E"},
      {"%%e %%a", "", "%%"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    TempFolder folder;
    WriteFile(folder / "tplfill.inf", kPositions);
    WriteFile(folder / "gridplan.ini", "PS\n");
    WriteFile(folder / "tplfill.hdr", c.templ);
    RunResult result = RunIn(folder);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 0);
    std::string expected;
    if (!std::string(c.unknown).empty()) {
      expected += "tplfill: warning: " + (folder / "tplfill.hdr") +
                  ": unknown placeholders " + c.unknown + " write nothing\n";
    }
    if (!std::string(c.written_empty).empty()) {
      expected += "tplfill: warning: " + (folder / "gridplan.ini") +
                  ": first token 'PS' is not a chart type code "
                  "(expected one of us, ub, ps, pb, ts, tb); " +
                  c.written_empty + "\n";
    }
    EXPECT_EQ(result.err, expected);
  }
}
}  // namespace
}  // namespace chartkit::tplfill
