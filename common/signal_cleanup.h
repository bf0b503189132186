// Temporary files removed when a run is interrupted.  Outputs are written to
// temporary files beside their targets (see output_file.h); when SIGINT,
// SIGTERM or SIGHUP ends a run, the handler installed here removes every
// temporary file still registered and then lets the signal end the program
// as it would have without a handler, so the parent sees the same status.
//
// This is the toolkit's one piece of global state: a signal handler can
// reach nothing else.  It is a fixed table of paths, filled before the
// signal can need it, so that the handler only reads it and calls unlink(),
// signal() and raise(), which are safe in a signal handler.
#ifndef CHARTKIT_COMMON_SIGNAL_CLEANUP_H_
#define CHARTKIT_COMMON_SIGNAL_CLEANUP_H_

#include <signal.h>

#include <string>

namespace chartkit {

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for those
// that are ignored (as under nohup), which stay ignored, and ignores
// SIGXFSZ, so that a write past the file size limit fails with EFBIG and
// is reported like a full disk.
void RemoveTemporariesOnSignals();

// Adds PATH to the files the handler removes and returns its slot for
// UnregisterTemporary.  Call it with the signals blocked (SignalBlock), in
// the same block that creates the file, so that no signal falls between the
// two.  Throws Error when the table is full.
int RegisterTemporary(const std::string& path);

// Takes the file of SLOT out of the table (it was renamed or removed).
// A negative SLOT is ignored.
void UnregisterTemporary(int slot);

// Holds SIGINT, SIGTERM and SIGHUP back while it exists; one that arrives
// meanwhile is delivered when it ends.  For the steps that must not be cut
// in two: creating a file and registering it, renaming a group of outputs.
class SignalBlock {
 public:
  SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock();

 private:
  sigset_t previous_;
};

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SIGNAL_CLEANUP_H_
