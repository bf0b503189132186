// gridrun's pure rules: the command line, the script's arguments from the
// settings, the inputs a chart's record keeps, the threads per sheet, and
// the texts it prints.
#include <functional>
#include <string>
#include <vector>

#include "common/build_record.h"
#include "common/chart_type.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/tile_list.h"
#include "gridrun/chart_state.h"
#include "gridrun/descriptor_budget.h"
#include "gridrun/options.h"
#include "gridrun/report.h"
#include "gridrun/sheet_calls.h"
#include "gridrun/thread_share.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::gridrun {
namespace {

// "--dry-run" and "--status" set the same flag. "-j2" stands between the two names and is still
// read as an option, and the names keep the order they were typed in rather than being sorted.
TEST(GridrunOptionsTest, ReadsStatusAndNames) {
  Options options = ParseOptions({"--dry-run", "b", "-j2", "a"});
  EXPECT_TRUE(options.status);
  EXPECT_EQ(options.names, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(ParseOptions({"--status"}).status);
  EXPECT_FALSE(ParseOptions({}).status);
}

// A jobs value of 0 means that no count was given; a typed 0 is refused, so the two cannot be
// confused. The row with 256 is the upper end of the range, and the test of bad command lines
// tries 257 just past it.
TEST(GridrunOptionsTest, ReadsJobsAndForce) {
  struct Case {
    std::vector<std::string> args;
    size_t jobs;
    bool force;
  } cases[] = {
      {{}, 0, false},
      {{"--jobs=3"}, 3, false},
      {{"-j", "4", "--force"}, 4, true},
      {{"--force", "-j7"}, 7, true},
      {{"--jobs", "256"}, 256, false},
      // After "--" everything is a sheet name.
      {{"--", "--force", "-j3"}, 0, false},
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(c.args);
    EXPECT_EQ(options.jobs, c.jobs) << c.args.size();
    EXPECT_EQ(options.force, c.force) << c.args.size();
  }
}

// The messages name the long spelling whichever one was typed: "-j2" followed by "--jobs=3" is
// reported as '--jobs' given twice, and "--dry-run" after "--status" as '--status' given twice. A
// missing value ("-j") and an empty one ("--jobs=") get different messages.
TEST(GridrunOptionsTest, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--jobs=0"},
       "option '--jobs' takes a whole number from 1 to 256, not '0'"},
      {{"--jobs=257"}, "not '257'"},
      {{"--jobs="}, "not ''"},
      {{"-j", "2x"}, "not '2x'"},
      {{"--jobs", "-1"}, "not '-1'"},
      {{"-j"}, "option '-j' needs a value"},
      {{"-j2", "--jobs=3"}, "option '--jobs' given twice"},
      {{"--force", "--force"}, "option '--force' given twice"},
      {{"--fast"}, "unknown option '--fast'"},
      {{"--status", "--dry-run"}, "option '--status' given twice"},
      {{"--config", "A", "1"}, "unknown option '--config'"},
      {{"-qv"}, "options '--quiet' and '--verbose' exclude each other"},
  };
  for (const Case& c : cases) {
    try {
      ParseOptions(c.args);
      // Reached when nothing was thrown. It records the failure and lets the loop go on to the
      // next row; args[0] exists because no row here has an empty command line.
      ADD_FAILURE() << "accepted " << c.args[0];
    } catch (const UsageError& e) {
      // The expected text is searched for inside the message, so a row may give just the part that
      // sets it apart, such as "not '257'".
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what();
    }
  }
}

// The five settings that become arguments have distinct values, so a dropped or shifted one can be
// told from its text. ChartType is set too but is not among the arguments the tests below expect.
Settings FullSettings() {
  Settings settings;
  settings.ChartType = "us";
  settings.WorkPath = "../work";
  settings.ChartPath = "../charts";
  settings.CLEAN = "1";
  settings.DEBUG = "0";
  settings.TerraFetcherPath = "/opt/tf";
  return settings;
}

// The batch script's unquoted variables drop an empty setting, and the
// later ones move up: the script then takes them for other settings.
TEST(GridrunSheetCallsTest, EmptySettingsAreNoArguments) {
  struct Case {
    const char* cleared;
    std::vector<std::string> args;
  } cases[] = {
      {"", {"../work", "../charts", "1", "0", "/opt/tf"}},
      {"DEBUG", {"../work", "../charts", "1", "/opt/tf"}},
      {"CLEAN", {"../work", "../charts", "0", "/opt/tf"}},
      {"TerraFetcherPath", {"../work", "../charts", "1", "0"}},
      {"ChartPath", {"../work", "1", "0", "/opt/tf"}},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so that a field cleared for one row is full again in the next.
    // An empty name clears nothing and gives the full list of five.
    Settings settings = FullSettings();
    std::string cleared = c.cleared;
    if (cleared == "DEBUG") settings.DEBUG.clear();
    if (cleared == "CLEAN") settings.CLEAN.clear();
    if (cleared == "TerraFetcherPath") settings.TerraFetcherPath.clear();
    if (cleared == "ChartPath") settings.ChartPath.clear();
    EXPECT_EQ(SettingArguments(settings), c.args) << cleared;
    // The chart folder is the script's third argument, whatever it holds.
    EXPECT_EQ(ChartFolder(settings), c.args[1]) << cleared;
  }
}

TEST(GridrunSheetCallsTest, CallsNameTheImageAndChartAsTheScriptDoes) {
  Sheet sheet =
      ParseSheetLine("usq573046640.jpg = 17 573000 4664499 573749 4664000");
  std::vector<TileListEntry> entries = {{"line", sheet}};
  std::vector<SheetCall> calls = SheetCalls(entries, FullSettings());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "usq573046640");
  EXPECT_EQ(calls[0].args,
            (std::vector<std::string>{"usq573046640", "../work", "../charts",
                                      "1", "0", "/opt/tf"}));
  EXPECT_EQ(calls[0].image, "../work/usq573046640.jpg");
  EXPECT_EQ(calls[0].chart, "../charts/usq573046640.kap");

  // With just WorkPath left to pass, the list has one entry and no second one to serve as the
  // chart folder. That has to be an error, unlike a ChartPath that is empty while later settings
  // are filled and move up.
  Settings bare;
  bare.ChartType = "us";
  bare.WorkPath = "../work";
  EXPECT_EQ(test::ErrorOf([&] { SheetCalls(entries, bare); }),
            "../skysheet.ini: ChartPath is empty, and so are the settings "
            "after it: ./bin/mkchart.sh would get no chart folder");
}

TEST(GridrunChartStateTest, EachInputOfAChartIsRecorded) {
  // The values are matched to the fields by position and are all text, so swapping two of them
  // would still compile. "t1" is the template's digest, "s1" the script's, and "1.0" the version.
  ChartFacts facts = {"/p/skysheet.ini",
                      "N",
                      ChartTypeText("us"),
                      "WorkPath=../work ChartPath=../charts",
                      "t1",
                      "s1",
                      "1.0"};
  TileListEntry entry = {"usq5730466.jpg = 17 573000 4664499 573749 4664000",
                         {}};
  // The zone is set by hand because the entry is built with an empty sheet; ChartInputs records it
  // as an input of its own beside the line's text.
  entry.sheet.zone = 17;
  BuildInputs base = ChartInputs(facts, entry, "10@1.000000001", "none");
  // The type is recorded with its sizes, scale and title and not just as "us", so a change to
  // those figures changes the recorded text as well.
  EXPECT_EQ(ChartTypeText("us"), "us 750x500 m 3000x2000 px 1:15000 " +
                                     std::string(FindChartType("us")->title));
  // Each change of fact shows as its own key, and nothing else.
  struct Case {
    std::function<void(ChartFacts*, TileListEntry*, std::string*)> change;
    std::string key;
  } cases[] = {
      {[](ChartFacts* f, TileListEntry*, std::string*) { f->plan = "/q"; },
       "plan"},
      {[](ChartFacts* f, TileListEntry*, std::string*) { f->hemisphere = "S"; },
       "hemisphere"},
      {[](ChartFacts*, TileListEntry* e, std::string*) { e->line[20] = '4'; },
       "line"},
      {[](ChartFacts* f, TileListEntry*, std::string*) {
         f->type = ChartTypeText("ub");
       },
       "type"},
      {[](ChartFacts* f, TileListEntry*, std::string*) { f->settings += "x"; },
       "settings"},
      {[](ChartFacts* f, TileListEntry*, std::string*) {
         f->template_digest = "none";
       },
       "template"},
      {[](ChartFacts*, TileListEntry*, std::string* i) { *i = "10@0.5"; },
       "image"},
      {[](ChartFacts* f, TileListEntry*, std::string*) {
         f->script_digest = "s2";
       },
       "script"},
      {[](ChartFacts* f, TileListEntry*, std::string*) { f->version = "0.9"; },
       "version"},
  };
  for (const Case& c : cases) {
    // Each row changes its own copies, so the differences do not add up from row to row. The line
    // row overwrites character 20, the first digit of 573000, and leaves the sheet's zone alone;
    // that is why "line" is the one key reported.
    ChartFacts changed_facts = facts;
    TileListEntry changed_entry = entry;
    std::string image = "10@1.000000001";
    c.change(&changed_facts, &changed_entry, &image);
    EXPECT_EQ(ChangedInputs(base, ChartInputs(changed_facts, changed_entry,
                                              image, "none")),
              std::vector<std::string>{c.key});
  }
  // A real change of zone alters both the parsed number and the text: character 18 is the 7 of
  // "17". Two keys are therefore expected, with "line" before "zone".
  TileListEntry other_zone = entry;
  other_zone.sheet.zone = 18;
  other_zone.line[18] = '8';
  EXPECT_EQ(ChangedInputs(
                base, ChartInputs(facts, other_zone, "10@1.000000001", "none")),
            (std::vector<std::string>{"line", "zone"}));
  // The last argument is the digest of the image's own record. It counts even when the image's
  // size and time are the same, as here.
  EXPECT_EQ(ChangedInputs(base, ChartInputs(facts, entry, "10@1.000000001",
                                            "0123456789abcdef")),
            std::vector<std::string>{"image-record"});
}

// A name without a record gives the word "none" in place of a 16-character digest, so a chart's
// inputs can still be compared when the image has no record. Changing one recorded input from "v"
// to "w" is enough to change the digest.
TEST(GridrunChartStateTest, ImageRecordDigestFollowsTheFetchersRecord) {
  BuildRecords records = {
      {"a", {"a", false, "", "5@1.000000000+2@1.000000000", {{"k", "v"}}}}};
  std::string digest = ImageRecordDigest(records, "a");
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_EQ(ImageRecordDigest(records, "b"), "none");
  records["a"].inputs[0].second = "w";
  EXPECT_NE(ImageRecordDigest(records, "a"), digest);
}

// The share is rounded down but is at least one: 8 processors for 3 sheets give 2 threads, and 2
// processors for 4 sheets give 1 rather than 0.
TEST(GridrunThreadShareTest, SharesTheProcessorsAmongTheSheets) {
  struct Case {
    size_t cpus, parallel, threads;
  } cases[] = {{2, 2, 1}, {8, 2, 4}, {8, 3, 2}, {2, 4, 1}, {4, 1, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(ThreadsPerSheet(c.cpus, c.parallel), c.threads)
        << c.cpus << " " << c.parallel;
  }
  const std::vector<std::string> parent = {"PATH=/bin", "HOME=/root"};
  EXPECT_EQ(SheetEnvironment(parent, 8, 2),
            (std::vector<std::string>{"PATH=/bin", "HOME=/root",
                                      "GDAL_NUM_THREADS=4"}));
  // One sheet at a time keeps every processor; a user's own setting, even
  // an empty one, is kept.
  EXPECT_EQ(SheetEnvironment(parent, 8, 1), parent);
  for (const char* own : {"GDAL_NUM_THREADS=3", "GDAL_NUM_THREADS="}) {
    std::vector<std::string> with_own = {"PATH=/bin", own};
    EXPECT_EQ(SheetEnvironment(with_own, 8, 2), with_own) << own;
  }
  // A variable whose name only starts the same is another one.
  std::vector<std::string> other = {"GDAL_NUM_THREADS_X=3"};
  // The share is 2 / 2 = 1, and even a single thread is written out, since without the variable
  // the sheets running together would not be held to their share.
  EXPECT_EQ(SheetEnvironment(other, 2, 2).back(), "GDAL_NUM_THREADS=1");
}

// The signal and the stopped flag keep their defaults, so the result stands for a script that
// ended by itself; tests that need a kill or a stop set those fields directly.
JobResult Ended(int status, std::string out, std::string err) {
  JobResult result;
  result.end.exit_status = status;
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

// The verdict of a failure quotes the last line of standard error that is not blank, so the
// earlier warning and the trailing empty line are passed over. With no text to quote it falls back
// to the exit status or the signal's name. A stopped sheet is neither ok nor failed, even with a
// status of -1.
TEST(GridrunReportTest, FailureLineAndVerdict) {
  JobResult killed;
  killed.end.signal = 9;
  JobResult stopped = Ended(-1, "", "");
  stopped.stopped = true;
  struct Case {
    JobResult result;
    bool failed;
    std::string verdict;
  } cases[] = {
      {Ended(0, "note\n", "warning\n"), false, "ok"},
      {Ended(1, "", "tplfill: warning: x\nmkchart.sh: error: a: image: b\n\n"),
       true, "failed: mkchart.sh: error: a: image: b"},
      {Ended(3, "", ""), true, "failed: exit status 3"},
      {killed, true, "failed: ended by SIGKILL"},
      {stopped, false, "stopped"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Verdict(c.result, c.failed), c.verdict);
  }
}

TEST(GridrunReportTest, SheetMessagesAreShownWholeWithTheirSheet) {
  const std::string error = "mkchart.sh: error: s1: image: gone";
  struct Case {
    JobResult result;
    bool failed;
    bool shown_with_verdict;
    std::string messages;
  } cases[] = {
      // Quiet sheets add nothing.
      {Ended(0, "", ""), false, true, ""},
      {Ended(0, "", ""), false, false, ""},
      // A failure's one line is its progress line off a terminal; on a
      // terminal, where there is no such line, it is printed.
      {Ended(1, "", error + "\n"), true, true, ""},
      {Ended(1, "", error + "\n"), true, false, "s1 failed: " + error + "\n"},
      // Anything more is printed whole: standard output, then error.
      {Ended(1, "step 1\nstep 2\n", "warn\n" + error + "\n"), true, true,
       "  step 1\n  step 2\n  warn\n  " + error + "\n"},
      {Ended(0, "", "tplfill: warning: x\n"), false, false,
       "s1 ok\n  tplfill: warning: x\n"},
      {Ended(0, "no line end", ""), false, true, "  no line end\n"},
  };
  for (const Case& c : cases) {
    // The verdict is worked out by the real function, not typed into the table, because the
    // messages leave out an error line that the verdict already carries. A change to Verdict can
    // thus change what is expected here.
    EXPECT_EQ(SheetMessages("s1", Verdict(c.result, c.failed), c.result,
                            c.failed, c.shown_with_verdict),
              c.messages);
  }
}

// The rows agree with ten descriptors set aside and two for each job: 58 gives 48 / 2 = 24, and 14
// gives 4 / 2 = 2. A room of 11 leaves too few for one job by that count, yet the result does not
// fall below 1.
TEST(GridrunDescriptorTest, FewerJobsWhenDescriptorsRunShort) {
  const struct {
    size_t wanted, room, jobs;
  } cases[] = {
      {256, 1000000, 256},  // room for all
      {256, 58, 24},        // ulimit -n 64 less stdio, lock, signalfd
      {4, 58, 4},           // room for more than asked
      {8, 0, 1},            // none: still one at a time
      {8, 11, 1},          {8, 14, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JobsForDescriptors(c.wanted, c.room), c.jobs)
        << c.wanted << " " << c.room;
  }
  EXPECT_GT(DescriptorRoom(), 0u);
}

TEST(GridrunReportTest, PlanAndSummaryTexts) {
  // The arguments are the sheets, those up to date, those to make, the jobs and the force flag,
  // with the count without imagery as an optional last one. With nothing to make, the "at a time"
  // part is dropped, and with force the up-to-date count is.
  EXPECT_EQ(PlanLine(24, 4, 20, 2, false),
            "24 sheets: 4 up to date, 20 to make, 2 at a time.\n");
  EXPECT_EQ(PlanLine(1, 1, 0, 1, false), "1 sheet: 1 up to date, 0 to make.\n");
  EXPECT_EQ(PlanLine(3, 0, 3, 3, true),
            "3 sheets: 3 to make (--force), 3 at a time.\n");

  // The failed count is the length of the list of names. 65 seconds are shown as "1 min 05 s",
  // with the seconds padded to two digits, while a time below a minute gets one decimal, as in
  // "4.0 s" further down.
  Tally done;
  done.sheets = 24;
  done.made = 20;
  done.up_to_date = 3;
  done.failed = {"usq573046645"};
  done.seconds = 65;
  EXPECT_EQ(SummaryText(done),
            "20 made, 3 up to date, 1 failed (24 sheets) in 1 min 05 s.\n"
            "Failed: usq573046645\n");
  // Ten thousand failures: the first ten names and a count.
  Tally many;
  many.sheets = 10404;
  for (int i = 0; i < 10404; ++i)
    many.failed.push_back("s" + std::to_string(i));
  std::string summary = SummaryText(many);
  EXPECT_NE(summary.find("\nFailed: s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 and 10394 "
                         "more\n"),
            std::string::npos)
      << summary;
  // The summary must stay short however many sheets fail: 10404 names are cut to ten, and the
  // other 10394 become a number.
  EXPECT_LT(summary.size(), 200u);
  done.no_imagery = {"usq573046650", "usq573046655"};
  EXPECT_EQ(SummaryText(done),
            "20 made, 3 up to date, 1 failed, 2 without imagery (24 sheets) "
            "in 1 min 05 s.\n"
            "No imagery: usq573046650 usq573046655\n"
            "Failed: usq573046645\n");
  EXPECT_EQ(PlanLine(24, 3, 19, 2, false, 2),
            "24 sheets: 3 up to date, 19 to make, 2 without imagery, 2 at a "
            "time.\n");

  // The sheets left are those cut short plus those not started, 2 + 5 = 7, which with the 3 made
  // account for all 10. Signal number 2 is printed by its name, SIGINT.
  Tally stopped;
  stopped.sheets = 10;
  stopped.made = 3;
  stopped.stopped = {"a", "b"};
  stopped.never_started = 5;
  stopped.stop_signal = 2;
  stopped.seconds = 4;
  EXPECT_EQ(SummaryText(stopped),
            "3 made, 0 up to date, 0 failed, 2 stopped, 5 not started (10 "
            "sheets) in 4.0 s.\nStopped by SIGINT: cut short a b; 7 sheets "
            "left, which running gridrun again makes.\n");
  // After --force the sheets left include up-to-date ones, which a plain
  // run skips.
  stopped.forced = true;
  // With no sheet cut short, the "cut short" words disappear and the sheets left fall from 7 to 5.
  stopped.stopped.clear();
  EXPECT_EQ(SummaryText(stopped),
            "3 made, 0 up to date, 0 failed, 0 stopped, 5 not started (10 "
            "sheets) in 4.0 s.\nStopped by SIGINT: 5 sheets left, which "
            "running gridrun --force again makes.\n");

  EXPECT_EQ(RemovedText({"usq573046650"}),
            "Removed the chart of 1 sheet now without imagery: "
            "usq573046650\n");
  EXPECT_EQ(RemovedText({"a", "b"}),
            "Removed the charts of 2 sheets now without imagery: a b\n");
}

}  // namespace
}  // namespace chartkit::gridrun
