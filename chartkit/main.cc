#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "chartkit/run.h"
#include "common/child_signal.h"
#include "common/program.h"

namespace {

constexpr std::string_view kUsage =
    "usage: chartkit new FOLDER --box=WEST,SOUTH,EAST,NORTH --type=TYPE\n"
    "                    [--source=RASTER] [--mkchart=PATH]\n"
    "       chartkit make [--jobs=N] [-q | -v] [FOLDER]\n"
    "       chartkit --help | --version\n"
    "\n"
    "chartkit new makes a project folder for the charts of a box of\n"
    "longitudes and latitudes (decimal degrees, WGS 84): its settings file\n"
    "skysheet.ini, the region file work/TerraFetcherRegion.txt in the box's\n"
    "UTM zone and hemisphere, run/bin/mkchart.sh linked to the per-chart\n"
    "script, and the chart folder charts/.\n"
    "\n"
    "chartkit make runs the whole chain of the project in FOLDER (default:\n"
    "the current folder) in its run folder: gridplan, sheetfetch, gridrun,\n"
    "gridrun --status; it stops at the first step that fails.\n"
    "\n"
    "Options:\n"
    "  -b, --box=W,S,E,N    the box, west, south, east, north in degrees\n"
    "  -t, --type=TYPE      chart type: us, ub, ps, pb, ts or tb\n"
    "  -s, --source=RASTER  the imagery, any raster GDAL opens (ImageSource=)\n"
    "  --mkchart=PATH       the per-chart script (default: the installed one)\n"
    "  -j, --jobs=N         sheets at once in sheetfetch and gridrun\n"
    "  -q, --quiet          sheetfetch and gridrun show no progress\n"
    "  -v, --verbose        sheetfetch and gridrun show one line per sheet\n"
    "  -h, --help           print this text\n"
    "  --version            print the version\n"
    "\n"
    "Every option with a value takes it as --opt=VALUE or --opt VALUE; '--'\n"
    "ends the options.\n"
    "\n"
    "Exit status: 0 when all is done, 1 when a step failed, 2 for a bad\n"
    "command line.\n";

// This program's real path, symbolic links resolved, or "" when it cannot
// be found.  Resolved here, once: the folder of "/proc/self/exe" would be
// "/proc/self", and a relative argv[0] would point elsewhere once the chain
// runs in the project's run folder; the real folder holds the toolkit's
// other programs and the installed per-chart script.
std::string ProgramPath() {
  std::unique_ptr<char, decltype(&std::free)> resolved(
      realpath("/proc/self/exe", nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // The steps are waited for: SIGCHLD ignored by whoever started chartkit
  // would have them reaped unseen.
  chartkit::DefaultChildSignal();
  const chartkit::ProgramInfo info = {"chartkit", std::string(kUsage)};
  return chartkit::RunWithArguments(
      info, {argv + 1, argv + argc}, std::cout, std::cerr,
      [](const std::vector<std::string>& args) {
        return chartkit::project::Run(args, ProgramPath(), std::cout,
                                      std::cerr);
      });
}
