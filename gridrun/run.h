// One gridrun run: every sheet of the plan through the per-chart script,
// several at once, skipping the charts that are up to date.
#ifndef CHARTKIT_GRIDRUN_RUN_H_
#define CHARTKIT_GRIDRUN_RUN_H_

#include <iosfwd>
#include <string>

#include "gridrun/options.h"

namespace chartkit::gridrun {

struct RunResult {
  int status = 0;       // kExitOk, or kExitError when a sheet failed
  int stop_signal = 0;  // the signal that stopped the batch, or 0
};

// Runs the batch of the run folder FOLDER ("." for the real program): the
// settings from FOLDER/../skysheet.ini, the sheets from the tile list in
// WorkPath, each through FOLDER/bin/mkchart.sh started in FOLDER.  Prints
// the plan, the progress (in place when TERMINAL), each sheet's messages
// and the summary on OUT, warnings on ERR.  Throws Error when the batch
// cannot start: no settings or tile list, no script, the chart folder
// locked by another batch.
//
// Holds SIGINT, SIGTERM and SIGHUP back while it runs and reads them as a
// request to stop (see stop_signals.h); call it from a program's only
// thread.
RunResult Run(const Options& options, const std::string& folder,
              std::ostream& out, std::ostream& err, bool terminal);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_RUN_H_
