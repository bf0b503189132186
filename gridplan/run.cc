#include "gridplan/run.h"

#include <optional>
#include <ostream>

#include "common/error.h"
#include "common/number_text.h"
#include "common/program.h"
#include "gridplan/empty_grid.h"
#include "gridplan/outputs.h"
#include "gridplan/plan.h"
#include "gridplan/settings_checks.h"
#include "gridplan/zone_range.h"

namespace chartkit::gridplan {

namespace {

// Prints REPORT's warning and edges for PLAN on ERR.  The report comes
// after both output files are in place, so a report that cannot be made
// (PROJ without its data, say) is a warning that says why, not a failure:
// exit status 1 would promise that the files were left as they were.
void PrintPlanEdges(const Plan& plan,
                    const std::function<LonLatReport(const Plan&)>& report,
                    std::ostream& err) {
  LonLatReport text;
  try {
    text = report(plan);
  } catch (const Error& error) {
    PrintWarning(kProgramName,
                 std::string("the latitude and longitude report is missing: ") +
                     error.what(),
                 err);
    return;
  }
  if (!text.warning.empty()) PrintWarning(kProgramName, text.warning, err);
  err << text.edges << std::flush;
}

}  // namespace

int Run(const std::string& folder, std::ostream& out, std::ostream& err,
        const std::function<LonLatReport(const Plan&)>& report) {
  Plan plan = PreparePlan(folder, out, err);
  CheckBatchSettings(plan.settings);
  for (const std::string& warning : BatchSettingsWarnings(plan.settings)) {
    PrintWarning(kProgramName, warning, err);
  }
  const std::string empty = EmptyGridReason(plan.region, plan.grid);
  if (!empty.empty()) PrintWarning(kProgramName, empty, err);
  const std::string outside = SheetsOutsideZoneReason(plan);
  if (!outside.empty()) PrintWarning(kProgramName, outside, err);
  int64_t count = WriteOutputs(plan, folder);
  out << "Configuration generated for " << IntegerText(count) << " charts.\n"
      << std::flush;
  if (report) PrintPlanEdges(plan, report, err);
  return kExitOk;
}

}  // namespace chartkit::gridplan
