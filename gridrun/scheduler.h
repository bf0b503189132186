// Runs a list of child processes, a given number at once, collecting each
// one's output whole, until all have ended or the batch is stopped.
#ifndef CHARTKIT_GRIDRUN_SCHEDULER_H_
#define CHARTKIT_GRIDRUN_SCHEDULER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "gridrun/child.h"

namespace chartkit::gridrun {

// How a job ended.
struct JobResult {
  ChildEnd end;
  // Whether it was ended by stopping the batch (and did not succeed).
  bool stopped = false;
  // Whether it could not be started at all; err says why.
  bool not_started = false;
  std::string out;
  std::string err;
  double seconds = 0;
};

// What stops a batch: FD, when it becomes readable, and TAKE, which then
// returns the stopping signal's number (0: nothing after all).
struct StopSource {
  int fd = -1;
  std::function<int()> take;
};

struct BatchEnd {
  int stop_signal = 0;       // the signal that stopped the batch, or 0
  size_t never_started = 0;  // jobs not begun because of it
};

// How long stopped children get to end before they are killed.
inline constexpr std::chrono::seconds kStopGrace{10};

// Runs COMMANDS in order, up to PARALLEL (at least 1) at once, and calls
// DONE(index, result) on the calling thread as each ends, in the order
// they end.  When STOP fires, no further command is started and each
// running one's process group gets SIGTERM; those still running after
// kStopGrace, or when STOP fires again, get SIGKILL.  Returns once every
// started command has ended.  A command that cannot be started is
// reported to DONE with not_started and its reason in err.
BatchEnd RunCommands(
    const std::vector<ChildCommand>& commands, size_t parallel,
    const StopSource& stop,
    const std::function<void(size_t index, const JobResult& result)>& done);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_SCHEDULER_H_
