// The planner's two outputs: the tile list (one line per sheet: the image
// name and the sheet's bounds) and the batch script (one call of the
// per-chart script per sheet).
#ifndef CHARTKIT_GRIDPLAN_OUTPUTS_H_
#define CHARTKIT_GRIDPLAN_OUTPUTS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace chartkit::gridplan {

struct Plan;

// VALUE between double quotes, with a backslash before each '"', '$', '`'
// and '\' in it, so that a POSIX shell assigns exactly VALUE and expands or
// runs nothing from it.
std::string ShellDoubleQuoted(std::string_view value);

// Writes the tile list and the batch script of PLAN, as seen from FOLDER,
// walking the sheets column by column.  Both are written to temporary files
// and replace their targets only once both are complete, and then together
// (CommitBoth), so on failure (an Error naming the file) both previous files
// are left as they were.
// Returns the number of sheets.
int64_t WriteOutputs(const Plan& plan, const std::string& folder);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_OUTPUTS_H_
