// The built tplfill program run in temporary folders: the fixture folder's
// inputs must give its expected header byte for byte, and every way a run
// can fail must leave the folder as it was.
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::FolderEntries;
using test::ReadFile;
using test::RunProgramIn;
using test::RunResult;
using test::TempFolder;
using test::WriteFile;

const std::string kProgram = TPLFILL_BINARY;
const std::string kFixtures = TPLFILL_FIXTURES;

// A folder holding the fixture's three input files.
void CopyFixtureInputs(const TempFolder& folder) {
  for (const char* name : {"tplfill.inf", "gridplan.ini", "tplfill.hdr"}) {
    WriteFile(folder / name, ReadFile(kFixtures + "/" + name));
  }
}

const std::set<std::string> kInputNames = {"gridplan.ini", "tplfill.hdr",
                                           "tplfill.inf"};
const std::set<std::string> kAllNames = {"gridplan.ini", "new.hdr",
                                         "tplfill.hdr", "tplfill.inf"};

constexpr char kUnknownPlaceholderWarning[] =
    "tplfill: warning: tplfill.hdr: unknown placeholders %Q write nothing\n";

TEST(TplfillProgramTest, FillsTheFixtureHeader) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  // An existing header is replaced as a whole, never appended to.
  WriteFile(folder / "new.hdr", std::string(10000, 'o'));
  RunResult result = RunProgramIn(kProgram, {}, folder.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  // The fixture's template holds one placeholder that names nothing.
  EXPECT_EQ(result.err, std::string(kUnknownPlaceholderWarning));
  EXPECT_TRUE(ReadFile(folder / "new.hdr") ==
              ReadFile(kFixtures + "/expected.hdr"));
  EXPECT_EQ(FolderEntries(folder.path()), kAllNames);
}

TEST(TplfillProgramTest, UnknownChartTypeWarnsAndWritesTheHeader) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  WriteFile(folder / "gridplan.ini", "PS\n");
  RunResult result = RunProgramIn(kProgram, {}, folder.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err,
      std::string(kUnknownPlaceholderWarning) +
          "tplfill: warning: gridplan.ini: first token 'PS' is not a chart "
          "type code (expected one of us, ub, ps, pb, ts, tb); the title, "
          "the pixel size and the scale (%a %b %c %d %e) were written "
          "empty\n");
  std::string header = ReadFile(folder / "new.hdr");
  EXPECT_NE(header.find("BSB/NA= ,NU=000,RA=,,DU=254\nKNP/SC=,GD=WGS84"),
            std::string::npos)
      << header;
}

// The real program's wiring of the command line; the cases of every
// argument are in program_test.cc.
TEST(TplfillProgramTest, HelpAndWrongArgumentSmoke) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  RunResult help = RunProgramIn(kProgram, {"--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tplfill\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("                us, ub, ps, pb, ts or tb\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("%e  the scale, 15000 or 30000\n"), std::string::npos)
      << help.out;
  EXPECT_EQ(help.err, "");
  RunResult wrong = RunProgramIn(kProgram, {"new.hdr"}, folder.path());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  // One line saying what is wrong and where to look; not the whole help.
  EXPECT_EQ(wrong.err,
            "tplfill: usage error: unexpected argument 'new.hdr'\n"
            "Try 'tplfill --help' for more information.\n");
  EXPECT_EQ(FolderEntries(folder.path()), kInputNames);
}

// ------------------------------------------------------------- failures

// The filler's folder: positions, type and template (no file when
// nullopt).  The default files make kHeader.
struct FillerFolder {
  TempFolder root;
  std::optional<std::string> positions = "41.30.25N 071.15.5W 41.0N 070.0W\n";
  std::optional<std::string> type = "us\n";
  std::optional<std::string> templ = "NA=%a%zPLY=%i,%j;%l,%k%z";

  std::string operator/(const std::string& name) const { return root / name; }
};

constexpr char kHeader[] =
    "NA= Color Photo - not for navigational use\n"
    "PLY=41.504167,-071.258333;41,-070\n";
constexpr char kUntitledHeader[] = "NA= \nPLY=41.504167,-071.258333;41,-070\n";

// What a case must end in: exit status 1 with an error line that holds
// MESSAGE (or is exactly MESSAGE), or exit status 0 with new.hdr HEADER
// (or a copy of the template) and, when WARNING is not empty, a warning
// line holding it.
struct Outcome {
  bool error;
  bool exact;
  std::string message;
  std::string header = "";
  std::string warning = "";
  bool copies_template = false;
};
Outcome Fails(std::string part) { return {true, false, std::move(part)}; }
Outcome FailsWith(std::string message) {
  return {true, true, std::move(message)};
}
Outcome Works(std::string header, std::string warning = "") {
  return {false, false, "", std::move(header), std::move(warning)};
}
Outcome CopiesTemplate() { return {false, false, "", "", "", true}; }

struct FillerCase {
  const char* name;
  std::function<void(FillerFolder&)> spoil;
  Outcome outcome;
};

void PrintTo(const FillerCase& c, std::ostream* out) { *out << c.name; }

using test::HugeToken;
using test::WithNul;

std::vector<FillerCase> FillerCases() {
  using F = FillerFolder;
  auto positions = [](std::optional<std::string> text) {
    return [text](F& f) { f.positions = text; };
  };
  auto templ = [](std::string text) {
    return [text](F& f) { f.templ = text; };
  };
  return {
      {"NoPositionFile", positions(std::nullopt),
       Fails("tplfill.inf: cannot open")},
      {"EmptyPositions", positions(""), Fails("holds 0 token")},
      {"BlankPositions", positions(" \n"),
       Fails("tplfill.inf: holds 0 token(s) where four positions are needed")},
      {"SeparatorOnlyPositions", positions(" \r\n\t\v\f"),
       Fails("holds 0 token")},
      {"ThreePositions", positions("41.30N 071.0W 40.0N\n"),
       Fails("holds 3 token(s) where four positions are needed")},
      {"ThreePositionsMessage", positions("41.30.25N 071.15.5W 41.20.0N\n"),
       FailsWith("tplfill.inf: holds 3 token(s) where four positions are "
                 "needed (latitude and longitude of two positions, e.g. "
                 "41.30.25N 071.15.5W); the longitude of the second position "
                 "is missing")},
      {"BadPosition", positions("41.30N 071.0W 40.0N 70.60E\n"),
       Fails("tplfill.inf: token 4 '70.60E' (longitude of the second "
             "position)")},
      {"PositionWithoutPoint",
       positions("41.30.25N 071W 41.20.0N 071.05.75W\n"),
       FailsWith("tplfill.inf: token 2 '071W' (longitude of the first "
                 "position) has no '.' after its degrees; expected a "
                 "longitude: one to three digits of degrees, '.', the minutes "
                 "(digits with at most one '.', or nothing) and E or W, e.g. "
                 "071.15.5W")},
      {"SixtyMinutes", positions("41.30.25N 071.15.5W 41.60N 071.05.75W\n"),
       FailsWith("tplfill.inf: token 3 '41.60N' (latitude of the second "
                 "position): minutes '60' are not a number from 0 up to "
                 "below 60")},
      {"HugeTokenPositions", [](F& f) { f.positions = HugeToken(); },
       Fails("(latitude of the first position) has no '.'")},
      {"NulBreaksAPosition",
       positions(WithNul("41", "N 071.15.5W 41.0N 070.0W")),
       Fails("41\\x00N' (latitude of the first position)")},
      {"NulInDegrees",
       positions(WithNul("4", "1.30.25N 071.15.5W 41.0N 070.0W")),
       Fails("degrees '4\\x001', not one to three digits")},
      {"NanMinutes", positions("41.nanN 071.15.5W 41.0N 070.0W"),
       Fails("'n' where the minutes")},
      {"InfiniteMinutes", positions("41.30N 071.-infW 41.0N 070.0W"),
       Fails("sign in its minutes")},
      {"HugeMinutes", positions("41.30N 071.15W 41.1e300N 070.0W"),
       Fails("'e' where the minutes")},
      {"HugeNegativeMinutes", positions("41.30N 071.15W 41.0N 070.-1e300W"),
       Fails("sign in its minutes")},
      {"HexadecimalMinutes", positions("41.0x1eN 071.0x1p4W 41.0N 070.0W"),
       Fails("'x' where the minutes")},
      // The token files skip a byte-order mark; the template is copied as
      // it is, mark included.
      {"ByteOrderMarks",
       [](F& f) {
         f.positions =
             "\xEF\xBB\xBF"
             "41.30.25N 071.15.5W 41.0N 070.0W\r\n";
         f.type = "\xEF\xBB\xBFus\r\n";
         f.templ = "\xEF\xBB\xBFNA=%a%zPLY=%i,%j;%l,%k%z";
       },
       Works("\xEF\xBB\xBF" + std::string(kHeader))},
      {"CrlfLineEnds",
       [](F& f) {
         f.positions = "41.30.25N\r\n071.15.5W\r\n41.0N\r\n070.0W\r\n";
         f.type = "us\r\n";
         f.templ = "NA=\r\n%a%z\r\nPLY=%i,%j;\r\n%l,%k%z\r\n";
       },
       Works(kHeader)},
      {"NoTemplate", [](F& f) { f.templ = std::nullopt; },
       Fails("tplfill.hdr: cannot open")},
      {"TemplateIsAFolder", [](F& f) { test::MakeFolder(f / "tplfill.hdr"); },
       Fails("tplfill.hdr: cannot open: is a folder")},
      // "%\xfe" names nothing: it writes nothing, and the warning says so.
      {"InvalidUtf8Template", templ("\xff\xc3\x28%z\x80%\xfe"),
       Works("\xff\xc3\x28\n\x80",
             "tplfill.hdr: unknown placeholders %\xfe write nothing")},
      {"NulInTemplate", templ(WithNul("a", WithNul("%z", ""))),
       Works(WithNul("a", WithNul("\n", "")))},
      {"HugeTokenTemplate", [](F& f) { f.templ = HugeToken(); },
       CopiesTemplate()},
      {"HugeTokenTypeFile", [](F& f) { f.type = HugeToken(); },
       Works(kUntitledHeader, "is not a chart type code")},
      {"InvalidUtf8TypeFile", [](F& f) { f.type = "\xc3\x28"; },
       Works(kUntitledHeader, "is not a chart type code")},
      {"PositionsIsAFolder", [](F& f) { test::MakeFolder(f / "tplfill.inf"); },
       Fails("is a folder")},
      {"PositionsIsAFifo", [](F& f) { test::MakeFifo(f / "tplfill.inf"); },
       Fails("tplfill.inf: cannot open")},
      {"TemplateIsAFifo", [](F& f) { test::MakeFifo(f / "tplfill.hdr"); },
       Fails("tplfill.hdr: cannot open")},
      {"TemplateIsASymlinkLoop",
       [](F& f) { test::MakeSymlinkLoop(f / "tplfill.hdr"); },
       Fails("tplfill.hdr: cannot open")},
      {"TypeFileIsAFifo", [](F& f) { test::MakeFifo(f / "gridplan.ini"); },
       Works(kUntitledHeader, "gridplan.ini: cannot open")},
      {"TypeFileIsASymlinkLoop",
       [](F& f) { test::MakeSymlinkLoop(f / "gridplan.ini"); },
       Works(kUntitledHeader, "gridplan.ini: cannot open")},
      {"HeaderIsAFolder",
       [](F& f) {
         test::MakeFolder(f / "new.hdr");
         WriteFile(f / "new.hdr/kept", "kept");
       },
       FailsWith("new.hdr: cannot create: Is a directory")},
  };
}

class FillerFailureTest : public ::testing::TestWithParam<FillerCase> {};

// A run ends either in one clear error line (exit status 1) with the
// folder exactly as it was, whether or not it held a previous new.hdr, or
// in the defined header; never in a crash, a hang or a stray file.
TEST_P(FillerFailureTest, ErrorOrDefinedResult) {
  const FillerCase& c = GetParam();
  for (bool previous_header : {true, false}) {
    // A run that works is checked over a previous header only.
    if (!c.outcome.error && !previous_header) continue;
    SCOPED_TRACE(previous_header ? "previous new.hdr" : "no new.hdr");
    FillerFolder folder;
    c.spoil(folder);
    const std::pair<const char*, const std::optional<std::string>*> files[] = {
        {"tplfill.inf", &folder.positions},
        {"gridplan.ini", &folder.type},
        {"tplfill.hdr", &folder.templ}};
    for (const auto& [name, text] : files) {
      if (*text && !test::FileExists(folder / name)) {
        WriteFile(folder / name, **text);
      }
    }
    if (previous_header && !test::FileExists(folder / "new.hdr")) {
      WriteFile(folder / "new.hdr", "previous\r\nheader");
    }
    const std::map<std::string, std::string> before =
        test::FolderSnapshot(folder.root.path());
    const std::set<std::string> entries = FolderEntries(folder.root.path());

    RunResult result = RunProgramIn(kProgram, {}, folder.root.path());
    EXPECT_EQ(result.out, "");
    if (c.outcome.error) {
      test::CheckFailedRun("tplfill", result, c.outcome.message,
                           c.outcome.exact);
      EXPECT_TRUE(test::FolderSnapshot(folder.root.path()) == before);
      continue;
    }
    EXPECT_EQ(result.status, 0) << test::Excerpt(result.err);
    EXPECT_EQ(FolderEntries(folder.root.path()), entries);
    // Compared without printing: the header may be 8 MiB.
    EXPECT_TRUE(ReadFile(folder / "new.hdr") ==
                (c.outcome.copies_template ? *folder.templ : c.outcome.header));
    if (c.outcome.warning.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.err.rfind("tplfill: warning: ", 0), 0u)
          << test::Excerpt(result.err);
      test::CheckOneShortLine(result.err);
      EXPECT_NE(result.err.find(c.outcome.warning), std::string::npos)
          << test::Excerpt(result.err);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FillerFailureTest,
                         ::testing::ValuesIn(FillerCases()),
                         [](const ::testing::TestParamInfo<FillerCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace chartkit
