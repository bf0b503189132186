// One run of the sheet planner: prepare the plan, write the tile list and
// the batch script, and report how many sheets they hold.
#ifndef CHARTKIT_GRIDPLAN_RUN_H_
#define CHARTKIT_GRIDPLAN_RUN_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "gridplan/plan.h"

namespace chartkit::gridplan {

// What the planner tells from the plan in latitude and longitude, which
// takes PROJ: a warning ("" for none) and the report of the plan's edges.
struct LonLatReport {
  std::string warning;
  std::string edges;
};

// One run of the program with FOLDER as its working folder: PreparePlan,
// then both output files, then the count line; then, when REPORT is given,
// its warning and its edges for the plan on ERR, or, when REPORT throws
// Error, a warning saying why the report is missing.  The files are
// written by then and stay right, so neither changes the exit status.
// Returns the exit status; throws Error for failures a user must see.
int Run(const std::string& folder, std::ostream& out, std::ostream& err,
        const std::function<LonLatReport(const Plan&)>& report = {});

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_RUN_H_
