// The built gridplan program run in temporary folder layouts: its standard
// output, standard error, exit status and both output files compared byte
// for byte, and every way a run can fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/gridplan_fixture.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr char kBatchHead[] =
    "# CPATH - Working directory where jpgs and inf files are\n"
    "# KPATH - Directory for final BSB (KAP) files\n"
    "# CLEAN - Clean up files after we're done with them?\n"
    "# DEBUG - Show verbose messages\n"
    "\n";

// The batch script is ROOT/runall.sh and the per-chart script
// ROOT/bin/mkchart.sh.
class GridplanProgramTest : public test::GridplanFixture {
 protected:
  void SetUp() override {
    GridplanFixture::SetUp();
    MakeFolder("bin");
  }

  void WriteRegion(const std::string& text) {
    WriteFile(root_ / "work/TerraFetcherRegion.txt", text);
  }
};

TEST_F(GridplanProgramTest, RelativeWorkPathInTheParentFolder) {
  WriteSettings(
      "[charts]\nChartType=us\nWorkPath=../work\nChartPath=/data/kap\n"
      "TerraFetcherPath=/opt/tf\nDEBUG=1\nCLEAN=0\n");
  WriteRegion("region name 17 100 400\n5 6 7 8\n700 100\nmore tokens\n");
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "r_file=../work/TerraFetcherRegion.txt\n"
            "tf_file=../work/terrafetcher.txt\n"
            "Region    =17\n"
            "Left      =0\n"
            "Bottom    =500\n"
            "Right     =750\n"
            "Top       =0\n"
            "Configuration generated for 4 charts.\n");
  EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt"),
            "usq00.jpg = 17 0 499 749 0\n"
            "usq0500.jpg = 17 0 999 749 500\n"
            "usq7500.jpg = 17 750 499 1499 0\n"
            "usq750500.jpg = 17 750 999 1499 500\n");
  EXPECT_EQ(ReadFile(root_ / "runall.sh"),
            std::string(kBatchHead) +
                "CPATH=\"../work\"\n"
                "KPATH=\"/data/kap\"\n"
                "CLEAN=\"0\"\n"
                "DEBUG=\"1\"\n"
                "IPATH=\"/opt/tf\"\n"
                "\n"
                "set -f\n"
                "./bin/mkchart.sh usq00 $CPATH $KPATH $CLEAN $DEBUG $IPATH\n"
                "./bin/mkchart.sh usq0500 $CPATH $KPATH $CLEAN $DEBUG $IPATH\n"
                "./bin/mkchart.sh usq7500 $CPATH $KPATH $CLEAN $DEBUG $IPATH\n"
                "./bin/mkchart.sh usq750500 $CPATH $KPATH $CLEAN $DEBUG "
                "$IPATH\n"
                "\n"
                "exit\n");
  EXPECT_EQ(test::FolderEntries(root_.path()),
            (std::set<std::string>{"bin", "run", "runall.sh", "skysheet.ini",
                                   "work"}));
  EXPECT_EQ(test::FolderEntries(root_ / "run"), std::set<std::string>{});
}

// After the plan, standard error gets the region and the grid in latitude
// and longitude (cs2cs puts the region's corners 573112 E 4664126 N and
// 575394 E 4666087 N of zone 17 at 42.12583 N 80.11545 W and 42.14328 N
// 80.08759 W) and the sheets wholly outside the region.
TEST_F(GridplanProgramTest, PlanEdgesOnStandardError) {
  WriteSettings("ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0");
  WriteRegion(
      "UTM zone 17\n573112 4666087\ndatum WGS84 hemisphere N\n"
      "575394 4664126\n");
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(edges_,
            "Region 17N: latitude 42.1256 to 42.1435, longitude -80.1155 to "
            "-80.0876.\n"
            "Grid of 30 sheets: latitude 42.1244 to 42.1517, longitude "
            "-80.1168 to -80.0711; 10 lie wholly outside the region.\n");
  // The same numbers in the southern hemisphere lie far away; a region
  // number that is no zone has no latitude and longitude.
  WriteSettings(
      "ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0 "
      "Hemisphere=S");
  Run();
  EXPECT_EQ(edges_.substr(0, 30), "Region 17S: latitude -48.1719 ");
  WriteRegion(
      "UTM zone 61\n573112 4666087\ndatum WGS84 hemisphere N\n575394 "
      "4664126\n");
  result = Run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(edges_,
            "Region '61' is no UTM zone from 1 to 60: no latitude and "
            "longitude.\n");
}

// A region of zone 1 or 60 across longitude 180 is reported as the band a
// few degrees wide that it is, its west greater than its east as in the
// GeoJSON's bbox, not as nearly the whole world.  Each box's extremes lie
// at its corners, which cs2cs (EPSG:32601 and EPSG:32760 to EPSG:4326)
// puts at:
//   zone 1N region 100000..400000 E, 6000000..6200000 N:
//     100000 6000000  53.992919  176.895203   (south)
//     100000 6200000  55.779577  176.617820   (west)
//     400000 6000000  54.138373 -178.530701   (east)
//     400000 6200000  55.934976 -178.600782   (north)
//   zone 1N grid 96000..420000 E, 6000000..6216000 N:
//      96000 6000000  53.989811  176.834543   (south)
//      96000 6216000  55.919107  176.530665   (west)
//     420000 6000000  54.141876 -178.224648   (east)
//     420000 6216000  56.082442 -178.285491   (north)
//   zone 60S region 600000..900000 E, 4000000..4200000 N:
//     600000 4000000 -54.138373  178.530701   (south)
//     600000 4200000 -52.341175  178.467878   (west)
//     900000 4000000 -53.992919 -176.895203   (east)
//     900000 4200000 -52.204850 -177.144090   (north)
//   zone 60S grid 600000..924000 E, 4000000..4216000 N:
//     600000 4000000 -54.138373  178.530701   (south)
//     600000 4216000 -52.197374  178.463135   (west)
//     924000 4000000 -53.973813 -176.531416   (east)
//     924000 4216000 -52.043928 -176.814805   (north)
//   zone 60S region 600000..680000 E, 4000000..4200000 N:
//     600000 4200000 -52.341175  178.467878   (west, north)
//     680000 4000000 -54.116592  179.754046   (east)
//   zone 60S grid 600000..696000 E, 4000000..4216000 N:
//     600000 4216000 -52.197374  178.463135   (west)
//     696000 4000000 -54.110746  179.998495   (east)
//     696000 4216000 -52.171617  179.866307   (north)
// Such a grid holds sheets that reach across 180 with their margin, which
// the chart maker refuses: one warning names how many and the first in
// walk order, as kapmake --corners, run on each line of the tile list,
// refuses them: 490 in zone 1 (18 columns whole and 4 sheets at the north
// of the next, where a column's edge lies furthest from the zone's
// centre), 513 in zone 60 (19 columns).  The exit status stays 0.
TEST_F(GridplanProgramTest, PlanEdgesAcrossLongitude180) {
  struct Case {
    const char* settings;
    const char* region;
    const char* edges;
    const char* warning;
  };
  const Case kCases[] = {
      {"ChartType=ts WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0",
       "a b 1 100000 6200000 c d e f 400000 6000000",
       "Region 1N: latitude 53.9929 to 55.9350, longitude 176.6178 to "
       "-178.5307.\n"
       "Grid of 729 sheets: latitude 53.9898 to 56.0824, longitude "
       "176.5307 to -178.2246; 79 lie wholly outside the region.\n",
       "gridplan: warning: 490 of the 729 sheets reach across longitude 180 "
       "with the margin of imagery around each, the first ts9606000 "
       "(eastings 96000 to 107999, northings 6000000 to 6007999); charts "
       "across 180 cannot be made, so the chart maker refuses them and they "
       "get no chart (plan the region on this zone's side of 180, and the "
       "part beyond it in zone 60)\n"},
      {"ChartType=ts WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0 "
       "Hemisphere=S",
       "a b 60 600000 4200000 c d e f 900000 4000000",
       "Region 60S: latitude -54.1384 to -52.2049, longitude 178.4679 to "
       "-176.8952.\n"
       "Grid of 729 sheets: latitude -54.1384 to -52.0439, longitude "
       "178.4631 to -176.5314; 104 lie wholly outside the region.\n",
       "gridplan: warning: 513 of the 729 sheets reach across longitude 180 "
       "with the margin of imagery around each, the first ts6964000 "
       "(eastings 696000 to 707999, northings 4000000 to 4007999); charts "
       "across 180 cannot be made, so the chart maker refuses them and they "
       "get no chart (plan the region on this zone's side of 180, and the "
       "part beyond it in zone 1)\n"},
      // The same grid's western part, on zone 60's side of 180: planned
      // without a warning.
      {"ChartType=ts WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0 "
       "Hemisphere=S",
       "a b 60 600000 4200000 c d e f 680000 4000000",
       "Region 60S: latitude -54.1384 to -52.3208, longitude 178.4679 to "
       "179.7540.\n"
       "Grid of 216 sheets: latitude -54.1384 to -52.1716, longitude "
       "178.4631 to 179.9985; 41 lie wholly outside the region.\n",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.region);
    WriteSettings(c.settings);
    WriteRegion(c.region);
    test::RunResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.warning);
    EXPECT_EQ(edges_, c.edges);
  }
}

// The report comes after both output files are in place and the count line
// is printed, so PROJ without its data leaves out the report alone, with a
// warning that says why: exit status 1 would promise the earlier files.
TEST_F(GridplanProgramTest, NoProjDataLeavesOutOnlyTheReport) {
  WriteSettings("ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0");
  WriteRegion(
      "UTM zone 17\n573112 4666087\ndatum WGS84 hemisphere N\n"
      "575394 4664126\n");
  test::RunResult with_proj = Run();
  ASSERT_EQ(with_proj.status, 0) << with_proj.err;
  const std::string tile_list = ReadFile(root_ / "work/terrafetcher.txt");
  const std::string batch = ReadFile(root_ / "runall.sh");
  WriteFile(root_ / "work/terrafetcher.txt", "earlier tile list\n");
  WriteFile(root_ / "runall.sh", "earlier batch script\n");

  test::TempFolder empty;
  test::RunOptions options;
  options.environment = {"PROJ_DATA=" + empty.path(),
                         "PROJ_LIB=" + empty.path()};
  test::RunResult result = Run({}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, with_proj.out);
  EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt"), tile_list);
  EXPECT_EQ(ReadFile(root_ / "runall.sh"), batch);
  EXPECT_EQ(edges_, "");
  // One line; PROJ's own words in its middle differ between versions.
  EXPECT_TRUE(result.err.starts_with(
      "gridplan: warning: the latitude and longitude report is missing: "
      "PROJ cannot transform EPSG:32617 to EPSG:4326: "))
      << result.err;
  EXPECT_TRUE(
      result.err.ends_with("; PROJ_DATA is now '" + empty.path() + "'\n"))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
      << result.err;
}

TEST_F(GridplanProgramTest, AbsoluteWorkPathAndNoZoneLetter) {
  std::string work = root_ / "work";
  WriteSettings("ChartType=pb WorkPath=" + work +
                " ChartPath=k CLEAN=0 DEBUG=0");
  // Left 30000, Bottom 20000, Right 40000, Top 1000 with 24000 x 16000.
  WriteRegion("x y 23 30000 20000 6 7 8 9 40000 1000");
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "r_file=" + work + "/TerraFetcherRegion.txt\n" +
                            "tf_file=" + work + "/terrafetcher.txt\n" +
                            "Region    =23\n"
                            "Left      =24000\n"
                            "Bottom    =32000\n"
                            "Right     =48000\n"
                            "Top       =0\n"
                            "Configuration generated for 6 charts.\n");
  EXPECT_EQ(ReadFile(work + "/terrafetcher.txt"),
            "pb2400.jpg = 23 24000 15999 47999 0\n"
            "pb2401600.jpg = 23 24000 31999 47999 16000\n"
            "pb2403200.jpg = 23 24000 47999 47999 32000\n"
            "pb4800.jpg = 23 48000 15999 71999 0\n"
            "pb4801600.jpg = 23 48000 31999 71999 16000\n"
            "pb4803200.jpg = 23 48000 47999 71999 32000\n");
  std::string script = ReadFile(root_ / "runall.sh");
  EXPECT_NE(script.find("CPATH=\"" + work +
                        "\"\nKPATH=\"k\"\nCLEAN=\"0\"\n"
                        "DEBUG=\"0\"\nIPATH=\"\"\n\nset -f\n"
                        "./bin/mkchart.sh pb2400 $CPATH"),
            std::string::npos)
      << script;
}

TEST_F(GridplanProgramTest, WorkPathRelativeToTheRunFolder) {
  ASSERT_EQ(mkdir((root_ / "run/here").c_str(), 0755), 0);
  WriteSettings("ChartType=tb\nWorkPath=here\nChartPath=k\nCLEAN=0\nDEBUG=0\n");
  WriteFile(root_ / "run/here/TerraFetcherRegion.txt",
            "a b 12 0 0 6 7 8 9 0 0\n");
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "r_file=here/TerraFetcherRegion.txt\n"
            "tf_file=here/terrafetcher.txt\n"
            "Region    =12\n"
            "Left      =0\n"
            "Bottom    =128000\n"
            "Right     =192000\n"
            "Top       =0\n"
            "Configuration generated for 4 charts.\n");
  EXPECT_EQ(ReadFile(root_ / "run/here/terrafetcher.txt"),
            "tbl00.jpg = 12 0 127999 191999 0\n"
            "tbl01280.jpg = 12 0 255999 191999 128000\n"
            "tbl1920.jpg = 12 192000 127999 383999 0\n"
            "tbl1921280.jpg = 12 192000 255999 383999 128000\n");
}

TEST_F(GridplanProgramTest, EmptyGridWritesOnlyHeadAndTail) {
  WriteSettings("ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0");
  WriteRegion("a b 17 0 0 6 7 8 9 0 1000");
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "gridplan: warning: the grid has no sheets: Top 1000 (token 11) "
            "snaps to 1000, north of Bottom 0 (token 5), which snaps to 500; "
            "token 5, Bottom, is the northern bound and must lie north of "
            "token 11, Top\n");
  EXPECT_NE(result.out.find("Bottom    =500\nRight     =750\nTop       =1000\n"
                            "Configuration generated for 0 charts.\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt"), "");
  EXPECT_EQ(ReadFile(root_ / "runall.sh"),
            std::string(kBatchHead) +
                "CPATH=\"../work\"\nKPATH=\"k\"\nCLEAN=\"0\"\nDEBUG=\"0\"\n"
                "IPATH=\"\"\n\nset -f\n\nexit\n");
}

TEST_F(GridplanProgramTest, ReplacedOutputsKeepTheirPermissionBits) {
  WriteSettings("ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0");
  WriteRegion("a b 17 0 0 6 7 8 9 0 0");
  WriteFile(root_ / "runall.sh", "old script\n", 0750);
  WriteFile(root_ / "work/terrafetcher.txt", "old list\n", 0600);
  test::RunResult result = Run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::FileMode(root_ / "runall.sh"), 0750);
  EXPECT_EQ(test::FileMode(root_ / "work/terrafetcher.txt"), 0600);
  EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt").substr(0, 6), "usq00.");
}

// The written script, run by a real /bin/sh, calls the per-chart script
// once per sheet with the settings as the shell expands them: '$', '"',
// '`' and '\' arrive literally.
// A stand-in per-chart script that appends to ROOT/calls.txt one line per
// call: the number of arguments, then each one in brackets.
void WriteRecordingScript(const std::string& path) {
  WriteFile(path,
            "#!/bin/sh\n"
            "{ printf '%s' \"$#\"; for a in \"$@\"; do printf ' [%s]' \"$a\";"
            " done; echo; } >>calls.txt\n",
            0755);
}

TEST_F(GridplanProgramTest, BatchScriptPassesSettingsThroughTheShell) {
  WriteSettings(
      "ChartType=us\nWorkPath=../work\nChartPath=$HOME\"x\n"
      "CLEAN=\\\nDEBUG=`touch${IFS}pwned`\nTerraFetcherPath=C:\\tf\\$(id)\n");
  WriteRegion("a b 17 100 400 6 7 8 9 700 100");
  ASSERT_EQ(Run().status, 0);
  WriteRecordingScript(root_ / "bin/mkchart.sh");
  test::RunResult shell =
      test::RunProgramIn("/bin/sh", {"runall.sh"}, root_.path());
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_EQ(shell.err, "");
  const std::string arguments =
      " [../work] [$HOME\"x] [\\] [`touch${IFS}pwned`] [C:\\tf\\$(id)]\n";
  EXPECT_EQ(ReadFile(root_ / "calls.txt"),
            "6 [usq00]" + arguments + "6 [usq0500]" + arguments +
                "6 [usq7500]" + arguments + "6 [usq750500]" + arguments);
  EXPECT_FALSE(test::FileExists(root_ / "pwned"));
}

// Settings holding '*', '?' and '[' reach the per-chart script exactly as
// written under dash, although files in the folder the script runs in
// match each of them.
TEST_F(GridplanProgramTest, BatchScriptExpandsNoFileNames) {
  WriteSettings(
      "ChartType=us\nWorkPath=w*k\nChartPath=*.ini\nCLEAN=?\n"
      "DEBUG=[rs]*\nTerraFetcherPath=bin/[m]kchart.s?\n");
  WriteFile(root_ / "x", "");  // matches '?'
  ASSERT_EQ(mkdir((root_ / "w*k").c_str(), 0755), 0);
  WriteFile(root_ / "w*k/TerraFetcherRegion.txt", "a b 17 0 0 6 7 8 9 0 0");
  // Run from ROOT/run, the planner finds w*k there; link it in.
  ASSERT_EQ(symlink("../w*k", (root_ / "run/w*k").c_str()), 0);
  ASSERT_EQ(Run().status, 0);
  WriteRecordingScript(root_ / "bin/mkchart.sh");
  test::RunResult shell =
      test::RunProgramIn("/usr/bin/dash", {"runall.sh"}, root_.path());
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_EQ(shell.err, "");
  const std::string arguments =
      " [w*k] [*.ini] [?] [[rs]*] [bin/[m]kchart.s?]\n";
  EXPECT_EQ(ReadFile(root_ / "calls.txt"),
            "6 [usq00]" + arguments + "6 [usq0500]" + arguments +
                "6 [usq7500]" + arguments + "6 [usq750500]" + arguments);
}

// Starts the planner in FOLDER with the three signals at their default
// action, whatever the test runner set, and its output dropped.
pid_t StartPlanner(const std::string& folder) {
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 ||
        dup2(null_fd, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      signal(signal_number, SIG_DFL);
    }
    execl(test::kGridplanBinary, test::kGridplanBinary,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The size of the first entry of FOLDER whose name starts with PREFIX, or
// -1 when there is none.
off_t TemporarySize(const std::string& folder, const std::string& prefix) {
  for (const std::string& name : test::FolderEntries(folder)) {
    struct stat info;
    if (name.starts_with(prefix) &&
        stat((folder + "/" + name).c_str(), &info) == 0) {
      return info.st_size;
    }
  }
  return -1;
}

// A signal that ends a large plan while it writes removes both temporary
// files, leaves the previous outputs as they were, and ends the program
// with that same signal.
TEST_F(GridplanProgramTest, SignalMidWriteLeavesNoTemporaryFile) {
  WriteSettings("ChartType=us WorkPath=../work ChartPath=k CLEAN=0 DEBUG=0");
  // 1001 columns of 2001 rows: some 230 MB if it were written out.
  WriteRegion("a b 17 150000 1999999 6 7 8 9 899999 1000000");
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFile(root_ / "runall.sh", "previous script\n", 0755);
    WriteFile(root_ / "work/terrafetcher.txt", "previous list\n");
    const std::set<std::string> root_entries =
        test::FolderEntries(root_.path());
    const std::set<std::string> work_entries =
        test::FolderEntries(root_ / "work");

    pid_t pid = StartPlanner(root_ / "run");
    ASSERT_GT(pid, 0);
    // Mid-write: the batch script's temporary file has its first bytes.
    bool writing = false;
    for (int i = 0; i < 20000 && !writing; ++i) {
      writing = TemporarySize(root_.path(), ".runall.sh.") > 0;
      if (!writing) usleep(500);
    }
    EXPECT_TRUE(writing) << "the planner never began to write";
    kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);

    EXPECT_EQ(test::FolderEntries(root_.path()), root_entries);
    EXPECT_EQ(test::FolderEntries(root_ / "work"), work_entries);
    EXPECT_EQ(test::FolderEntries(root_ / "run"), std::set<std::string>{});
    EXPECT_EQ(ReadFile(root_ / "runall.sh"), "previous script\n");
    EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt"), "previous list\n");
  }
}

// The real program's wiring of the command line; the cases of every
// argument are in program_test.cc.
TEST_F(GridplanProgramTest, HelpAndWrongArgumentSmoke) {
  test::RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: gridplan [--preview]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("ChartType (us, ub, ps, pb, ts, tb),\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(help.err, "");
  test::RunResult wrong = Run({"--bogus"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err,
            "gridplan: usage error: unknown option '--bogus'\n"
            "Try 'gridplan --help' for more information.\n");
  EXPECT_EQ(test::FolderEntries(root_.path()),
            (std::set<std::string>{"bin", "run", "work"}));
}

// ------------------------------------------------------------- failures

// ROOT/skysheet.ini; the planner runs in ROOT/run; the region file and the
// tile list are in ROOT/work; the batch script is ROOT/runall.sh.  The
// default files give the one sheet (750, 500): Left east of Right and Top
// north of Bottom, which snap to the same column and row.
struct PlannerFolder {
  test::TempFolder root;
  // No file when nullopt.
  std::optional<std::string> settings =
      "ChartType=us\nWorkPath=../work\nChartPath=../kap\nCLEAN=1\nDEBUG=0\n";
  std::optional<std::string> region = "x x 17 750 0 x x x x 0 500\n";
  int64_t file_size_limit = -1;
  // False leaves SIGXFSZ at its default action, as a shell's ulimit -f does.
  bool ignore_file_size_signal = true;

  std::string SettingsPath() const { return root / "skysheet.ini"; }
  std::string RegionPath() const {
    return root / "work/TerraFetcherRegion.txt";
  }
  std::string TilesPath() const { return root / "work/terrafetcher.txt"; }
  std::string BatchPath() const { return root / "runall.sh"; }
};

// What a case must end in: exit status 1 with an error line that holds
// MESSAGE (or is exactly MESSAGE), or exit status 0 with the tile list
// TILES.
struct Outcome {
  bool error;
  bool exact;
  std::string message;
  std::string tiles;
};
Outcome Fails(std::string part) { return {true, false, std::move(part), ""}; }
Outcome FailsWith(std::string message) {
  return {true, true, std::move(message), ""};
}
Outcome Works(std::string tiles) {
  return {false, false, "", std::move(tiles)};
}

struct PlannerCase {
  const char* name;
  std::function<void(PlannerFolder&)> spoil;
  Outcome outcome;
  // When set, exactly what the run prints on standard output.
  std::optional<std::string> out = std::nullopt;
  // The warning lines the run prints on standard error, before the error
  // line when it fails.
  std::string warnings = "";
};

std::string OneSheetTiles(const std::string& name, const std::string& region) {
  return name + ".jpg = " + region + " 750 999 1499 500\n";
}

using test::HugeToken;
using test::WithNul;

std::vector<PlannerCase> PlannerCases() {
  using F = PlannerFolder;
  auto files = [](std::optional<std::string> settings,
                  std::optional<std::string> region) {
    return [settings, region](F& f) {
      f.settings = settings;
      f.region = region;
    };
  };
  auto settings = [](std::string text) {
    return [text](F& f) { f.settings = text; };
  };
  auto region = [](std::string text) {
    return [text](F& f) { f.region = text; };
  };
  const std::string kPaths =
      "r_file=../work/TerraFetcherRegion.txt\n"
      "tf_file=../work/terrafetcher.txt\n";
  const std::string kReport = kPaths +
                              "Region    =17\n"
                              "Left      =0\n"
                              "Bottom    =500\n"
                              "Right     =750\n"
                              "Top       =0\n";
  const std::string kSettings =
      "ChartType=us WorkPath=../work ChartPath=../kap CLEAN=0 DEBUG=0";
  const std::string kRegion = "a b 17 0 0 6 7 8 9 0 0";
  const std::string kOneSheetRegion = "a b 17 750 0 6 7 8 9 0 500";
  // A grid of 202 x 402 sheets: about 5 MB of batch script and 3 MB of tile
  // list, more than the output buffers hold.
  const std::string kLargeRegion =
      "a b 17 150000 1200000 6 7 8 9 300000 1000000";
  // A long region number makes the tile list the larger file.
  const std::string kLongNumber = std::string(200, '7');
  return {
      {"NoSettingsFile", files(std::nullopt, kRegion),
       FailsWith("../skysheet.ini: cannot open: No such file or directory; "
                 "gridplan runs in the folder below the settings file; the "
                 "current folder is {RUN}"),
       ""},
      {"UnknownChartType", files("ChartType=UX WorkPath=../work", kRegion),
       FailsWith("../skysheet.ini: ChartType 'UX' is not a chart type code; "
                 "the codes are us, ub, ps, pb, ts, tb"),
       ""},
      {"NoChartType",
       files("WorkPath=../work chartType=us ChartType =us", kRegion),
       FailsWith("../skysheet.ini: no ChartType= token with a value found; "
                 "keys are case-sensitive and written KEY=VALUE with no "
                 "spaces, e.g. ChartType=us (the codes are us, ub, ps, pb, "
                 "ts, tb)"),
       ""},
      {"EmptyChartType", files("WorkPath=../work ChartType=", kRegion),
       FailsWith("../skysheet.ini: no ChartType= token with a value found; "
                 "keys are case-sensitive and written KEY=VALUE with no "
                 "spaces, e.g. ChartType=us (the codes are us, ub, ps, pb, "
                 "ts, tb)"),
       ""},
      // Without WorkPath the region file would be /TerraFetcherRegion.txt
      // and the tile list /terrafetcher.txt.
      {"NoWorkPath", files("ChartType=us Workpath=../work", kRegion),
       FailsWith("../skysheet.ini: no WorkPath= token with a value found; "
                 "keys are case-sensitive and written KEY=VALUE with no "
                 "spaces, e.g. WorkPath=/data/charts, the folder that holds "
                 "TerraFetcherRegion.txt"),
       ""},
      {"EmptyWorkPath", files("ChartType=us WorkPath= ../work", kRegion),
       FailsWith("../skysheet.ini: no WorkPath= token with a value found; "
                 "keys are case-sensitive and written KEY=VALUE with no "
                 "spaces, e.g. WorkPath=/data/charts, the folder that holds "
                 "TerraFetcherRegion.txt"),
       "",
       "gridplan: warning: ../skysheet.ini: '../work' follows WorkPath= but "
       "sets no key; a value cannot hold a space, so WorkPath is '' (name the "
       "folder without spaces, or link to it from such a name)\n"},
      {"NoRegionFile", files(kSettings, std::nullopt),
       FailsWith("../work/TerraFetcherRegion.txt: cannot open: No such file "
                 "or directory"),
       kPaths + "Could not open file ../work/TerraFetcherRegion.txt\n"},
      {"ShortRegionFile", files(kSettings, "a b 17 0 0\n"),
       FailsWith("../work/TerraFetcherRegion.txt: holds 5 tokens, a region "
                 "file needs 11"),
       kPaths},
      {"InfiniteBound", files(kSettings, "a b 17 0 0 6 7 8 9 Infinity 0"),
       FailsWith("../work/TerraFetcherRegion.txt: Right bound inf is not a "
                 "finite number"),
       kPaths},
      {"BoundOutOfRange", files(kSettings, "a b 17 -3e9 0 6 7 8 9 0 0"),
       FailsWith("../work/TerraFetcherRegion.txt: Left bound -3000000000 "
                 "snaps outside the 32-bit integer range"),
       kPaths},
      {"TileListIsAFolder",
       [=](F& f) {
         files(kSettings, kRegion)(f);
         test::MakeFolder(f.TilesPath());
       },
       FailsWith("../work/terrafetcher.txt: cannot create: Is a directory"),
       kReport},
      {"BatchScriptIsAFolder",
       [=](F& f) {
         files(kSettings, kRegion)(f);
         test::MakeFolder(f.BatchPath());
       },
       FailsWith("../runall.sh: cannot create: Is a directory"), kReport},
      {"BatchScriptTooLarge",
       [=](F& f) {
         files(kSettings, kLargeRegion)(f);
         f.file_size_limit = 1 << 20;
       },
       FailsWith("../runall.sh: cannot write: File too large"),
       kPaths + "Region    =17\nLeft      =150000\nBottom    =1200500\n"
                "Right     =300750\nTop       =1000000\n"},
      {"SheetsShareAName", files(kSettings, "a b 17 0 0 6 7 8 9 15000 0"),
       FailsWith("../work/TerraFetcherRegion.txt: the sheets with lower "
                 "corners (1500, 0) and (15000, 0) would both be named "
                 "usq15000: a name keeps only the first 4 characters of x and "
                 "5 of y, so plan this region in parts whose names stay apart"),
       kPaths + "Region    =17\nLeft      =0\nBottom    =500\n"
                "Right     =15750\nTop       =0\n"},
      {"SheetsNorthOfTheEquatorShareAName",
       files(kSettings, "a b 17 0 500000 6 7 8 9 0 50000"),
       FailsWith("../work/TerraFetcherRegion.txt: the sheets with lower "
                 "corners (0, 50000) and (0, 500000) would both be named "
                 "usq050000: a name keeps only the first 4 characters of x and "
                 "5 of y, so plan this region in parts whose names stay apart"),
       kPaths + "Region    =17\nLeft      =0\nBottom    =500500\n"
                "Right     =750\nTop       =50000\n"},
      {"TileListTooLargeAfterTheScriptIsFinished",
       [=](F& f) {
         files(kSettings, "a b " + kLongNumber + " 0 1000 6 7 8 9 750 0")(f);
         f.file_size_limit = 1200;
       },
       FailsWith("../work/terrafetcher.txt: cannot write: File too large"),
       kPaths + "Region    =" + kLongNumber +
           "\nLeft      =0\nBottom    =1500\nRight     =1500\nTop       "
           "=0\n"},
      {"EmptySettings", settings(""), Fails("no ChartType= token")},
      {"SeparatorOnlySettings", settings(" \t\r\n\v\f \n"),
       Fails("no ChartType= token")},
      {"HugeTokenSettings", [](F& f) { f.settings = HugeToken(); },
       Fails("no ChartType= token")},
      {"HugeChartType",
       [](F& f) {
         f.settings = "ChartType=" + HugeToken() + " WorkPath=../work";
       },
       Fails("is not a chart type code")},
      // As a Windows editor saves them: a byte-order mark and CR LF.
      {"ByteOrderMarks",
       [](F& f) {
         f.settings =
             "\xEF\xBB\xBF"
             "ChartType=us\r\nWorkPath=../work\r\nChartPath=k\r\nCLEAN=0\r\n"
             "DEBUG=0\r\n";
         f.region = "\xEF\xBB\xBFx x 17 750 0 x x x x 0 500\r\n";
       },
       Works(OneSheetTiles("usq750500", "17"))},
      {"NulInChartType", settings(WithNul("ChartType=us", " WorkPath=x")),
       Fails("ChartType 'us\\x00' holds a NUL byte")},
      {"NulInWorkPath",
       settings(WithNul("ChartType=us WorkPath=../work", "/x")),
       Fails("NUL byte")},
      {"InvalidUtf8RegionNumber",
       region("x x \xff\xc3\x28 750 0 x x x x 0 500"),
       Works(OneSheetTiles("us750500", "\xff\xc3\x28"))},
      {"NulInRegionTokens",
       region(WithNul("x x 1", WithNul("7 750", "9 0 x x x x 0 500"))),
       Works(OneSheetTiles("us750500", WithNul("1", "7")))},
      {"CrlfLineEnds",
       [](F& f) {
         f.settings =
             "ChartType=us\r\nWorkPath=../work\r\nChartPath=k\r\n"
             "CLEAN=0\r\nDEBUG=0\r\n";
         f.region = "x x\r\n17\r\n750 0\r\nx x x x\r\n0 500\r\n";
       },
       Works(OneSheetTiles("usq750500", "17"))},
      {"SettingsIsAFolder", [](F& f) { test::MakeFolder(f.SettingsPath()); },
       Fails("is a folder")},
      {"RegionIsAFifo", [](F& f) { test::MakeFifo(f.RegionPath()); },
       Fails("TerraFetcherRegion.txt: cannot open")},
      {"RegionIsASymlinkLoop",
       [](F& f) { test::MakeSymlinkLoop(f.RegionPath()); },
       Fails("TerraFetcherRegion.txt: cannot open")},
      {"EmptyRegion", region(""), Fails("holds 0 tokens")},
      {"SeparatorOnlyRegion", region("\r\n\r\n \f\v\t"),
       Fails("holds 0 tokens")},
      {"HugeTokenRegion", [](F& f) { f.region = HugeToken(); },
       Fails("holds 1 token")},
      {"LeftHuge", region("x x 17 1e30750 0 x x x x 0 500"), Fails("Left")},
      {"BottomHugeNegative", region("x x 17 0 -1e300 x x x x 749 0"),
       Fails("Bottom")},
      {"RightNan", region("x x 17 0 499 x x x x nan 0"), Fails("Right")},
      {"TopInfinite", region("x x 17 0 499 x x x x 749 inf"), Fails("Top")},
      {"LeftNegativeInfinite", region("x x 17 -INFINITY 499 x x x x 749 0"),
       Fails("Left")},
      {"HexadecimalBounds", region("x x 17 0x2ee 0x0 x x x x 0X0 0x1f4p0"),
       Works(OneSheetTiles("usq750500", "17"))},
      {"HexadecimalBoundTooBig", region("x x 17 0 499 x x x x 0x1p40 0"),
       Fails("Right")},
      // Bounds no UTM zone holds, as read: a region in degrees, an easting
      // past a zone, a northing past the pole; both ends are allowed.
      {"RegionInDegrees",
       files(kSettings, "a b 56 151.27 -33.80 6 7 8 9 151.30 -33.85"),
       FailsWith("../work/TerraFetcherRegion.txt: Bottom bound -33.8 is not "
                 "a northing any UTM zone holds (0 to 10000000 m); the bounds "
                 "151.27 -33.8 151.3 -33.85 look like degrees, but the region "
                 "file holds UTM metres"),
       kPaths},
      {"EastingPastTheZone", files(kSettings, "a b 17 0 0 6 7 8 9 1000000.5 0"),
       FailsWith("../work/TerraFetcherRegion.txt: Right bound 1000000.5 is "
                 "not an easting any UTM zone holds (0 to 1000000 m)"),
       kPaths},
      {"NegativeEasting", files(kSettings, "a b 17 -5000 0 6 7 8 9 0 0"),
       FailsWith("../work/TerraFetcherRegion.txt: Left bound -5000 is not an "
                 "easting any UTM zone holds (0 to 1000000 m)"),
       kPaths},
      {"NorthingPastThePole", files(kSettings, "a b 17 0 10000001 6 7 8 9 0 0"),
       FailsWith("../work/TerraFetcherRegion.txt: Bottom bound 10000001 is "
                 "not a northing any UTM zone holds (0 to 10000000 m)"),
       kPaths},
      {"BoundsAtTheEnds",
       files(kSettings, "a b 17 1000000 9999600 6 7 8 9 999000 10000000"),
       Works("usq999710000.jpg = 17 999750 10000499 1000499 10000000\n"),
       std::nullopt,
       // The snapped sheet reaches past both ends of the zone's range: the
       // plan is written, but the sheet is named before anything is
       // fetched for it.
       "gridplan: warning: 1 of the 1 sheets reach outside the UTM zone's "
       "eastings 0 to 999999 and northings 0 to 9999999: usq999710000 "
       "(eastings 999750 to 1000499, northings 10000000 to 10000499); the "
       "image fetcher and the chart maker refuse them (the snapping adds a "
       "column east and a row north of the region: plan a region this close "
       "to the zone's edge in the neighbouring zone)\n"},
      // The batch script passes KPATH, CLEAN and DEBUG before IPATH as
      // words of their own: an empty one would shift the rest.
      {"NoChartPath",
       files("ChartType=us WorkPath=../work CLEAN=0 DEBUG=0", kRegion),
       FailsWith("../skysheet.ini: no ChartPath= token with a value found; "
                 "the batch script passes ChartPath, CLEAN and DEBUG to "
                 "mkchart.sh as words of their own, so an empty one would "
                 "shift the ones after it; set it, e.g. ChartPath=../charts"),
       kReport},
      {"EmptyClean",
       files("ChartType=us WorkPath=../work ChartPath=k CLEAN= DEBUG=0",
             kRegion),
       Fails("no CLEAN= token with a value found;"), kReport},
      {"EmptyDebug",
       files("ChartType=us WorkPath=../work ChartPath=k CLEAN=1 DEBUG=",
             kRegion),
       Fails("no DEBUG= token with a value found;"), kReport},
      {"EmptyTerraFetcherPath",
       files(kSettings + " TerraFetcherPath=", kOneSheetRegion),
       Works(OneSheetTiles("usq750500", "17"))},
      {"CleanAndDebugNotSwitches",
       files("ChartType=us WorkPath=../work ChartPath=k CLEAN=yes DEBUG=2",
             kOneSheetRegion),
       Works(OneSheetTiles("usq750500", "17")), std::nullopt,
       "gridplan: warning: ../skysheet.ini: CLEAN=yes is neither 0 nor 1; "
       "mkchart.sh removes a sheet's chart folder only for CLEAN=1, so it "
       "will keep every chart folder\n"
       "gridplan: warning: ../skysheet.ini: DEBUG=2 is neither 0 nor 1; "
       "mkchart.sh prints its steps only for DEBUG=1, so it will print "
       "none\n"},
      {"ChartPathWithASpace",
       files("ChartType=us WorkPath=../work ChartPath=../OpenCPN charts "
             "CLEAN=0 DEBUG=0",
             kOneSheetRegion),
       Works(OneSheetTiles("usq750500", "17")), std::nullopt,
       "gridplan: warning: ../skysheet.ini: 'charts' follows "
       "ChartPath=../OpenCPN but sets no key; a value cannot hold a space, "
       "so ChartPath is '../OpenCPN' (name the folder without spaces, or "
       "link to it from such a name)\n"},
      // Under a shell's ulimit -f, SIGXFSZ at its default action would end
      // the planner mid-write with its temporary files left behind.
      {"BatchScriptPastUlimit",
       [=](F& f) {
         files(kSettings, kLargeRegion)(f);
         f.file_size_limit = 1 << 20;
         f.ignore_file_size_signal = false;
       },
       FailsWith("../runall.sh: cannot write: File too large")},
  };
}

void PrintTo(const PlannerCase& c, std::ostream* out) { *out << c.name; }

class PlannerFailureTest : public ::testing::TestWithParam<PlannerCase> {};

// A run ends either in one clear error line (exit status 1), with only the
// report lines printed before the failure on standard output and every
// file as it was (previous outputs byte for byte, no temporary file), or
// in the defined result; never in a crash, a hang or a stray file.
TEST_P(PlannerFailureTest, ErrorOrDefinedResult) {
  const PlannerCase& c = GetParam();
  PlannerFolder folder;
  for (const char* name : {"run", "work", "kap", "bin"}) {
    test::MakeFolder(folder.root / name);
  }
  c.spoil(folder);
  if (folder.settings && !test::FileExists(folder.SettingsPath())) {
    WriteFile(folder.SettingsPath(), *folder.settings);
  }
  if (folder.region && !test::FileExists(folder.RegionPath())) {
    WriteFile(folder.RegionPath(), *folder.region);
  }
  if (!test::FileExists(folder.BatchPath())) {
    WriteFile(folder.BatchPath(), "previous script\n", 0755);
  }
  if (!test::FileExists(folder.TilesPath())) {
    WriteFile(folder.TilesPath(), "previous list\n");
  }
  const std::map<std::string, std::string> before =
      test::FolderSnapshot(folder.root.path());
  const std::set<std::string> root_entries =
      test::FolderEntries(folder.root.path());
  const std::set<std::string> work_entries =
      test::FolderEntries(folder.root / "work");

  test::RunResult result = test::RunProgramIn(
      test::kGridplanBinary, {}, folder.root / "run",
      {.file_size_limit = folder.file_size_limit,
       .ignore_file_size_signal = folder.ignore_file_size_signal});
  if (c.out) {
    EXPECT_EQ(result.out, *c.out);
  }
  if (!c.outcome.error) {
    EXPECT_EQ(result.status, 0) << test::Excerpt(result.err);
    EXPECT_NE(test::TakePlanEdges(&result.err), "");
    EXPECT_EQ(result.err, c.warnings);
    EXPECT_EQ(ReadFile(folder.TilesPath()), c.outcome.tiles);
    std::string name = c.outcome.tiles.substr(0, c.outcome.tiles.find(".jpg"));
    std::string batch = ReadFile(folder.BatchPath());
    EXPECT_NE(batch.find("\n\nset -f\n./bin/mkchart.sh " + name +
                         " $CPATH $KPATH $CLEAN $DEBUG $IPATH\n\nexit\n"),
              std::string::npos)
        << batch;
    EXPECT_EQ(test::FolderEntries(folder.root.path()), root_entries);
    EXPECT_EQ(test::FolderEntries(folder.root / "work"), work_entries);
    EXPECT_EQ(test::FolderEntries(folder.root / "run"),
              std::set<std::string>{});
    return;
  }
  // The folder the planner ran in, as messages give it.
  std::string message = c.outcome.message;
  if (size_t at = message.find("{RUN}"); at != std::string::npos) {
    message.replace(at, 5,
                    std::filesystem::canonical(folder.root / "run").string());
  }
  ASSERT_EQ(result.err.substr(0, c.warnings.size()), c.warnings);
  result.err.erase(0, c.warnings.size());
  test::CheckFailedRun("gridplan", result, message, c.outcome.exact);
  EXPECT_TRUE(test::FolderSnapshot(folder.root.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlannerFailureTest, ::testing::ValuesIn(PlannerCases()),
    [](const ::testing::TestParamInfo<PlannerCase>& param) {
      return std::string(param.param.name);
    });

// WorkPath values that a shell would act on: the batch script must hand
// them to the per-chart script exactly, and nothing in them may run.
TEST(PlannerShellValues, WorkPathIsPassedLiterallyAndRunsNothing) {
  const std::vector<std::string> work_paths = {"../w$(touch${IFS}pwned)",
                                               "../w`touch${IFS}pwned`",
                                               "../w\"x\"",
                                               "../w'x'",
                                               "../w\\$(touch${IFS}pwned)\\",
                                               "../w$HOME;touch${IFS}pwned"};
  for (const std::string& work_path : work_paths) {
    SCOPED_TRACE(work_path);
    test::TempFolder root;
    test::MakeFolder(root / "run");
    test::MakeFolder(root / "bin");
    test::MakeFolder(root / "run/" + work_path);
    WriteFile(root / "skysheet.ini", "ChartType=us WorkPath=" + work_path +
                                         " ChartPath=k CLEAN=0 DEBUG=0");
    WriteFile(root / "run/" + work_path + "/TerraFetcherRegion.txt",
              "x x 17 750 0 x x x x 0 500");
    // The per-chart script records each argument on a line of its own.
    WriteFile(root / "bin/mkchart.sh",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done "
              ">> calls\n",
              0755);

    test::RunResult plan =
        test::RunProgramIn(test::kGridplanBinary, {}, root / "run");
    ASSERT_EQ(plan.status, 0) << plan.err;
    test::RunResult shell = test::RunProgramIn(
        "/bin/sh", {"-c", "cd .. && /bin/sh ./runall.sh"}, root / "run");
    EXPECT_EQ(shell.status, 0) << shell.err;
    EXPECT_EQ(ReadFile(root / "calls"),
              "[usq750500]\n[" + work_path + "]\n[k]\n[0]\n[0]\n");
    EXPECT_FALSE(test::FileExists(root / "pwned"));
    EXPECT_FALSE(test::FileExists(root / "run/pwned"));
  }
}

}  // namespace
}  // namespace chartkit
