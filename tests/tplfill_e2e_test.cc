// Runs the built tplfill in temporary folders: the fixture folder's inputs
// must give its expected header byte for byte, and failures must leave the
// folder as it was.

#include <algorithm>
#include <cstdio>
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

// Both paths are macros that the build must define; without them the file does not compile.
const std::string kProgram = TPLFILL_PROGRAM;
const std::string kFixtures = TPLFILL_FIXTURES;

// A folder holding the fixture's three input files.
void CopyFixtureInputs(const TempFolder& folder) {
  // Each test works on its own copies, so it can overwrite or remove an input without changing the
  // fixture for the others.
  for (const char* name : {"tplfill.inf", "gridplan.ini", "tplfill.hdr"}) {
    WriteFile(folder / name, ReadFile(kFixtures + "/" + name));
  }
}

// Comparing the folder's entries with a full set of names also catches a file left behind, such as
// a temporary one, which a check for new.hdr alone would miss.
const std::set<std::string> kInputNames = {"gridplan.ini", "tplfill.hdr",
                                           "tplfill.inf"};
const std::set<std::string> kAllNames = {"gridplan.ini", "new.hdr",
                                         "tplfill.hdr", "tplfill.inf"};

TEST(TplfillEndToEndTest, FillsTheFixtureHeader) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  // An existing header is replaced as a whole, never appended to.
  WriteFile(folder / "new.hdr", std::string(10000, 'o'));
  RunResult result = RunProgramIn(kProgram, {}, folder.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The headers are compared inside EXPECT_TRUE, so a mismatch reports a failure without printing
  // both texts.
  EXPECT_TRUE(ReadFile(folder / "new.hdr") ==
              ReadFile(kFixtures + "/expected.hdr"));
  EXPECT_EQ(FolderEntries(folder.path()), kAllNames);
}

TEST(TplfillEndToEndTest, UnknownChartTypeWarnsAndWritesTheHeader) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  // Type codes are matched by case: "ps" is in the list of known codes, "PS" is not. An unknown
  // type costs a warning but not the run, so the status stays 0.
  WriteFile(folder / "gridplan.ini", "PS\n");
  RunResult result = RunProgramIn(kProgram, {}, folder.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "tplfill: warning: gridplan.ini: first token 'PS' is not a chart "
            "type code (expected one of us, ub, ps, pb, ts, tb); the title, "
            "the pixel size and the scale (%a %b %c %d %e) were written "
            "empty\n");
  std::string header = ReadFile(folder / "new.hdr");
  // Text around the empty placeholders must survive: "RA=,," still has its commas though both
  // pixel sizes are empty, and "SC=," has lost just the scale.
  EXPECT_NE(header.find("BSB/NA= ,NU=000,RA=,,DU=254\nKNP/SC=,GD=WGS84"),
            std::string::npos)
      << header;
}

TEST(TplfillEndToEndTest, ErrorsLeaveThePreviousHeaderUnchanged) {
  struct Case {
    const char* positions;
    const char* message;
  };
  // The messages are compared whole, so a change of wording in the program must be made here too.
  // The cases are a missing token, a token with no '.' after its degrees, and minutes out of
  // range: '41.60N' splits into 41 degrees and 60 minutes, and 60 itself is already too much.
  const Case cases[] = {
      {"41.30.25N 071.15.5W 41.20.0N\n",
       "tplfill: error: tplfill.inf: holds 3 token(s) where four positions "
       "are needed (latitude and longitude of two positions, e.g. 41.30.25N "
       "071.15.5W); the longitude of the second position is missing\n"},
      {"41.30.25N 071W 41.20.0N 071.05.75W\n",
       "tplfill: error: tplfill.inf: token 2 '071W' (longitude of the first "
       "position) has no '.' after its degrees; expected a longitude: one to "
       "three digits of degrees, '.', the minutes (digits with at most one "
       "'.', or nothing) and E or W, e.g. 071.15.5W\n"},
      {"41.30.25N 071.15.5W 41.60N 071.05.75W\n",
       "tplfill: error: tplfill.inf: token 3 '41.60N' (latitude of the "
       "second position): minutes '60' are not a number from 0 up to below "
       "60\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positions);
    TempFolder folder;
    CopyFixtureInputs(folder);
    WriteFile(folder / "tplfill.inf", c.positions);
    // An old header is put in place first, so that a run which empties or replaces it before
    // finding the error would be noticed.
    WriteFile(folder / "new.hdr", "previous header\n");
    RunResult result = RunProgramIn(kProgram, {}, folder.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(ReadFile(folder / "new.hdr"), "previous header\n");
    // The set allows the old new.hdr but nothing beside it, so a failed run may not leave a partly
    // written file.
    EXPECT_EQ(FolderEntries(folder.path()), kAllNames);
  }
}

TEST(TplfillEndToEndTest, MissingTemplateIsAnErrorAndWritesNothing) {
  TempFolder folder;
  CopyFixtureInputs(folder);
  std::remove((folder / "tplfill.hdr").c_str());
  RunResult result = RunProgramIn(kProgram, {}, folder.path());
  EXPECT_EQ(result.status, 1);
  // Just the start of the message is compared; what follows "cannot open" is left open.
  EXPECT_EQ(result.err.rfind("tplfill: error: tplfill.hdr: cannot open", 0), 0u)
      << result.err;
  // With the template gone and no earlier header, a new.hdr in the folder could come only from the
  // failed run.
  EXPECT_EQ(FolderEntries(folder.path()),
            (std::set<std::string>{"gridplan.ini", "tplfill.inf"}));
}

// Status 2 stands for a wrong command line, apart from the 1 of a run that fails on its files.
// Help and version are each accepted alone; given together they are refused.
TEST(TplfillEndToEndTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_start;
    const char* err_start;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: tplfill", ""},
      {{"-h"}, 0, "usage: tplfill", ""},
      {{"--version"}, 0, "tplfill (chartkit) ", ""},
      {{"--bogus"}, 2, "", "tplfill: unexpected argument '--bogus'\n"},
      {{"new.hdr"}, 2, "", "tplfill: unexpected argument 'new.hdr'\n"},
      {{"--help", "--version"}, 2, "", "tplfill: unexpected argument"},
  };
  for (const Case& c : cases) {
    // The trace reads the first argument, so every case needs at least one.
    SCOPED_TRACE(c.args[0]);
    TempFolder folder;
    CopyFixtureInputs(folder);
    RunResult result = RunProgramIn(kProgram, c.args, folder.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.rfind(c.out_start, 0), 0u) << result.out;
    EXPECT_EQ(result.err.rfind(c.err_start, 0), 0u) << result.err;
    if (c.status == 2) {
      // One line saying what is wrong, the usage line, and where to look;
      // not the whole help.
      EXPECT_NE(result.err.find("'\nusage: tplfill [--help | --version]\n"
                                "Try 'tplfill --help' for more "
                                "information.\n"),
                std::string::npos)
          << result.err;
      // Three newlines are the error line, the usage line and the "Try" line. The search above
      // begins at the quote that closes the argument, so the usage line must follow the error
      // directly.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3)
          << result.err;
    }
    // No option runs the filler.
    EXPECT_EQ(FolderEntries(folder.path()), kInputNames);
  }
}

}  // namespace
}  // namespace chartkit
