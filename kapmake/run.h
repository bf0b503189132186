// The kapmake command line and one run.
#ifndef CHARTKIT_KAPMAKE_RUN_H_
#define CHARTKIT_KAPMAKE_RUN_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "common/program.h"
#include "kapmake/sheet.h"

namespace chartkit::kapmake {

inline constexpr std::string_view kUsage =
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

// The name of the corner position file --corners writes.
inline constexpr std::string_view kCornerFileName = "tplfill.inf";

struct Options {
  bool corners = false;
  Hemisphere hemisphere = Hemisphere::kNorth;
  Sheet sheet;
  std::string image;
  std::string header;
  std::string output;
};

// Reads the command line ARGS (without the program name).  Throws
// UsageError for a missing, repeated or unknown option or a wrong number of
// files, and Error for a tile-list line or hemisphere that cannot be read.
Options ParseArguments(const std::vector<std::string>& args);

// One run with FOLDER as the working folder (relative paths are taken from
// it).  Returns the exit status; throws Error for failures a user must see.
int Run(const Options& options, const std::string& folder);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_RUN_H_
