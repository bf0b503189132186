#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "common/gdal_session.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/workers.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "sheetfetch/options.h"
#include "sheetfetch/run.h"

namespace {

constexpr std::string_view kUsage =
    "usage: sheetfetch [--source=DATASET] [--jobs=N] [--force]\n"
    "                  [--shard=K/N|auto] [NAME...]\n"
    "       sheetfetch --status [--source=DATASET] [NAME...]\n"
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
    "An image that is up to date is kept: made, by this plan, from the same\n"
    "tile-list line, hemisphere, pixel size, source name and source files\n"
    "(each file GDAL lists with its size and time stamp, a small one with\n"
    "its content), and still the file that was written.  NAMEs fetch only\n"
    "those sheets.\n"
    "\n"
    "Options:\n"
    "  --source=DATASET  read this dataset instead of ImageSource\n"
    "  --jobs=N          fetch N sheets at a time (default: the CPUs this\n"
    "                    process may use)\n"
    "  --force           fetch every sheet again\n"
    "  --shard=K/N       fetch only the K-th of N slices of the plan, the\n"
    "                    same as gridrun's (auto: the SLURM array task's)\n"
    "  --status          fetch nothing: print which images are up to date\n"
    "                    and which are to be fetched and why (also\n"
    "                    --dry-run); exit status 0 only when all are up\n"
    "                    to date\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Progress and each sheet's errors go to standard error, the summary to\n"
    "standard output.  Exit status: 0 when every sheet has its image, 1 when\n"
    "any sheet failed or the settings, the tile list or the source cannot be\n"
    "read, 2 for a wrong argument.\n";

}  // namespace

int main(int argc, char** argv) {
  chartkit::GdalSession gdal;
  const chartkit::ProgramInfo info = {chartkit::sheetfetch::kProgramName,
                                      std::string(kUsage)};
  return chartkit::RunWithArguments(
      info, {argv + 1, argv + argc}, std::cout, std::cerr,
      [](const std::vector<std::string>& args) {
        chartkit::sheetfetch::Options options =
            chartkit::sheetfetch::ParseArguments(args);
        if (options.jobs == 0) options.jobs = chartkit::UsableCpuCount();
        // Each job warps from its own handle of the source, and the blocks
        // of one sheet's source window must stay cached while the warper
        // reads them chunk by chunk: a block cache of the usual size
        // shared by several jobs would decode the same blocks again and
        // again.
        if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
          GDALSetCacheMax64(chartkit::kGdalBlockCache *
                            static_cast<long long>(options.jobs));
        }
        return chartkit::sheetfetch::Run(options, ".", std::cout, std::cerr,
                                         chartkit::IsTerminal(STDERR_FILENO));
      });
}
