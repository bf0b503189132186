// Whether the per-chart script can run at all, checked once before the
// batch, so that a fault every sheet would hit is named once, with its
// cause.
#ifndef CHARTKIT_GRIDRUN_SCRIPT_CHECK_H_
#define CHARTKIT_GRIDRUN_SCRIPT_CHECK_H_

#include <string>
#include <string_view>

namespace chartkit::gridrun {

// Whether TEXT, a script, has DOS line ends (a carriage return before a
// line end).
bool HasDosLineEnds(std::string_view text);

// Throws Error when the script kScriptPath in the run folder FOLDER cannot
// be run: not there or not executable, or saved with DOS line ends (its
// first line then names the interpreter "/bin/sh\r", which does not exist,
// and every sheet would fail with "No such file or directory").  The
// message names the file to convert, the link's target when the script is
// a link.
void CheckScript(const std::string& folder);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_SCRIPT_CHECK_H_
