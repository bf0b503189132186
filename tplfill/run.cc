#include "tplfill/run.h"

namespace chartkit::tplfill {

int Run(const std::string&, std::ostream&, std::ostream&) { return 0; }

}  // namespace chartkit::tplfill
