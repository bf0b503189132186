// SIGINT, SIGTERM and SIGHUP turned into something a poll() loop reads, so
// that a batch stops in an orderly way: its children stopped, its summary
// printed.  The signals are held back and read from a descriptor
// (signalfd), so no handler and no global state is involved.
#ifndef CHARTKIT_GRIDRUN_STOP_SIGNALS_H_
#define CHARTKIT_GRIDRUN_STOP_SIGNALS_H_

#include <signal.h>

#include <string>

namespace chartkit::gridrun {

// Holds the three signals back on the calling thread while it exists; make
// it before any other thread is started.  A signal that is ignored (as
// under nohup) stays ignored and is never read.  Not thread-safe.
class StopSignals {
 public:
  // Throws Error when the descriptor cannot be made.
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // Restores the signal mask; a signal still waiting is then delivered.
  ~StopSignals();

  // Readable when a signal has arrived.
  int fd() const { return fd_; }

  // The number of a signal that arrived, or 0 when none is waiting.
  int Take();

 private:
  int fd_ = -1;
  sigset_t previous_;
};

// Ends the program with SIGNAL_NUMBER, as if it had not been caught, so
// that the caller (a shell loop, make) sees how the run ended.  Returns
// only if the signal does not end the program.
void EndWithSignal(int signal_number);

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
std::string SignalName(int signal_number);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_STOP_SIGNALS_H_
