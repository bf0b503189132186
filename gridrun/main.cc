#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "common/child_signal.h"
#include "common/program.h"
#include "common/progress.h"
#include "gridrun/options.h"
#include "gridrun/run.h"
#include "gridrun/stop_signals.h"

namespace {

constexpr std::string_view kUsage =
    "usage: gridrun [--jobs=N] [--force] [-q | -v]\n"
    "               [--shard=K/N|auto | [--] NAME...]\n"
    "       gridrun --status [--shard=K/N|auto | [--] NAME...]\n"
    "       gridrun --help | --version\n"
    "\n"
    "Makes the chart of every sheet of the plan, as the batch script\n"
    "../runall.sh does, several sheets at once.  Run it in the run folder:\n"
    "it reads ../skysheet.ini and the tile list WorkPath/terrafetcher.txt,\n"
    "and runs ./bin/mkchart.sh NAME CPATH KPATH CLEAN DEBUG IPATH for each\n"
    "sheet whose chart KPATH/NAME.kap is not up to date: made, by this\n"
    "plan, from exactly the inputs it would be made from now (the sheet's\n"
    "tile-list line, the hemisphere, the chart type, the folders, the\n"
    "header template's content, the image as it is now and the per-chart\n"
    "script), as the record KPATH/.gridrun.records says.  NAMEs make only\n"
    "those sheets, --shard only its slice: not both.\n"
    "\n"
    "Options:\n"
    "  -j, --jobs=N  run N sheets at once (default: one per processor)\n"
    "  --force       remake every chart, up to date or not\n"
    "  --status      make nothing: print which charts are up to date, which\n"
    "                are to be made and why, and which are to be removed\n"
    "                (their sheets now without imagery) (also --dry-run)\n"
    "  --shard=K/N   make only the K-th of N slices of the plan (auto: the\n"
    "                SLURM array task's); each shard has its own lock and\n"
    "                records, and --status reads them all\n"
    "  -q, --quiet   no progress and nothing of each sheet but its\n"
    "                failure; the summary still\n"
    "  -v, --verbose one line per sheet, on a terminal too\n"
    "  -h, --help    print this text\n"
    "  --version     print the version\n"
    "\n"
    "Every option with a value takes it as --opt=VALUE or --opt VALUE; '--'\n"
    "ends the options.  GDAL configuration options reach the per-chart\n"
    "script through the environment (export GDAL_CACHEMAX=256, say).\n"
    "\n"
    "The plan and the summary go to standard output; progress, each\n"
    "sheet's failure and messages, and warnings to standard error.\n"
    "Ctrl-C stops the batch; the finished charts stay and a second run\n"
    "makes the rest.  Exit status: 0 when every chart is made and up to\n"
    "date, 1 when a sheet failed, the batch could not start or (--status)\n"
    "a chart is to be made or removed, 2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  // The sheets are waited for: SIGCHLD ignored by whoever started gridrun
  // would have them reaped unseen.
  chartkit::DefaultChildSignal();
  const chartkit::ProgramInfo info = {"gridrun", std::string(kUsage)};
  return chartkit::RunCommandLine(
      info, chartkit::gridrun::OptionSpecs(), {argv + 1, argv + argc},
      std::cout, std::cerr, [](const chartkit::CommandLine& line) {
        chartkit::gridrun::Options options =
            chartkit::gridrun::ReadOptions(line);
        chartkit::gridrun::RunResult result =
            chartkit::gridrun::Run(options, ".", std::cout, std::cerr,
                                   chartkit::IsTerminal(STDERR_FILENO));
        if (result.stop_signal != 0) {
          chartkit::gridrun::EndWithSignal(result.stop_signal);
        }
        return result.status;
      });
}
