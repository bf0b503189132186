// The gridrun command line.
#ifndef CHARTKIT_GRIDRUN_OPTIONS_H_
#define CHARTKIT_GRIDRUN_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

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
};

// Reads ARGS (without the program name): --jobs=N (1 to kMaxJobs, also
// "-j N" and "-jN"), --force, --status (or --dry-run) and --shard=K/N or
// --shard=auto, each at most once, and sheet names.  Throws UsageError naming
// the argument for anything else (an argument beginning with '-' that is no
// option).
Options ParseOptions(const std::vector<std::string>& args);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_OPTIONS_H_
