// SIGCHLD as a program that waits for its children needs it.  A parent
// that ignores SIGCHLD (a Python wrapper, a daemon's or a scheduler's
// helper) passes that on across exec; while it is ignored the kernel
// reaps every child itself and sends no SIGCHLD when one ends, so waitpid
// finds no child to wait for (ECHILD) and a wait for the signal never
// returns.
#ifndef CHARTKIT_COMMON_CHILD_SIGNAL_H_
#define CHARTKIT_COMMON_CHILD_SIGNAL_H_

namespace chartkit {

// Puts SIGCHLD back to its default action, so that this program's children
// stay to be waited for, and so do theirs (a child inherits the default).
// Call it first thing in main, before any thread or child is started.
void DefaultChildSignal();

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_CHILD_SIGNAL_H_
