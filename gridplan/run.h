#ifndef CHARTKIT_GRIDPLAN_RUN_H_
#define CHARTKIT_GRIDPLAN_RUN_H_

#include <iosfwd>
#include <string>

#include "common/program.h"

namespace chartkit::gridplan {

// One run of the program with FOLDER as its working folder.  Returns the
// exit status; throws Error for failures a user must see.
inline constexpr ProgramInfo kProgramInfo = {"gridplan", "usage: gridplan\n"};

int Run(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_RUN_H_
