// Temporary files removed when a run is interrupted.  Outputs are written to
// temporary files beside their targets (see output_file.h); when SIGINT,
// SIGTERM or SIGHUP ends a run, the handler installed here removes every
// temporary file still registered and then lets the signal end the program
// as it would have without a handler, so the parent sees the same status.
//
// This is the toolkit's one piece of global state: a signal handler can
// reach nothing else.  It is a list of slots that grows as more files are
// open at once and never shrinks; a slot is claimed with an atomic
// exchange, so any number of threads may register files together.
//
// The handler may run on any thread while the others go on.  So that it
// never sees a half-changed table or cuts a group of renames in two, the
// table is changed and groups of files are committed only inside a
// SignalBlock; the handler first marks the process as ending, waits until
// no thread is inside a SignalBlock, and only then removes the files.  A
// thread that enters a SignalBlock after that point waits for the end.
// (A block still held after 10 s is taken as stuck: the handler goes on.)  The
// handler calls only atomic operations, unlink(), nanosleep(), signal() and
// raise(), which are safe in a signal handler.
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
// UnregisterTemporary.  Call it inside a SignalBlock, in the same block
// that creates the file, so that no signal falls between the two.  Throws
// Error when PATH is longer than the system allows, std::bad_alloc when no
// slot can be added.
int RegisterTemporary(const std::string& path);

// Takes the file of SLOT out of the table (it was renamed or removed) and
// frees the slot for another file.  Call it inside a SignalBlock.  A
// negative SLOT is ignored.
void UnregisterTemporary(int slot);

// Keeps the handler from acting while it exists: a signal that arrives
// meanwhile, on this thread or any other, removes the files and ends the
// program only when every thread has left its SignalBlocks.  The signals
// are also held back on this thread, so that the handler never waits for
// the thread it runs on.  For the steps that must not be cut in two:
// creating a file and registering it, renaming a group of outputs.  Blocks
// nest on one thread.  Not to be moved between threads.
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
