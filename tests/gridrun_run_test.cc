// A whole gridrun run on a project whose per-chart script is a stub: the
// calls it gets, the same as the batch script's; what is skipped as up to
// date; the exit status and what is printed.  Then the built program's
// command line and the errors before a batch starts.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_record.h"
#include "common/error.h"
#include "common/no_imagery.h"
#include "common/program.h"
#include "gridrun/run.h"
#include "gridrun/script_check.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::gridrun {
namespace {

// A stub for ./bin/mkchart.sh: it logs its arguments, each in <>, and the
// thread variable it got, fails for the sheets named in ../fail, and
// otherwise writes an empty chart KPATH/NAME.kap.  Asked for the template,
// it names ../template.hdr.
constexpr char kStub[] =
    "#!/bin/sh\n"
    "if [ \"$1\" = --template ]; then echo ../template.hdr; exit 0; fi\n"
    "{ printf '<%s>' \"$@\"; echo \" ${GDAL_NUM_THREADS-unset}\"; } "
    ">>../calls.log\n"
    "if grep -qx \"$1\" ../fail 2>/dev/null; then\n"
    "  echo \"mkchart.sh: error: $1: image: made to fail\" >&2; exit 1\n"
    "fi\n"
    "echo \"note for $1\" >&2\n"
    ": >\"$3/$1.kap\"\n";

// Settings whose values hold the characters a shell would expand, and an
// empty DEBUG, which the batch script passes as no argument.
constexpr char kSettings[] =
    "ChartType=us\nWorkPath=../w*[o]rk?\nChartPath=../ch?rts\nCLEAN=*\n"
    "DEBUG=\nTerraFetcherPath=/opt/[tf]\n";

class GridrunRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(root_ / "run");
    test::MakeFolder(root_ / "run/bin");
    test::MakeFolder(root_ / "w*[o]rk?");
    test::MakeFolder(root_ / "ch?rts");
    test::WriteFile(root_ / "skysheet.ini", kSettings);
    test::WriteFile(root_ / "run/bin/mkchart.sh", kStub, 0755);
    test::WriteFile(root_ / "template.hdr", "template\n");
    // Files that '*', '?' and '[' would match, were they expanded.
    test::WriteFile(root_ / "run/x", "");
    std::string list;
    for (const char* name : kNames) {
      list += std::string(name) + ".jpg = 17 573000 4664499 573749 4664000\n";
      test::WriteFile(root_ / ("w*[o]rk?/" + std::string(name) + ".jpg"), "");
    }
    test::WriteFile(root_ / "w*[o]rk?/terrafetcher.txt", list);
  }

  RunResult RunBatch(const Options& options) {
    out_.str("");
    err_.str("");
    return gridrun::Run(options, root_ / "run", out_, err_, false);
  }

  // The calls logged since the last look, and the log emptied.
  std::string TakeCalls() {
    std::string calls = test::ReadFile(root_ / "calls.log");
    test::WriteFile(root_ / "calls.log", "");
    return calls;
  }

  static constexpr const char* kNames[] = {"usq1", "usq2", "usq3", "usq4"};
  test::TempFolder root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(GridrunRunTest, CallsTheScriptAsTheBatchScriptWould) {
  // The batch script gridplan would write for these settings.
  std::string batch =
      "CPATH=\"../w*[o]rk?\"\nKPATH=\"../ch?rts\"\n"
      "CLEAN=\"*\"\nDEBUG=\"\"\nIPATH=\"/opt/[tf]\"\n\nset -f\n";
  for (const char* name : kNames) {
    batch += std::string("./bin/mkchart.sh ") + name +
             " $CPATH $KPATH $CLEAN $DEBUG $IPATH\n";
  }
  test::WriteFile(root_ / "runall.sh", batch + "\nexit\n");
  test::RunResult shell =
      test::RunProgramIn("/bin/sh", {"../runall.sh"}, root_ / "run");
  ASSERT_EQ(shell.status, 0) << shell.err;
  std::string by_shell = TakeCalls();
  EXPECT_EQ(by_shell.substr(0, by_shell.find('\n')),
            "<usq1><../w*[o]rk?><../ch?rts><*></opt/[tf]> unset");

  Options options;
  options.jobs = 1;
  options.force = true;
  RunResult result = RunBatch(options);
  EXPECT_EQ(result.status, kExitOk) << out_.str() << err_.str();
  EXPECT_EQ(TakeCalls(), by_shell);
}

TEST_F(GridrunRunTest, SkipsUpToDateChartsAndReportsFailures) {
  test::WriteFile(root_ / "fail", "usq3\n");
  Options options;
  options.jobs = 2;
  RunResult first = RunBatch(options);
  EXPECT_EQ(first.status, kExitError);
  EXPECT_EQ(first.stop_signal, 0);
  // The plan and the summary on standard output; the sheets, with their
  // failures and messages, on standard error.
  std::string out = out_.str();
  std::string err = err_.str();
  EXPECT_EQ(out.rfind("4 sheets: 0 up to date, 4 to make, 2 at a time.\n", 0),
            0u)
      << out;
  EXPECT_EQ(out.find("usq1"), std::string::npos) << out;
  // One counted line per sheet; each sheet's messages with it.
  for (const char* name : {"usq1", "usq2", "usq4"}) {
    EXPECT_NE(err.find("] " + std::string(name) + " ok "), std::string::npos)
        << err;
    EXPECT_NE(err.find("\n  note for " + std::string(name) + "\n"),
              std::string::npos)
        << err;
  }
  EXPECT_NE(err.find("] usq3 failed: mkchart.sh: error: usq3: image: made to "
                     "fail\n"),
            std::string::npos)
      << err;
  for (const char* count : {"[1/4] ", "[2/4] ", "[3/4] ", "[4/4] "}) {
    EXPECT_NE(err.find(count), std::string::npos) << count;
  }
  EXPECT_NE(out.find("3 made, 0 up to date, 1 failed (4 sheets) in "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nFailed: usq3\n"), std::string::npos) << out;
  // Two at once: each gets half the processors, at least one thread.
  std::string calls = TakeCalls();
  if (getenv("GDAL_NUM_THREADS") == nullptr) {
    EXPECT_EQ(calls.find("unset"), std::string::npos) << calls;
  }

  // Only the failed sheet again; once mended, nothing is left to do.
  RunResult second = RunBatch(options);
  EXPECT_EQ(second.status, kExitError);
  EXPECT_EQ(out_.str().rfind("4 sheets: 3 up to date, 1 to make, 1 at a "
                             "time.\n",
                             0),
            0u)
      << out_.str();
  // A lone sheet keeps all processors: no thread count is set.
  EXPECT_EQ(TakeCalls(), "<usq3><../w*[o]rk?><../ch?rts><*></opt/[tf]> " +
                             std::string(getenv("GDAL_NUM_THREADS") == nullptr
                                             ? "unset"
                                             : getenv("GDAL_NUM_THREADS")) +
                             "\n");
  test::WriteFile(root_ / "fail", "");
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(out_.str().rfind("4 sheets: 4 up to date, 0 to make.\n0 made, 4 "
                             "up to date, 0 failed (4 sheets) in ",
                             0),
            0u)
      << out_.str();
  TakeCalls();

  // A newer image, or a newer template, makes a chart out of date.
  test::WriteFile(root_ / "w*[o]rk?/usq2.jpg", "new");
  RunBatch(options);
  EXPECT_EQ(TakeCalls().substr(0, 6), "<usq2>");
  test::WriteFile(root_ / "template.hdr", "changed\n");
  RunBatch(options);
  EXPECT_NE(out_.str().find("4 sheets: 0 up to date, 4 to make"),
            std::string::npos)
      << out_.str();
  options.force = true;
  RunBatch(options);
  EXPECT_NE(out_.str().find("4 sheets: 4 to make (--force)"),
            std::string::npos);
  // The lock file is gone after each batch.
  EXPECT_EQ(test::FolderEntries(root_ / "ch?rts").count(".gridrun.lock"), 0u);
}

TEST_F(GridrunRunTest, SheetsWithoutImageryAreReportedApart) {
  // Two sheets over the sea: the image fetcher left a marker in place of
  // the image.  A marker beside an image counts for nothing.
  for (const char* name : {"usq2", "usq3"}) {
    std::string image = root_ / ("w*[o]rk?/" + std::string(name) + ".jpg");
    ASSERT_EQ(unlink(image.c_str()), 0);
    WriteNoImagery(image, {0, "tiles.xml"});
  }
  WriteNoImagery(root_ / "w*[o]rk?/usq1.jpg", {0, "tiles.xml"});
  Options options;
  options.jobs = 1;
  RunResult result = RunBatch(options);
  EXPECT_EQ(result.status, kExitOk) << out_.str();
  std::string out = out_.str();
  EXPECT_EQ(out.rfind("4 sheets: 0 up to date, 2 to make, 2 without imagery, "
                      "1 at a time.\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("2 made, 0 up to date, 0 failed, 2 without imagery (4 "
                     "sheets) in "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nNo imagery: usq2 usq3\n"), std::string::npos) << out;
  std::string calls = TakeCalls();
  EXPECT_EQ(calls.find("<usq2>"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("<usq3>"), std::string::npos) << calls;

  options.force = true;
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(out_.str().rfind("4 sheets: 2 to make (--force), 2 without "
                             "imagery, 1 at a time.\n",
                             0),
            0u)
      << out_.str();
  // Without the marker the sheet is made again (the real script then
  // fails it for its missing image).
  RemoveNoImagery(root_ / "w*[o]rk?/usq3.jpg");
  TakeCalls();
  RunBatch(options);
  EXPECT_EQ(out_.str().rfind("4 sheets: 3 to make (--force), 1 without "
                             "imagery, 1 at a time.\n",
                             0),
            0u)
      << out_.str();
  EXPECT_NE(TakeCalls().find("<usq3>"), std::string::npos);
}

// A sheet that had imagery and a chart, and now has none (a higher
// MinCoverage, another source): the chart, made from what no longer
// holds, is to be removed, and a run removes it and its record; a shard
// only its own sheets'.
TEST_F(GridrunRunTest, TheChartOfASheetNowWithoutImageryIsRemoved) {
  Options options;
  options.jobs = 1;
  ASSERT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  TakeCalls();
  auto lose_imagery = [&](const std::string& name) {
    std::string image = root_ / ("w*[o]rk?/" + name + ".jpg");
    ASSERT_EQ(unlink(image.c_str()), 0);
    WriteNoImagery(image, {17.3, "tiles.xml"});
  };
  auto chart = [&](const std::string& name) {
    return root_ / ("ch?rts/" + name + ".kap");
  };
  lose_imagery("usq2");
  Options status;
  status.status = true;
  EXPECT_EQ(RunBatch(status).status, kExitError);
  EXPECT_EQ(out_.str(),
            "4 sheets: 3 up to date, 1 without imagery, 0 to make.\n"
            "Without imagery (the source has none there): usq2\n"
            "1 chart to remove, of a sheet now without imagery: usq2\n");
  EXPECT_TRUE(test::FileExists(chart("usq2")));

  EXPECT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  EXPECT_NE(out_.str().find("4 sheets: 3 up to date, 0 to make, 1 without "
                            "imagery.\nRemoved the chart of 1 sheet now "
                            "without imagery: usq2\n"),
            std::string::npos)
      << out_.str();
  EXPECT_FALSE(test::FileExists(chart("usq2")));
  BuildRecords records = ReadRecordFiles(root_ / "ch?rts", ".gridrun");
  EXPECT_EQ(records.count("usq2"), 0u);
  EXPECT_EQ(records.size(), 3u);
  EXPECT_EQ(TakeCalls(), "");
  EXPECT_EQ(RunBatch(status).status, kExitOk) << out_.str();
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(out_.str().find("Removed"), std::string::npos) << out_.str();

  // usq2 made again, then every sheet without imagery: shard 1 of 2
  // removes its two charts and leaves shard 2's, which --status of the
  // whole plan still lists.
  RemoveNoImagery(root_ / "w*[o]rk?/usq2.jpg");
  test::WriteFile(root_ / "w*[o]rk?/usq2.jpg", "");
  ASSERT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  ASSERT_TRUE(test::FileExists(chart("usq2")));
  for (const char* name : kNames) lose_imagery(name);
  options.shard = "1/2";
  EXPECT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  std::vector<std::string> left;
  for (const char* name : kNames) {
    if (test::FileExists(chart(name))) left.push_back(name);
  }
  ASSERT_EQ(left.size(), 2u) << out_.str();
  EXPECT_NE(out_.str().find("Removed the charts of 2 sheets now without "
                            "imagery: "),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(RunBatch(status).status, kExitError);
  EXPECT_NE(out_.str().find("\n2 charts to remove, of sheets now without "
                            "imagery: " +
                            left[0] + " " + left[1] + "\n"),
            std::string::npos)
      << out_.str();
  options.shard = "2/2";
  EXPECT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  for (const std::string& name : left) {
    EXPECT_FALSE(test::FileExists(chart(name))) << name;
  }
  EXPECT_EQ(RunBatch(status).status, kExitOk) << out_.str();
}

// Quiet: no plan line and nothing of the sheets that went well, only the
// failure and the summary.  Verbose: what a log file gets.
TEST_F(GridrunRunTest, QuietAndVerbose) {
  test::WriteFile(root_ / "fail", "usq3\n");
  Options options;
  options.jobs = 2;
  options.chatter = Chatter::kQuiet;
  EXPECT_EQ(RunBatch(options).status, kExitError);
  EXPECT_EQ(
      out_.str().rfind("3 made, 0 up to date, 1 failed (4 sheets) in ", 0), 0u)
      << out_.str();
  EXPECT_EQ(err_.str(),
            "usq3 failed: mkchart.sh: error: usq3: image: made to fail\n");

  options.chatter = Chatter::kVerbose;
  options.force = true;
  EXPECT_EQ(RunBatch(options).status, kExitError);
  for (const char* name : {"usq1", "usq2", "usq4"}) {
    EXPECT_NE(err_.str().find("] " + std::string(name) + " ok "),
              std::string::npos)
        << err_.str();
  }
  EXPECT_EQ(
      out_.str().rfind("4 sheets: 4 to make (--force), 2 at a time.\n", 0), 0u)
      << out_.str();
}

// A script saved with DOS line ends cannot start (its interpreter would be
// "/bin/sh\r"): the batch does not start, and the message names the cause
// and the file to convert, the link's target for a link.
TEST_F(GridrunRunTest, AScriptWithDosLineEndsIsNamed) {
  std::string script = kStub;
  std::string dos;
  for (char c : script)
    dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  test::WriteFile(root_ / "mkchart.sh", dos, 0755);
  ASSERT_EQ(
      symlink("../../mkchart.sh", (root_ / "run/bin/mkchart.sh.new").c_str()),
      0);
  ASSERT_EQ(rename((root_ / "run/bin/mkchart.sh.new").c_str(),
                   (root_ / "run/bin/mkchart.sh").c_str()),
            0);
  char real[PATH_MAX];
  ASSERT_NE(realpath((root_ / "mkchart.sh").c_str(), real), nullptr);
  try {
    RunBatch(Options{});
    ADD_FAILURE() << "the batch started";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "./bin/mkchart.sh has DOS line ends (CRLF): the carriage return "
              "becomes part of the interpreter's name on its first line, so "
              "no sheet could run; convert it with 'dos2unix " +
                  std::string(real) + "'");
  }
  EXPECT_EQ(test::FolderEntries(root_ / "ch?rts").size(), 0u);
  EXPECT_FALSE(test::FileExists(root_ / "calls.log"));

  EXPECT_TRUE(HasDosLineEnds("#!/bin/sh\r\necho\r\n"));
  EXPECT_TRUE(HasDosLineEnds("#!/bin/sh\necho\r\n"));
  EXPECT_FALSE(HasDosLineEnds("#!/bin/sh\necho '\r'\n"));
}

TEST_F(GridrunRunTest, AScriptThatWritesNoChartFailsTheSheet) {
  test::WriteFile(
      root_ / "run/bin/mkchart.sh",
      "#!/bin/sh\n[ \"$1\" != --template ] || echo ../template.hdr\n", 0755);
  Options options;
  options.jobs = 1;
  RunResult result = RunBatch(options);
  EXPECT_EQ(result.status, kExitError);
  EXPECT_NE(err_.str().find("] usq1 failed: gridrun: ./bin/mkchart.sh ended "
                            "well but wrote no ../ch?rts/usq1.kap\n"),
            std::string::npos)
      << err_.str();
}

TEST_F(GridrunRunTest, AScriptWithoutTemplateQueryIsWarnedAbout) {
  // An older per-chart script: --template is a wrong call to it.
  test::WriteFile(root_ / "run/bin/mkchart.sh",
                  "#!/bin/sh\nif [ $# -lt 3 ]; then echo 'usage' >&2; exit 2; "
                  "fi\n: >\"$3/$1.kap\"\n",
                  0755);
  Options options;
  EXPECT_EQ(RunBatch(options).status, kExitOk) << out_.str();
  EXPECT_EQ(err_.str().rfind(
                "gridrun: warning: ./bin/mkchart.sh --template cannot tell "
                "which header template the charts are made from (usage)\n",
                0),
            0u)
      << err_.str();
  EXPECT_EQ(err_.str().find("warning", 10), std::string::npos) << err_.str();
  // The images still count.
  RunBatch(options);
  EXPECT_NE(out_.str().find("4 sheets: 4 up to date, 0 to make"),
            std::string::npos)
      << out_.str();
}

TEST_F(GridrunRunTest, StatusMakesNothingAndNamesWhatIsToMake) {
  test::WriteFile(root_ / "fail", "usq3\n");
  test::WriteFile(root_ / "ch?rts/old.kap", "");
  Options status;
  status.status = true;
  RunResult before = RunBatch(status);
  EXPECT_EQ(before.status, kExitError);
  EXPECT_EQ(out_.str(),
            "4 sheets: 0 up to date, 4 to make.\n"
            "  usq1: no chart\n  usq2: no chart\n  usq3: no chart\n"
            "  usq4: no chart\n"
            "1 chart in ../ch?rts belong to no sheet of the plan: old\n");
  EXPECT_FALSE(test::FileExists(root_ / "calls.log"));

  Options options;
  options.jobs = 1;
  RunBatch(options);
  TakeCalls();
  test::WriteFile(root_ / "w*[o]rk?/usq2.jpg", "new image");
  EXPECT_EQ(RunBatch(status).status, kExitError);
  EXPECT_EQ(out_.str().substr(0, out_.str().find("1 chart in")),
            "4 sheets: 2 up to date, 2 to make.\n"
            "  usq2: inputs changed: image\n"
            "  usq3: failed last time: mkchart.sh: error: usq3: image: "
            "made to fail\n");

  // Named sheets: only those, by the same rule.
  options.names = {"usq4", "usq2"};
  EXPECT_EQ(RunBatch(options).status, kExitOk) << out_.str();
  EXPECT_EQ(out_.str().rfind("2 sheets: 1 up to date, 1 to make", 0), 0u)
      << out_.str();
  EXPECT_EQ(TakeCalls().substr(0, 6), "<usq2>");
  test::WriteFile(root_ / "fail", "");
  options.names.clear();
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(RunBatch(status).status, kExitOk) << out_.str();
  EXPECT_EQ(TakeCalls().substr(0, 6), "<usq3>");

  // A chart rewritten by someone else is no longer the one made.
  test::WriteFile(root_ / "ch?rts/usq1.kap", "another");
  RunBatch(status);
  EXPECT_NE(out_.str().find("  usq1: chart changed since it was made\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(GridrunRunTest, AnotherPlansChartsAreNamedAndMadeAgain) {
  Options options;
  options.jobs = 1;
  RunBatch(options);
  // A second project, its own settings file, the same chart folder and
  // sheet names.
  test::MakeFolder(root_ / "other");
  test::MakeFolder(root_ / "other/run");
  test::MakeFolder(root_ / "other/run/bin");
  test::WriteFile(root_ / "other/skysheet.ini",
                  "ChartType=us\nWorkPath=../../w*[o]rk?\n"
                  "ChartPath=../../ch?rts\nCLEAN=*\nHemisphere=S\n");
  test::WriteFile(root_ / "other/run/bin/mkchart.sh", kStub, 0755);
  std::ostringstream out, err;
  EXPECT_EQ(gridrun::Run(options, root_ / "other/run", out, err, false).status,
            kExitOk)
      << out.str() << err.str();
  std::string other = out.str();
  EXPECT_NE(other.find("usq1: made for another plan ("), std::string::npos)
      << other;
  EXPECT_NE(other.find("; made again for this plan\n"), std::string::npos);
  Options status;
  status.status = true;
  EXPECT_EQ(RunBatch(status).status, kExitError);
  EXPECT_NE(out_.str().find("0 up to date, 4 to make"), std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("../ch?rts is shared with another plan, "),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("other/skysheet.ini; the charts it made here: "
                            "usq1 usq2 usq3 usq4\n"),
            std::string::npos)
      << out_.str();
  // A sheet without imagery now: the chart the other plan made of that
  // name is the other plan's, and stays.
  std::string image = root_ / "w*[o]rk?/usq1.jpg";
  ASSERT_EQ(unlink(image.c_str()), 0);
  WriteNoImagery(image, {0, "tiles.xml"});
  RunBatch(status);
  EXPECT_EQ(out_.str().find("to remove"), std::string::npos) << out_.str();
  EXPECT_EQ(RunBatch(options).status, kExitOk);
  EXPECT_EQ(out_.str().find("Removed"), std::string::npos) << out_.str();
  EXPECT_TRUE(test::FileExists(root_ / "ch?rts/usq1.kap"));
}

// The temporary files a run killed with SIGKILL left in the chart folder:
// the next run removes those of its own files (its sheets' charts, its
// record and results files), and keeps another shard's, which may be
// running on another machine, and what is not gridrun's.
TEST_F(GridrunRunTest, StrayTemporariesOfItsOwnFilesAreRemoved) {
  const std::string dead =
      "." + std::to_string(test::EndedProcessId()) + "-0.tmp";
  auto stray = [&](const std::string& target) {
    return root_ / ("ch?rts/." + target + dead);
  };
  std::vector<std::string> strays = {stray(".gridrun.records"),
                                     stray(".gridrun.results"),
                                     stray(".gridrun.1-of-2.records"),
                                     stray(".gridrun.1-of-2.results"),
                                     stray(".gridrun.2-of-2.records"),
                                     stray(".gridrun.2-of-2.results"),
                                     stray("notes.txt")};
  for (const char* name : kNames)
    strays.push_back(stray(name + std::string(".kap")));
  for (const std::string& path : strays) test::WriteFile(path, "half\n");

  Options options;
  options.jobs = 1;
  options.shard = "1/2";
  ASSERT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  // The sheets of shard 1, as their charts show.
  std::vector<std::string> ours;
  for (const char* name : kNames) {
    if (test::FileExists(root_ / ("ch?rts/" + std::string(name) + ".kap"))) {
      ours.push_back(name);
    }
  }
  ASSERT_EQ(ours.size(), 2u);
  for (const std::string& path : strays) {
    bool own = path == stray(".gridrun.1-of-2.records") ||
               path == stray(".gridrun.1-of-2.results");
    for (const std::string& name : ours)
      own = own || path == stray(name + ".kap");
    EXPECT_EQ(test::FileExists(path), !own) << path;
  }

  // The whole plan's run removes every chart's and its own files.
  options.shard = "";
  ASSERT_EQ(RunBatch(options).status, kExitOk) << out_.str() << err_.str();
  for (const std::string& path : strays) {
    bool kept = path == stray(".gridrun.2-of-2.records") ||
                path == stray(".gridrun.2-of-2.results") ||
                path == stray("notes.txt");
    EXPECT_EQ(test::FileExists(path), kept) << path;
  }
}

// The built program: its command line, and the errors that stop a batch
// before it starts.
TEST(GridrunProgramTest, CommandLineAndErrors) {
  test::TempFolder root;
  test::MakeFolder(root / "run");
  test::RunResult usage =
      test::RunProgramIn(GRIDRUN_BINARY, {"--jobs=0"}, root / "run");
  EXPECT_EQ(usage.status, kExitUsage);
  EXPECT_EQ(usage.err,
            "gridrun: usage error: option '--jobs' takes a whole number from "
            "1 to 256, not '0'\n"
            "Try 'gridrun --help' for more information.\n");
  test::RunResult help =
      test::RunProgramIn(GRIDRUN_BINARY, {"--help"}, root / "run");
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_EQ(help.out.rfind("usage: gridrun [--jobs=N] [--force] [-q | -v]\n"
                           "               [--shard=K/N|auto | [--] NAME...]\n",
                           0),
            0u)
      << help.out;

  test::RunResult no_settings =
      test::RunProgramIn(GRIDRUN_BINARY, {}, root / "run");
  test::CheckFailedRun("gridrun", no_settings, "../skysheet.ini", false);

  test::WriteFile(root / "skysheet.ini",
                  "ChartType=us\nWorkPath=../work\nChartPath=../charts\n");
  test::MakeFolder(root / "work");
  test::RunResult no_list =
      test::RunProgramIn(GRIDRUN_BINARY, {}, root / "run");
  test::CheckFailedRun("gridrun", no_list,
                       "../work/terrafetcher.txt: no tile list: run gridplan "
                       "first",
                       true);
  test::WriteFile(root / "work/terrafetcher.txt", "");
  test::CheckFailedRun(
      "gridrun", test::RunProgramIn(GRIDRUN_BINARY, {"--status"}, root / "run"),
      "../work/terrafetcher.txt: the plan has no sheets: run "
      "gridplan",
      true);

  test::WriteFile(root / "work/terrafetcher.txt",
                  "usq1.jpg = 17 573000 4664499 573749 4664000\n");
  test::RunResult unknown =
      test::RunProgramIn(GRIDRUN_BINARY, {"usq2"}, root / "run");
  EXPECT_EQ(unknown.status, kExitUsage);
  EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
            "gridrun: usage error: 'usq2' is not a sheet of the plan");
  test::RunResult no_script =
      test::RunProgramIn(GRIDRUN_BINARY, {}, root / "run");
  test::CheckFailedRun("gridrun", no_script,
                       "./bin/mkchart.sh: cannot run it: No such file or "
                       "directory; link or copy the toolkit's per-chart "
                       "script there",
                       false);
  // Nothing was made: no chart folder, no lock.
  EXPECT_FALSE(test::FileExists(root / "charts"));
}

}  // namespace
}  // namespace chartkit::gridrun
