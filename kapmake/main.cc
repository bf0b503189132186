/*
 * Starts the program: main hands the arguments, the help text and the option specifications to
 * RunCommandLine, together with a callback that does the work. The callback reads the options
 * first and then takes one of two paths. A settings query goes straight to Run, while every other
 * job first sets up GDAL, in a fixed order, and then calls the same Run. Both paths work in the
 * current folder and print to standard output.
 */
#include <iostream>
#include <string>
#include <string_view>

#include "common/gdal_options.h"
#include "common/gdal_session.h"
#include "common/program.h"
#include "kapmake/run.h"

namespace {

// Adjacent literals are joined, so each printed line needs its own "\n"; the header line ending in
// "RA= size, " has none because it goes on in the next literal. Options are described here but
// specified in OptionSpecs, so a change to one needs the matching change in the other. In the
// sheet example the last metre is included: 573749 + 1 - 573000 is 750 m wide, and 4664499 + 1 -
// 4664000 is 500 m high.
constexpr std::string_view kUsage =
    "usage: kapmake --corners [--hemisphere=N|S] --sheet='TILE-LIST LINE'\n"
    "       kapmake [--hemisphere=N|S] [--place=NAME] [--scale=N|template]\n"
    "               [--edition=YYYY-MM-DD|template] --sheet='TILE-LIST LINE'\n"
    "               [--pixels-from=auto|image|source]\n"
    "               [--config KEY VALUE]... [--debug] [--]\n"
    "               IMAGE HEADER OUTPUT.kap\n"
    "       kapmake --setting=KEY[,KEY]...\n"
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
    "at most 127 colours.  The chart's title NA= is the sheet's name (after\n"
    "the place name, when given) and the header's title; its scale SC= the\n"
    "ground size of its pixels at DU= dots per inch; its edition SE= and ED=\n"
    "today's date (UTC).\n"
    "\n"
    "When sheetfetch cut IMAGE from a source of local files (a GeoTIFF, a\n"
    "VRT of them, an MBTiles file) that its sidecar IMAGE.aux.xml names, and\n"
    "sheetfetch's record in IMAGE's folder shows the image and the source's\n"
    "files unchanged since, the chart is resampled once, straight from that\n"
    "source, with the fill colour the image was made with; otherwise from\n"
    "IMAGE.  A relative source name is taken from the current folder, as\n"
    "sheetfetch took it from the run folder.\n"
    "\n"
    "With --setting, prints the value of each KEY in the settings file\n"
    "../skysheet.ini as every program reads it (Hemisphere: N or S, N when\n"
    "absent), one line each, for the per-chart script.\n"
    "\n"
    "Options:\n"
    "  --corners        write tplfill.inf instead of a chart\n"
    "  --hemisphere=N|S the hemisphere of the UTM zone (default N)\n"
    "  --sheet=LINE     the sheet's tile-list line\n"
    "  --place=NAME     a place name before the sheet's name in the title\n"
    "                   ('_' stands for a space)\n"
    "  --scale=N        the scale 1:N instead of the true one; 'template'\n"
    "                   keeps the header's SC=\n"
    "  --edition=DATE   the edition date YYYY-MM-DD instead of today;\n"
    "                   'template' keeps the header's SE= and ED=\n"
    "  --pixels-from=FROM  auto (the default): the image's source when it\n"
    "                   can be used, else the image; image: always the\n"
    "                   image; source: the source, or an error saying why not\n"
    "  --setting=KEYS   print settings of ../skysheet.ini (KEY,KEY,...)\n"
    "  --config KEY VALUE  set a GDAL configuration option; as often as\n"
    "                   needed\n"
    "  --debug          print GDAL's debug messages (CPL_DEBUG=ON)\n"
    "  -h, --help       print this text\n"
    "  --version        print the version\n"
    "\n"
    "Every option with a value takes it as --opt=VALUE or --opt VALUE; '--'\n"
    "ends the options.\n"
    "\n"
    "Outputs are replaced only once complete.  Exit status: 0 on success,\n"
    "1 on an error, reported on standard error, 2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  // The text is copied into a std::string, as a string_view does not convert to one implicitly.
  const chartkit::ProgramInfo info = {chartkit::kapmake::kProgramName,
                                      std::string(kUsage)};
  // The list starts at argv + 1 to leave out the program's own name. What RunCommandLine returns
  // becomes the exit status.
  return chartkit::RunCommandLine(
      info, chartkit::kapmake::OptionSpecs(), {argv + 1, argv + argc},
      std::cout, std::cerr, [](const chartkit::CommandLine& line) {
        // Nothing is caught in this callback, so an Error from reading the options or from Run
        // passes on to RunCommandLine. The options are not const because the thread count is
        // filled in later.
        chartkit::kapmake::Options options =
            chartkit::kapmake::ReadOptions(line);
        // Settings are read from a text file: GDAL's set-up would cost
        // each call of the per-chart script processor time for nothing.
        if (!options.settings.empty()) {
          // Returns before any GDAL call, so --config and --debug have no effect on a settings
          // query.
          return chartkit::kapmake::Run(options, ".", std::cout);
        }
        // The command line's GDAL options are applied before the session exists, so that set-up
        // already runs under them. Moving this below the session would leave the set-up with the
        // defaults.
        chartkit::ApplyGdalOptions(line);
        // Lives until the callback returns, and so outlasts Run and whatever datasets Run opens
        // and closes; a narrower scope would end the session while the chart is being made.
        chartkit::GdalSession gdal;
        chartkit::ShowGdalDebugMessages(line);
        // The thread count comes from the session rather than from ReadOptions, so it can be set
        // only here, after the session is made and before Run reads the options.
        options.threads = static_cast<unsigned>(gdal.threads());
        return chartkit::kapmake::Run(options, ".", std::cout);
      });
}
