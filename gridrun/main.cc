#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "common/program.h"
#include "common/progress.h"
#include "gridrun/options.h"
#include "gridrun/run.h"
#include "gridrun/stop_signals.h"

namespace {

constexpr std::string_view kUsage =
    "usage: gridrun [--jobs=N] [--force]\n"
    "       gridrun --help | --version\n"
    "\n"
    "Makes the chart of every sheet of the plan, as the batch script\n"
    "../runall.sh does, several sheets at once.  Run it in the run folder:\n"
    "it reads ../skysheet.ini and the tile list WorkPath/terrafetcher.txt,\n"
    "and runs ./bin/mkchart.sh NAME CPATH KPATH CLEAN DEBUG IPATH for each\n"
    "sheet whose chart KPATH/NAME.kap is missing or older than its image or\n"
    "its header template.\n"
    "\n"
    "Options:\n"
    "  -j, --jobs=N  run N sheets at once (default: one per processor)\n"
    "  --force       remake every chart, up to date or not\n"
    "  -h, --help    print this text\n"
    "  --version     print the version\n"
    "\n"
    "Progress, each sheet's messages and a summary go to standard output.\n"
    "Ctrl-C stops the batch; the finished charts stay and a second run\n"
    "makes the rest.  Exit status: 0 when every chart is made and up to\n"
    "date, 1 when a sheet failed or the batch could not start, 2 for a bad\n"
    "command line.\n";

}  // namespace

int main(int argc, char** argv) {
  const chartkit::ProgramInfo info = {"gridrun", std::string(kUsage)};
  return chartkit::RunWithArguments(
      info, {argv + 1, argv + argc}, std::cout, std::cerr,
      [](const std::vector<std::string>& args) {
        chartkit::gridrun::Options options =
            chartkit::gridrun::ParseOptions(args);
        chartkit::gridrun::RunResult result =
            chartkit::gridrun::Run(options, ".", std::cout, std::cerr,
                                   chartkit::IsTerminal(STDOUT_FILENO));
        if (result.stop_signal != 0) {
          chartkit::gridrun::EndWithSignal(result.stop_signal);
        }
        return result.status;
      });
}
