// The gridrun command line.
#ifndef CHARTKIT_GRIDRUN_OPTIONS_H_
#define CHARTKIT_GRIDRUN_OPTIONS_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/command_line.h"

namespace chartkit::gridrun {

// The most sheets gridrun runs at once: each takes two pipes and a
// process group, and far more than the processors only adds contention.
inline constexpr size_t kMaxJobs = 256;

struct Options {
  size_t jobs = 0;      // sheets at once; 0: one per usable processor
  bool force = false;   // remake charts that are up to date
  bool status = false;  // --status (--dry-run): make nothing, report
  std::vector<std::string> names;  // the sheets to make; none: all
  // --shard=K/N or auto (checked when read, auto resolved at the run);
  // empty for the whole plan.
  std::string shard;
  // -q/--quiet, -v/--verbose: how much is said of each sheet.
  Chatter chatter = Chatter::kNormal;
};

// The options of the command line; --help and --version are added by
// RunCommandLine.
std::span<const OptionSpec> OptionSpecs();

// The options LINE gives: --jobs=N (1 to kMaxJobs, also "-j N"), --force,
// --status (or --dry-run), --shard=K/N or --shard=auto, -q/--quiet or
// -v/--verbose; the operands are sheet names.  Throws UsageError naming
// the option for a wrong value.
Options ReadOptions(const CommandLine& line);

// ReadOptions of ARGS (without the program name) parsed by OptionSpecs.
Options ParseOptions(const std::vector<std::string>& args);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_OPTIONS_H_
