#ifndef CHARTKIT_TPLFILL_RUN_H_
#define CHARTKIT_TPLFILL_RUN_H_

#include <iosfwd>
#include <string>

#include "common/program.h"

namespace chartkit::tplfill {

// One run of the program with FOLDER as its working folder.  Returns the
// exit status; throws Error for failures a user must see.
inline constexpr ProgramInfo kProgramInfo = {"tplfill", "usage: tplfill\n"};

int Run(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_RUN_H_
