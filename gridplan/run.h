// One run of the sheet planner: prepare the plan, write the tile list and
// the batch script, and report how many sheets they hold.
#ifndef CHARTKIT_GRIDPLAN_RUN_H_
#define CHARTKIT_GRIDPLAN_RUN_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "gridplan/plan.h"

namespace chartkit::gridplan {

// One run of the program with FOLDER as its working folder: PreparePlan,
// then both output files, then the count line; then, when EDGES is given,
// its text for the plan on ERR, or, when EDGES throws Error, a warning
// saying why the report is missing (the files are written by then).
// Returns the exit status; throws Error for failures a user must see.
int Run(const std::string& folder, std::ostream& out, std::ostream& err,
        const std::function<std::string(const Plan&)>& edges = {});

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_RUN_H_
