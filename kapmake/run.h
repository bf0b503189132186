// The kapmake command line and one run.
#ifndef CHARTKIT_KAPMAKE_RUN_H_
#define CHARTKIT_KAPMAKE_RUN_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/tile_list.h"

namespace chartkit::kapmake {

// The name of the corner position file --corners writes.
inline constexpr std::string_view kCornerFileName = "tplfill.inf";

struct Options {
  bool corners = false;
  Hemisphere hemisphere = Hemisphere::kNorth;
  Sheet sheet;
  std::string image;
  std::string header;
  std::string output;
  // The threads the chart may be made on: not read from the command line
  // but set by the caller (main takes GdalSession::threads()).
  size_t threads = 1;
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
