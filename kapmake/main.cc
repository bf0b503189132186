#include <iostream>
#include <string>
#include <string_view>

#include "common/gdal_session.h"
#include "common/program.h"
#include "kapmake/run.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kapmake --corners [--hemisphere=N|S] --sheet='TILE-LIST LINE'\n"
    "       kapmake [--hemisphere=N|S] --sheet='TILE-LIST LINE' IMAGE HEADER "
    "OUTPUT.kap\n"
    "       kapmake --help | --version\n"
    "\n"
    "The sheet is given by its tile-list line, NAME = ZONE XS YE XE YS, e.g.\n"
    "'usq573046640.jpg = 17 573000 4664499 573749 4664000': it covers\n"
    "eastings XS to XE+1 and northings YS to YE+1 in UTM zone ZONE.\n"
    "\n"
    "With --corners, writes tplfill.inf in the current folder: the north-west\n"
    "and the south-east corner of the latitude/longitude rectangle that holds\n"
    "the whole sheet, as 'LAT LON' lines in degrees and minutes.\n"
    "\n"
    "Otherwise makes the chart OUTPUT.kap: the sheet image IMAGE (any raster\n"
    "GDAL reads, covering the whole sheet) resampled with cubic convolution\n"
    "onto the Mercator grid of the filled header HEADER (RA= size, "
    "PR=MERCATOR,\n"
    "REF/ points), white where the chart reaches past the image, reduced to\n"
    "at most 127 colours.\n"
    "\n"
    "Options:\n"
    "  --corners        write tplfill.inf instead of a chart\n"
    "  --hemisphere=N|S the hemisphere of the UTM zone (default N)\n"
    "  --sheet=LINE     the sheet's tile-list line\n"
    "  -h, --help       print this text\n"
    "  --version        print the version\n"
    "\n"
    "Outputs are replaced only once complete.  Exit status: 0 on success,\n"
    "1 on an error, reported on standard error, 2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  chartkit::GdalSession gdal;
  const chartkit::ProgramInfo info = {"kapmake", std::string(kUsage)};
  return chartkit::RunWithArguments(
      info, {argv + 1, argv + argc}, std::cout, std::cerr,
      [&gdal](const std::vector<std::string>& args) {
        chartkit::kapmake::Options options =
            chartkit::kapmake::ParseArguments(args);
        options.threads = gdal.threads();
        return chartkit::kapmake::Run(options, ".");
      });
}
