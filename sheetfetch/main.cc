/*
 * Turns the command line into one fetch or status run and hands its result back as the exit
 * status. RunCommandLine gets the help text, the option table and a lambda; the lambda receives
 * the parsed line, checks it into Options, sets up GDAL and calls Run. The order inside the lambda
 * matters: wrong arguments are found before GDAL is set up, and GDAL's settings are in place
 * before the run begins. Nothing is kept in globals but the constant help text.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "common/gdal_options.h"
#include "common/gdal_session.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/workers.h"
#include "sheetfetch/options.h"
#include "sheetfetch/run.h"

namespace {

// Adjacent literals join into one string, so a line of output ends only where \n is written;
// several lines are split over two literals merely to keep the source narrow. Nothing ties this
// text to the code: an option added to kOptions in options.cc, a changed default such as #FFFFFF
// or a changed exit status must be edited here by hand. --help and --version are described here
// although kOptions lacks them, because RunCommandLine adds both.
constexpr std::string_view kUsage =
    "usage: sheetfetch [--source=DATASET] [--jobs=N] [--force] "
    "[--fill=#RRGGBB]\n"
    "                  [--min-coverage=PERCENT] [--strict]\n"
    "                  [-q | -v] [--config KEY VALUE]... [--debug]\n"
    "                  [--shard=K/N|auto | [--] NAME...]\n"
    "       sheetfetch --status [--source=DATASET] [--shard=K/N|auto | [--] "
    "NAME...]\n"
    "       sheetfetch --help | --version\n"
    "\n"
    "Fetches the sheet images of a plan from any raster GDAL opens: a\n"
    "GeoTIFF or VRT mosaic, a GDAL WMS XML file for an XYZ, TMS or WMS tile\n"
    "service, an MBTiles file.  Run it in the folder below the settings\n"
    "file, after gridplan.\n"
    "\n"
    "Reads:\n"
    "  ../skysheet.ini            ChartType, WorkPath, Hemisphere (N or S) "
    "and\n"
    "                             ImageSource (the dataset; a relative path\n"
    "                             is taken from this folder)\n"
    "  WORKPATH/terrafetcher.txt  the tile list, one line per sheet\n"
    "Writes, for every sheet (each replaced only once complete):\n"
    "  WORKPATH/NAME.jpg          the chart type's pixel size, covering the\n"
    "                             sheet's UTM rectangle exactly, resampled\n"
    "                             with cubic convolution\n"
    "  WORKPATH/NAME.jpg.aux.xml  its georeferencing and source\n"
    "  WORKPATH/.sheetfetch.records  what each image was made from\n"
    "  WORKPATH/NAME.jpg.noimagery  in place of the image, for a sheet the\n"
    "                             source holds no data for\n"
    "A sheet the source covers in part is made with the rest in the fill\n"
    "colour.  An image that is up to date is kept: made, by this plan, from\n"
    "the same tile-list line, hemisphere, pixel size, source name and source\n"
    "files (each file GDAL lists with its size and time stamp, a small one\n"
    "with its content), and still the file that was written.  NAMEs fetch\n"
    "only those sheets.\n"
    "\n"
    "Options:\n"
    "  --source=DATASET  read this dataset instead of ImageSource\n"
    "  -j, --jobs=N      fetch N sheets at a time (default: the CPUs this\n"
    "                    process may use)\n"
    "  --force           fetch every sheet again, tiles too (not from the\n"
    "                    tile cache)\n"
    "  --fill=#RRGGBB    the colour of a sheet's part without data "
    "(FillColour,\n"
    "                    default #FFFFFF)\n"
    "  --min-coverage=PERCENT\n"
    "                    a sheet with less data has no imagery (MinCoverage,\n"
    "                    default 0: only a sheet without any data)\n"
    "  --strict          every sheet must be wholly covered "
    "(StrictCoverage=1)\n"
    "  --shard=K/N       fetch only the K-th of N slices of the plan, the\n"
    "                    same as gridrun's (auto: the SLURM array task's)\n"
    "  --status          fetch nothing: print which images are up to date\n"
    "                    and which are to be fetched and why (also\n"
    "                    --dry-run); exit status 0 only when all are up\n"
    "                    to date\n"
    "  -q, --quiet       no progress and nothing of each sheet but its\n"
    "                    errors; the summary still\n"
    "  -v, --verbose     one line per sheet, on a terminal too\n"
    "  --config KEY VALUE  set a GDAL configuration option (such as\n"
    "                    GDAL_HTTP_PROXY); as often as needed\n"
    "  --debug           print GDAL's debug messages (CPL_DEBUG=ON)\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Every option with a value takes it as --opt=VALUE or --opt VALUE; '--'\n"
    "ends the options.\n"
    "\n"
    "Progress and each sheet's errors go to standard error, the summary to\n"
    "standard output.  Exit status: 0 when every sheet with imagery has its\n"
    "image, 1 when any sheet failed, no sheet has imagery, or the settings,\n"
    "the tile list or the source cannot be read, 2 for a wrong argument.\n";

}  // namespace

int main(int argc, char** argv) {
  const chartkit::ProgramInfo info = {chartkit::sheetfetch::kProgramName,
                                      std::string(kUsage)};
  // The range starts at argv + 1 because the parser expects arguments without the program name.
  // There is no try block here, so an Error or UsageError thrown inside the lambda leaves it into
  // RunCommandLine.
  return chartkit::RunCommandLine(
      info, chartkit::sheetfetch::OptionSpecs(), {argv + 1, argv + argc},
      std::cout, std::cerr, [](const chartkit::CommandLine& line) {
        // Comes first, so that a UsageError ends the run before any GDAL state has been changed.
        chartkit::sheetfetch::Options options =
            chartkit::sheetfetch::ReadOptions(line);
        // GDAL reads some configuration options just once, GDAL_SKIP for example when drivers are
        // registered, so the --config values are applied before the session object is constructed.
        chartkit::ApplyGdalOptions(line);
        // Each job warps from its own handle of the source, and the blocks
        // of one sheet's source window must stay cached while the warper
        // reads them chunk by chunk: a block cache shared by several jobs
        // would decode the same blocks again and again.
        chartkit::GdalSession gdal(chartkit::JobCount(options.jobs));
        // Placed ahead of Run, so that --debug also covers what GDAL says while the run opens its
        // source.
        chartkit::ShowGdalDebugMessages(line);
        // The folder is the current one, which is why the program has to be started in the folder
        // below the settings file. The terminal test looks at standard error, where progress goes:
        // redirecting the summary on standard output does not change how progress is shown. The
        // session is a local of the lambda and is destroyed only after Run has returned.
        return chartkit::sheetfetch::Run(options, ".", std::cout, std::cerr,
                                         chartkit::IsTerminal(STDERR_FILENO));
      });
}
