// The kapmake command line and one run.
#ifndef CHARTKIT_KAPMAKE_RUN_H_
#define CHARTKIT_KAPMAKE_RUN_H_

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"
#include "common/tile_list.h"
#include "kapmake/header_finish.h"
#include "kapmake/image_source.h"

namespace chartkit::kapmake {

// The name the program's messages start with.
inline constexpr std::string_view kProgramName = "kapmake";

struct Options {
  // With --setting=KEY[,KEY...]: the keys whose values to print, one line
  // each in the order given, and nothing else is done.
  std::vector<std::string> settings;
  bool corners = false;
  Hemisphere hemisphere = Hemisphere::kNorth;
  Sheet sheet;
  std::string image;
  std::string header;
  std::string output;
  // --place, --scale and --edition: the title, scale and edition the chart
  // gets (see FinishOptions); its today is set by Run when left at 0.
  FinishOptions finish;
  // --pixels-from: where the chart's pixels are resampled from.
  PixelsFrom pixels_from = PixelsFrom::kAuto;
  // The threads the warper and the colour mapping may use (0: one a
  // processor): not from the command line but from the program's
  // GdalSession (GDAL_NUM_THREADS or the usable processors).
  unsigned threads = 0;
};

// The options of the command line; --help and --version are added by
// RunCommandLine.
std::span<const OptionSpec> OptionSpecs();

// The options LINE gives (--config and --debug are GDAL's, see
// gdal_options.h).  Throws UsageError for a missing --sheet, a setting key
// that names no setting, --setting with any other argument, or a wrong
// number of files, and Error for a tile-list line, hemisphere, scale,
// edition or --pixels-from that cannot be read.
Options ReadOptions(const CommandLine& line);

// ReadOptions of ARGS (without the program name) parsed by OptionSpecs.
Options ParseArguments(const std::vector<std::string>& args);

// One run with FOLDER as the working folder (relative paths are taken from
// it).  With --setting, reads the settings file from FOLDER (see
// ReadSettings) and prints each key's value (see SettingValue) and a line
// end on OUT.  A chart is made only while a GdalSession lives.  Returns the
// exit status; throws Error for failures a user must see.
int Run(const Options& options, const std::string& folder, std::ostream& out);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_RUN_H_
