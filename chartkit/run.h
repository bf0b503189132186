// The chartkit command: "new" starts a project from a box of longitudes
// and latitudes, "make" runs its whole chain.
#ifndef CHARTKIT_CHARTKIT_RUN_H_
#define CHARTKIT_CHARTKIT_RUN_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace chartkit::project {

// Reads ARGS (the subcommand and its arguments) and does what they ask.
// PROGRAM_PATH is this program's real path (absolute, symbolic links
// resolved; "" when unknown): its folder holds the toolkit's other programs
// and, beside it, the installed per-chart script.  Reports go to OUT,
// warnings to ERR.  Throws UsageError for a wrong command line and Error
// for a failure.
int Run(const std::vector<std::string>& args, const std::string& program_path,
        std::ostream& out, std::ostream& err);

}  // namespace chartkit::project

#endif  // CHARTKIT_CHARTKIT_RUN_H_
