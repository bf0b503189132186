// Damaged and hostile input files for both programs.  Each case builds a
// working folder layout, spoils one thing in it, runs the built program and
// checks that the run ends either in one clear error line (exit status 1)
// with every previous output byte for byte as it was, or in the defined
// result; never in a crash, a hang, a stray temporary file or a command run
// from a setting.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::FolderEntries;
using test::ReadFile;
using test::WriteFile;

// The build must define both macros as string literals. The programs are started with a test
// folder as working folder, so a relative path here would be looked up from that folder.
constexpr char kGridplan[] = GRIDPLAN_BINARY;
constexpr char kTplfill[] = TPLFILL_BINARY;
// A run that has not ended after this long is taken to hang; the deadline
// only bounds a broken run and is far above what any case needs.
constexpr char kDeadlineSeconds[] = "300";

// One token of 100 MB, made when the test runs.
std::string HugeToken() { return std::string(100 << 20, 'x'); }

// At most the first 300 bytes of TEXT, for failure messages.
std::string Excerpt(const std::string& text) {
  // A longer text comes out as 303 bytes, the first 300 and the dots, so a failed check on a 100
  // MB text does not flood the log.
  return text.size() <= 300 ? text : text.substr(0, 300) + "...";
}

// A diagnostic (an error or a warning) is one line, short enough to read.
void CheckOneShortLine(const std::string& text) {
  // This must come first. On an empty text size() - 1 wraps round to npos, which is also what find
  // returns, so the next check would pass. The assertion leaves only this helper; the calling test
  // goes on.
  ASSERT_FALSE(text.empty());
  // The first newline must be the last byte, which rules out both a missing line end and a second
  // line: "ab\n" gives 2 on both sides.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << Excerpt(text);
  // A NUL from the input may show up in a message as the four characters \x00, but not as a raw
  // byte.
  EXPECT_EQ(text.find('\0'), std::string::npos) << Excerpt(text);
  // Several cases feed in a 100 MB token; this bound fails if the program quotes it whole.
  EXPECT_LE(text.size(), 8192u) << Excerpt(text);
}

// BEFORE, a NUL byte, AFTER.
std::string WithNul(const std::string& before, const std::string& after) {
  // The NUL is added as a char because a C string literal converted to std::string would stop at
  // it. Nested calls give a text with several NUL bytes.
  return before + '\0' + after;
}

test::RunResult RunWithDeadline(const std::string& program,
                                const std::string& folder) {
  // timeout sends TERM at the deadline and KILL ten seconds later if the program is still there.
  // It reports 124 for a run that TERM stops and passes on the program's own status when that ends
  // in time.
  test::RunResult result = test::RunProgramIn(
      "/usr/bin/timeout", {"-k", "10", kDeadlineSeconds, program}, folder);
  // This is an expectation because an assertion cannot be used in a function that returns a value;
  // the caller still gets the result to check.
  EXPECT_NE(result.status, 124) << program << " hangs";
  return result;
}

// Makes one level only, so parent folders must be made first, and a path that already exists is a
// failure.
void MakeFolder(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}
// A plain open for reading blocks on a FIFO that has no writer, so a program that opened it that
// way would sit until the deadline instead of reporting an error.
void MakeFifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}
// Two links that point at each other: following either one never reaches a file, and the system
// gives up with an error on open.
void MakeSymlinkLoop(const std::string& path) {
  ASSERT_EQ(symlink((path + ".loop").c_str(), path.c_str()), 0);
  ASSERT_EQ(symlink(path.c_str(), (path + ".loop").c_str()), 0);
}

// What a case must end in: an error whose line holds MESSAGE, or exit
// status 0 with the outputs the case checks itself.
struct Outcome {
  bool error;
  std::string message;
};
// MESSAGE needs to be only a part of the error line, so a case can name the detail that matters
// and leave the rest of the wording free.
Outcome Fails(std::string message) { return {true, std::move(message)}; }
Outcome Works() { return {false, ""}; }

// Checks RESULT against OUTCOME for PROGRAM; on an error also that the
// previous outputs PATHS still hold PREVIOUS.
void CheckOutcome(const std::string& program, const test::RunResult& result,
                  const Outcome& outcome, const std::vector<std::string>& paths,
                  const std::string& previous) {
  // On success neither the message nor PATHS is looked at; the calling test compares the new
  // outputs.
  if (!outcome.error) {
    EXPECT_EQ(result.status, 0) << Excerpt(result.err);
    return;
  }
  EXPECT_EQ(result.status, 1);
  std::string head = program + ": error: ";
  // compare looks at no more than the length of head and starts at 0, so an error text shorter
  // than head counts as a mismatch and does not throw.
  EXPECT_EQ(result.err.compare(0, head.size(), head), 0) << Excerpt(result.err);
  CheckOneShortLine(result.err);
  EXPECT_NE(result.err.find(outcome.message), std::string::npos)
      << Excerpt(result.err);
  for (const std::string& path : paths) {
    EXPECT_EQ(ReadFile(path), previous) << path;
  }
}

// ---------------------------------------------------------------- gridplan

// ROOT/skysheet.ini; the planner runs in ROOT/run; the region file and the
// tile list are in ROOT/work; the batch script is ROOT/runall.sh.  The
// default region gives the one sheet (0, 0).
struct PlannerFolder {
  test::TempFolder root;
  std::string settings = "ChartType=us\nWorkPath=../work\nChartPath=../kap\n";
  // Token 3 is the region, tokens 4 and 5 are Left and Bottom, tokens 10 and 11 Right and Top;
  // each x fills a place whose value does not matter here. The bounds 0, -500, -750, 0 become 0
  // 499 749 0 in the tile list.
  std::string region = "x x 17 0 -500 x x x x -750 0\n";

  std::string SettingsPath() const { return root / "skysheet.ini"; }
  std::string RegionPath() const {
    return root / "work/TerraFetcherRegion.txt";
  }
  std::string TilesPath() const { return root / "work/terrafetcher.txt"; }
  std::string BatchPath() const { return root / "runall.sh"; }
};

struct PlannerCase {
  const char* name;
  // Either changes the texts in the folder object or puts something of its own at one of the
  // paths; the test then fills in whatever is still absent.
  std::function<void(PlannerFolder&)> spoil;
  Outcome outcome;
  std::string tiles;  // the tile list when the run works
};

// The bounds are fixed to those of the default region, so a case that works must give bounds of
// the same value, in whatever notation.
std::string OneSheetTiles(const std::string& name, const std::string& region) {
  return name + ".jpg = " + region + " 0 499 749 0\n";
}

// googletest finds this by argument type, so it must stay in the namespace of PlannerCase. Without
// it a failing case would be printed as raw object bytes.
void PrintTo(const PlannerCase& c, std::ostream* out) { *out << c.name; }

class PlannerHostileTest : public ::testing::TestWithParam<PlannerCase> {};

TEST_P(PlannerHostileTest, ErrorOrDefinedResult) {
  const PlannerCase& c = GetParam();
  PlannerFolder folder;
  for (const char* name : {"run", "work", "kap", "bin"}) {
    MakeFolder(folder.root / name);
  }
  const std::string previous = "previous output\n";
  // Old outputs are in place before the run, so an error can be shown to leave them alone and a
  // success to replace them.
  WriteFile(folder.TilesPath(), previous);
  WriteFile(folder.BatchPath(), previous);
  c.spoil(folder);
  // A folder, FIFO or link loop put here by spoil has to count as existing; otherwise the default
  // text would be written to it and the case lost.
  if (!test::FileExists(folder.SettingsPath())) {
    WriteFile(folder.SettingsPath(), folder.settings);
  }
  if (!test::FileExists(folder.RegionPath())) {
    WriteFile(folder.RegionPath(), folder.region);
  }
  // Listed after spoil and the defaults, and with both outputs already present, so a correct run
  // changes no names and a leftover temporary file shows up as a difference.
  std::set<std::string> root_before = FolderEntries(folder.root.path());
  std::set<std::string> work_before = FolderEntries(folder.root / "work");

  test::RunResult result = RunWithDeadline(kGridplan, folder.root / "run");
  CheckOutcome("gridplan", result, c.outcome,
               {folder.TilesPath(), folder.BatchPath()}, previous);
  EXPECT_EQ(FolderEntries(folder.root.path()), root_before);
  EXPECT_EQ(FolderEntries(folder.root / "work"), work_before);
  EXPECT_EQ(FolderEntries(folder.root / "run"), std::set<std::string>{});
  if (!c.outcome.error) {
    EXPECT_EQ(ReadFile(folder.TilesPath()), c.tiles);
    // The sheet name is taken from the expected tile line, "usq00" from "usq00.jpg = 17 ...", so
    // the tile list and the batch script are checked for the same name.
    std::string name = c.tiles.substr(0, c.tiles.find(".jpg"));
    std::string batch = ReadFile(folder.BatchPath());
    EXPECT_NE(batch.find("\n\n./bin/mkchart.sh " + name +
                         " $CPATH $KPATH $CLEAN $DEBUG $IPATH\n\nexit\n"),
              std::string::npos)
        << batch;
  }
}

std::vector<PlannerCase> PlannerCases() {
  using F = PlannerFolder;
  // The text is captured by value because the returned function runs long after this call has
  // ended.
  auto settings = [](std::string text) {
    return [text](F& f) { f.settings = text; };
  };
  auto region = [](std::string text) {
    return [text](F& f) { f.region = text; };
  };
  // The list is built before the tests run, so the huge tokens are made inside the lambdas and not
  // stored here. Sheet names depend on the region token: 17 gives usq00, while the damaged tokens
  // give us00 and are copied to the tile list byte for byte. In the hexadecimal case -0x1F4 is
  // -500 and -0x2eep0 is -750, the default bounds again.
  return {
      {"EmptySettings", settings(""), Fails("ChartType '' is not"), ""},
      {"SeparatorOnlySettings", settings(" \t\r\n\v\f \n"),
       Fails("ChartType '' is not"), ""},
      {"HugeTokenSettings", [](F& f) { f.settings = HugeToken(); },
       Fails("ChartType '' is not"), ""},
      {"HugeChartType", [](F& f) { f.settings = "ChartType=" + HugeToken(); },
       Fails("is not a chart type code"), ""},
      {"NulInChartType", settings(WithNul("ChartType=us", " WorkPath=x")),
       Fails("ChartType 'us\\x00' is not"), ""},
      {"NulInWorkPath",
       settings(WithNul("ChartType=us WorkPath=../work", "/x")),
       Fails("NUL byte"), ""},
      {"InvalidUtf8RegionNumber",
       region("x x \xff\xc3\x28 0 -500 x x x x -750 0"), Works(),
       OneSheetTiles("us00", "\xff\xc3\x28")},
      {"NulInRegionTokens",
       region(WithNul("x x 1", WithNul("7 0", "9 -500 x x x x -750 0"))),
       Works(), OneSheetTiles("us00", WithNul("1", "7"))},
      {"CrlfLineEnds",
       [](F& f) {
         // The carriage return has to separate tokens as a blank does; if it stuck to one, the
         // type would be "us\r" and the region "17\r", and neither would match.
         f.settings = "ChartType=us\r\nWorkPath=../work\r\n";
         f.region = "x x\r\n17\r\n0 -500\r\nx x x x\r\n-750 0\r\n";
       },
       Works(), OneSheetTiles("usq00", "17")},
      {"SettingsIsAFolder", [](F& f) { MakeFolder(f.SettingsPath()); },
       Fails("is a folder"), ""},
      {"RegionIsAFifo", [](F& f) { MakeFifo(f.RegionPath()); },
       Fails("TerraFetcherRegion.txt: cannot open"), ""},
      {"RegionIsASymlinkLoop", [](F& f) { MakeSymlinkLoop(f.RegionPath()); },
       Fails("TerraFetcherRegion.txt: cannot open"), ""},
      {"EmptyRegion", region(""), Fails("holds 0 tokens"), ""},
      {"SeparatorOnlyRegion", region("\r\n\r\n \f\v\t"),
       Fails("holds 0 tokens"), ""},
      {"HugeTokenRegion", [](F& f) { f.region = HugeToken(); },
       Fails("holds 1 token"), ""},
      {"LeftHuge", region("x x 17 1e300 -500 x x x x -750 0"), Fails("Left"),
       ""},
      {"BottomHugeNegative", region("x x 17 0 -1e300 x x x x -750 0"),
       Fails("Bottom"), ""},
      {"RightNan", region("x x 17 0 -500 x x x x nan 0"), Fails("Right"), ""},
      {"TopInfinite", region("x x 17 0 -500 x x x x -750 inf"), Fails("Top"),
       ""},
      {"LeftNegativeInfinite", region("x x 17 -INFINITY -500 x x x x -750 0"),
       Fails("Left"), ""},
      {"HexadecimalBounds", region("x x 17 0x0 -0x1F4 x x x x -0x2eep0 0X0"),
       Works(), OneSheetTiles("usq00", "17")},
      {"HexadecimalBoundTooBig", region("x x 17 0 -500 x x x x 0x1p40 0"),
       Fails("Right"), ""},
  };
}

// googletest needs names that are unique within the suite and made of letters, digits and
// underscores, so this holds for the name of each case.
INSTANTIATE_TEST_SUITE_P(Files, PlannerHostileTest,
                         ::testing::ValuesIn(PlannerCases()),
                         [](const ::testing::TestParamInfo<PlannerCase>& param) {
                           return std::string(param.param.name);
                         });

// WorkPath values that a shell would act on: the batch script must hand
// them to the per-chart script exactly, and nothing in them may run.
TEST(PlannerShellValues, WorkPathIsPassedLiterallyAndRunsNothing) {
  // Blanks would end the setting, so ${IFS} stands in for one and becomes a separator only if a
  // shell expands it. The values cover command substitution in both forms, both kinds of quote, a
  // backslash before $ and at the very end, and a variable followed by a second command.
  const std::vector<std::string> work_paths = {"../w$(touch${IFS}pwned)",
                                               "../w`touch${IFS}pwned`",
                                               "../w\"x\"",
                                               "../w'x'",
                                               "../w\\$(touch${IFS}pwned)\\",
                                               "../w$HOME;touch${IFS}pwned"};
  for (const std::string& work_path : work_paths) {
    SCOPED_TRACE(work_path);
    test::TempFolder root;
    MakeFolder(root / "run");
    MakeFolder(root / "bin");
    // The path goes through run and back up, so run must exist already; the folder itself lands
    // beside it in the root.
    MakeFolder(root / "run/" + work_path);
    WriteFile(root / "skysheet.ini", "ChartType=us WorkPath=" + work_path);
    WriteFile(root / "run/" + work_path + "/TerraFetcherRegion.txt",
              "x x 17 0 -500 x x x x -750 0");
    // The per-chart script records each argument on a line of its own.
    WriteFile(root / "bin/mkchart.sh",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done "
              ">> calls\n",
              0755);

    test::RunResult plan = RunWithDeadline(kGridplan, root / "run");
    ASSERT_EQ(plan.status, 0) << plan.err;
    // The batch script calls ./bin/mkchart.sh, so it has to start in the root, one level above the
    // planner's working folder.
    test::RunResult shell = test::RunProgramIn(
        "/bin/sh", {"-c", "cd .. && /bin/sh ./runall.sh"}, root / "run");
    EXPECT_EQ(shell.status, 0) << shell.err;
    // Five variables follow the name in the batch command, yet one argument is expected after it:
    // an unquoted variable that is empty leaves no argument. Since calls is appended to, a second
    // call would show as extra lines.
    EXPECT_EQ(ReadFile(root / "calls"), "[usq00]\n[" + work_path + "]\n");
    // The two checks cover the folders in which a command could have run: the root for the batch
    // script, run for the planner.
    EXPECT_FALSE(test::FileExists(root / "pwned"));
    EXPECT_FALSE(test::FileExists(root / "run/pwned"));
  }
}

// ----------------------------------------------------------------- tplfill

// The header filler's folder: positions, type, template and a previous
// header.  The default files make kHeader.
struct FillerFolder {
  test::TempFolder root;
  // Degrees stand before the first dot and minutes after it: 41.30.25N is 41 + 30.25/60 =
  // 41.504167, and 071.15.5W is -(71 + 15.5/60) = -071.258333. The degree digits are kept as
  // written, hence the leading zero.
  std::string positions = "41.30.25N 071.15.5W 41.0N 070.0W\n";
  std::string type = "us\n";
  // %i,%j is the first position and %l,%k the second, latitude before longitude in both; %z ends a
  // line.
  std::string templ = "NA=%a%zPLY=%i,%j;%l,%k%z";

  std::string operator/(const std::string& name) const { return root / name; }
};

constexpr char kHeader[] =
    "NA= Color Photo - not for navigational use\n"
    "PLY=41.504167,-071.258333;41,-070\n";
// The result when the type cannot be used: the run still works, with a warning, and only the blank
// that starts the title is left of it.
constexpr char kUntitledHeader[] = "NA= \nPLY=41.504167,-071.258333;41,-070\n";

struct FillerCase {
  const char* name;
  std::function<void(FillerFolder&)> spoil;
  Outcome outcome;
  std::string header;            // new.hdr when the run works
  std::string warning;           // part of the warning line, or "" for none
  // Lets the 100 MB case compare with the text already in the folder object, so the case need not
  // hold a second copy.
  bool copies_template = false;  // new.hdr must equal the template instead
};

void PrintTo(const FillerCase& c, std::ostream* out) { *out << c.name; }

class FillerHostileTest : public ::testing::TestWithParam<FillerCase> {};

TEST_P(FillerHostileTest, ErrorOrDefinedResult) {
  const FillerCase& c = GetParam();
  FillerFolder folder;
  const std::string previous = "previous header\n";
  WriteFile(folder / "new.hdr", previous);
  // Runs after the old header is written and before the defaults, which fill only the names that
  // spoil left free.
  c.spoil(folder);
  const std::pair<const char*, const std::string*> files[] = {
      {"tplfill.inf", &folder.positions},
      {"gridplan.ini", &folder.type},
      {"tplfill.hdr", &folder.templ}};
  for (const auto& [name, text] : files) {
    if (!test::FileExists(folder / name)) WriteFile(folder / name, *text);
  }
  std::set<std::string> before = FolderEntries(folder.root.path());

  test::RunResult result = RunWithDeadline(kTplfill, folder.root.path());
  CheckOutcome("tplfill", result, c.outcome, {folder / "new.hdr"}, previous);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(FolderEntries(folder.root.path()), before);
  // For an error CheckOutcome has already compared new.hdr with the old header, so nothing is left
  // to check.
  if (c.outcome.error) return;
  // Compared without printing: the header may be 100 MB.
  EXPECT_TRUE(ReadFile(folder / "new.hdr") ==
              (c.copies_template ? folder.templ : c.header));
  if (c.warning.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // rfind with position 0 tries only the start of the text, so this tests for a prefix.
    EXPECT_EQ(result.err.rfind("tplfill: warning: ", 0), 0u)
        << Excerpt(result.err);
    CheckOneShortLine(result.err);
    EXPECT_NE(result.err.find(c.warning), std::string::npos)
        << Excerpt(result.err);
  }
}

std::vector<FillerCase> FillerCases() {
  using F = FillerFolder;
  auto positions = [](std::string text) {
    return [text](F& f) { f.positions = text; };
  };
  auto templ = [](std::string text) {
    return [text](F& f) { f.templ = text; };
  };
  // A bad positions file or template is an error, but a bad type file only warns and gives the
  // untitled header. NUL and invalid UTF-8 bytes in the template pass through, while the unknown
  // code %\xfe leaves nothing. Hexadecimal minutes are read as numbers: 0x1e is 30, giving 41.5,
  // and 0x1p4 is 16, giving 71.266667.
  return {
      {"EmptyPositions", positions(""), Fails("holds 0 token"), "", ""},
      {"SeparatorOnlyPositions", positions(" \r\n\t\v\f"),
       Fails("holds 0 token"), "", ""},
      {"HugeTokenPositions", [](F& f) { f.positions = HugeToken(); },
       Fails("(latitude of the first position) has no '.'"), "", ""},
      {"NulBreaksAPosition",
       positions(WithNul("41", "N 071.15.5W 41.0N 070.0W")),
       Fails("41\\x00N' (latitude of the first position)"), "", ""},
      {"NulInDegrees",
       positions(WithNul("4", "1.30.25N 071.15.5W 41.0N 070.0W")), Works(),
       WithNul("NA= Color Photo - not for navigational use\nPLY=4",
               "1.504167,-071.258333;41,-070\n"),
       ""},
      {"NanMinutes", positions("41.nanN 071.15.5W 41.0N 070.0W"),
       Fails("minutes 'nan'"), "", ""},
      {"InfiniteMinutes", positions("41.30N 071.-infW 41.0N 070.0W"),
       Fails("minutes '-inf'"), "", ""},
      {"HugeMinutes", positions("41.30N 071.15W 41.1e300N 070.0W"),
       Fails("minutes '1e300'"), "", ""},
      {"HugeNegativeMinutes", positions("41.30N 071.15W 41.0N 070.-1e300W"),
       Fails("minutes '-1e300'"), "", ""},
      {"HexadecimalMinutes", positions("41.0x1eN 071.0x1p4W 41.0N 070.0W"),
       Works(),
       "NA= Color Photo - not for navigational use\n"
       "PLY=41.5,-071.266667;41,-070\n",
       ""},
      {"CrlfLineEnds",
       [](F& f) {
         f.positions = "41.30.25N\r\n071.15.5W\r\n41.0N\r\n070.0W\r\n";
         f.type = "us\r\n";
         // Line ends in the template are dropped and only %z makes one, so this template, broken
         // over several lines, still gives kHeader.
         f.templ = "NA=\r\n%a%z\r\nPLY=%i,%j;\r\n%l,%k%z\r\n";
       },
       Works(), kHeader, ""},
      {"InvalidUtf8Template", templ("\xff\xc3\x28%z\x80%\xfe"), Works(),
       "\xff\xc3\x28\n\x80", ""},
      {"NulInTemplate", templ(WithNul("a", WithNul("%z", ""))), Works(),
       WithNul("a", WithNul("\n", "")), ""},
      {"HugeTokenTemplate", [](F& f) { f.templ = HugeToken(); }, Works(), "",
       "", true},
      {"HugeTokenTypeFile", [](F& f) { f.type = HugeToken(); }, Works(),
       kUntitledHeader, "is not a chart type code"},
      {"InvalidUtf8TypeFile", [](F& f) { f.type = "\xc3\x28"; }, Works(),
       kUntitledHeader, "is not a chart type code"},
      {"PositionsIsAFolder", [](F& f) { MakeFolder(f / "tplfill.inf"); },
       Fails("is a folder"), "", ""},
      {"PositionsIsAFifo", [](F& f) { MakeFifo(f / "tplfill.inf"); },
       Fails("tplfill.inf: cannot open"), "", ""},
      {"TemplateIsAFifo", [](F& f) { MakeFifo(f / "tplfill.hdr"); },
       Fails("tplfill.hdr: cannot open"), "", ""},
      {"TemplateIsASymlinkLoop",
       [](F& f) { MakeSymlinkLoop(f / "tplfill.hdr"); },
       Fails("tplfill.hdr: cannot open"), "", ""},
      {"TypeFileIsAFifo", [](F& f) { MakeFifo(f / "gridplan.ini"); }, Works(),
       kUntitledHeader, "gridplan.ini: cannot open"},
      {"TypeFileIsASymlinkLoop",
       [](F& f) { MakeSymlinkLoop(f / "gridplan.ini"); }, Works(),
       kUntitledHeader, "gridplan.ini: cannot open"},
  };
}

// Names need to be unique only within this suite, so CrlfLineEnds can be used for both programs.
INSTANTIATE_TEST_SUITE_P(Files, FillerHostileTest,
                         ::testing::ValuesIn(FillerCases()),
                         [](const ::testing::TestParamInfo<FillerCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace chartkit
