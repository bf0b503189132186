/*
 * Replaces whatever SIGCHLD disposition the process inherited, in a single call.
 */
#include "common/child_signal.h"

#include <csignal>

namespace chartkit {

void DefaultChildSignal() { std::signal(SIGCHLD, SIG_DFL); }

}  // namespace chartkit
