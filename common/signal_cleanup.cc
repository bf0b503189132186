#include "common/signal_cleanup.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include "common/error.h"

namespace chartkit {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// Room for every output one run has open at once, and for the longest
// path the system accepts.
constexpr size_t kSlots = 8;

struct Slot {
  volatile std::sig_atomic_t used;
  char path[PATH_MAX];
};

// The table the handler reads.  A slot's path is written before its used
// flag is set and is not touched again until the flag is cleared.
Slot g_temporaries[kSlots];

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  for (Slot& slot : g_temporaries) {
    if (slot.used) unlink(slot.path);
  }
  // The signal stays blocked until the handler returns; then, with the
  // default action back, it ends the program.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void RemoveTemporariesOnSignals() {
  // A write past the file size limit (ulimit -f) raises SIGXFSZ, whose
  // default action ends the program on the spot.  Ignored, the write fails
  // with EFBIG instead, and the error is reported and its temporary file
  // removed as for any other failed write.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveTemporariesAndDie;
  // One handler at a time: a second signal waits until the first has
  // removed the files.
  action.sa_mask = CleanupSignals();
  for (int signal_number : kSignals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    throw Error(path + ": the temporary file's name is too long");
  }
  for (size_t i = 0; i < kSlots; ++i) {
    Slot& slot = g_temporaries[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return static_cast<int>(i);
  }
  throw Error(path + ": too many temporary files at once");
}

void UnregisterTemporary(int slot) {
  if (slot < 0) return;
  g_temporaries[static_cast<size_t>(slot)].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalBlock::SignalBlock() {
  sigset_t set = CleanupSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace chartkit
