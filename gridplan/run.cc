#include "gridplan/run.h"

#include <ostream>

#include "common/number_text.h"
#include "common/program.h"
#include "gridplan/outputs.h"
#include "gridplan/plan.h"

namespace chartkit::gridplan {

int Run(const std::string& folder, std::ostream& out, std::ostream&) {
  Plan plan = PreparePlan(folder, out);
  int64_t count = WriteOutputs(plan, folder);
  out << "Configuration generated for " << IntegerText(count) << " charts.\n"
      << std::flush;
  return kExitOk;
}

}  // namespace chartkit::gridplan
