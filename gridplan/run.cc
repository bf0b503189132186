#include "gridplan/run.h"

#include <optional>
#include <ostream>

#include "common/number_text.h"
#include "common/program.h"
#include "gridplan/empty_grid.h"
#include "gridplan/outputs.h"
#include "gridplan/plan.h"
#include "gridplan/settings_checks.h"
#include "gridplan/zone_range.h"

namespace chartkit::gridplan {

int Run(const std::string& folder, std::ostream& out, std::ostream& err,
        const std::function<std::string(const Plan&)>& edges) {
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
  if (edges) err << edges(plan) << std::flush;
  return kExitOk;
}

}  // namespace chartkit::gridplan
