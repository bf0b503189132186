// The command line of the image fetcher: which source, how many sheets at
// a time, and whether images already there are fetched again.
#ifndef CHARTKIT_SHEETFETCH_OPTIONS_H_
#define CHARTKIT_SHEETFETCH_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/command_line.h"

namespace chartkit::sheetfetch {

inline constexpr char kProgramName[] = "sheetfetch";

struct Options {
  // --source=DATASET: the image source for this run, in place of the
  // ImageSource= setting; empty when not given.
  std::string source;
  // --jobs=N: sheets fetched at a time; 0 when not given (then the CPUs
  // the process may use).
  size_t jobs = 0;
  // --force: fetch every sheet again, even one whose image is up to date.
  bool force = false;
  // --status (--dry-run): fetch nothing, say which images are up to date.
  bool status = false;
  // Sheet names: fetch only these; none: every sheet.
  std::vector<std::string> names;
  // --shard=K/N or auto (checked when read, auto resolved at the run);
  // empty for the whole plan.
  std::string shard;
  // --fill=#RRGGBB: the colour of a sheet's uncovered part, in place of
  // the FillColour= setting; empty when not given.
  std::string fill = {};
  // --min-coverage=PERCENT: below this share of data a sheet has no
  // imagery, in place of MinCoverage=.
  std::optional<double> min_coverage = {};
  // --strict: every sheet must be wholly covered (as StrictCoverage=1).
  bool strict = false;
  // -q/--quiet, -v/--verbose: how much is said of each sheet.
  Chatter chatter = Chatter::kNormal;

  bool operator==(const Options&) const = default;
};

// The options of the command line; --help and --version are added by
// RunCommandLine.
std::span<const OptionSpec> OptionSpecs();

// The options LINE gives (--config and --debug are GDAL's, see
// gdal_options.h).  Throws UsageError naming the option for an empty
// --source, a --jobs that is not a whole number from 1 to kMaxJobs, a
// --fill that is not #RRGGBB, a --min-coverage that is not a percentage
// from 0 to 100, a --shard that is not K/N or auto, both --status and
// --dry-run, or both --quiet and --verbose.  The operands are sheet names.
Options ReadOptions(const CommandLine& line);

// ReadOptions of ARGS (without the program name) parsed by OptionSpecs.
Options ParseArguments(const std::vector<std::string>& args);

// More threads than this gains nothing and only costs memory.
inline constexpr size_t kMaxJobs = 256;

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_OPTIONS_H_
