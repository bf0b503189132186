#include "gridplan/run.h"

namespace chartkit::gridplan {

int Run(const std::string&, std::ostream&, std::ostream&) { return 0; }

}  // namespace chartkit::gridplan
