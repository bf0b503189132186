#include "common/signal_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>

#include "common/error.h"

namespace chartkit {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree = 0, kFilling = 1, kUsed = 2 };

// One registered file.  Slots are added at the head of the list and never
// removed, so the handler can walk the list at any moment; a slot's path
// is written only while its state is kFilling, which the handler skips.
struct Slot {
  std::atomic<int> state{kFree};
  int index = 0;
  Slot* next = nullptr;  // fixed before the slot is published
  char path[PATH_MAX];
};

// Only lock-free atomics are safe to touch in a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Slot*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<Slot*> g_slots{nullptr};
std::atomic<int> g_slot_count{0};
// How many threads are inside a SignalBlock, and whether a signal is
// ending the program.
std::atomic<int> g_inside{0};
std::atomic<bool> g_ending{false};

// How deep this thread is in nested SignalBlocks.
thread_local int t_block_depth = 0;

// How long the handler waits for the threads inside a SignalBlock, in
// milliseconds.  A block lasts a few renames and syncs; one that lasts far
// longer is stuck (on a lock the interrupted thread holds, say), and must
// not keep the program from ending.
constexpr int kMaxWaitMs = 10'000;

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  g_ending.store(true);
  // Threads inside a SignalBlock finish it; no new one is entered.
  for (int waited = 0; g_inside.load() != 0 && waited < kMaxWaitMs; ++waited) {
    struct timespec pause = {0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  for (Slot* slot = g_slots.load(); slot != nullptr; slot = slot->next) {
    if (slot->state.load() == kUsed) unlink(slot->path);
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

Slot* ClaimSlot() {
  for (Slot* slot = g_slots.load(); slot != nullptr; slot = slot->next) {
    int expected = kFree;
    if (slot->state.compare_exchange_strong(expected, kFilling)) return slot;
  }
  auto added = std::make_unique<Slot>();
  added->state.store(kFilling);
  added->index = g_slot_count.fetch_add(1);
  Slot* head = g_slots.load();
  do {
    added->next = head;
  } while (!g_slots.compare_exchange_weak(head, added.get()));
  return added.release();  // lives as long as the program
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
  // One handler at a time on a thread: a second signal waits until the
  // first has removed the files.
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
  Slot* slot = ClaimSlot();
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->state.store(kUsed);
  return slot->index;
}

void UnregisterTemporary(int index) {
  if (index < 0) return;
  for (Slot* slot = g_slots.load(); slot != nullptr; slot = slot->next) {
    if (slot->index == index) {
      slot->state.store(kFree);
      return;
    }
  }
}

SignalBlock::SignalBlock() {
  sigset_t set = CleanupSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
  if (t_block_depth++ > 0) return;
  g_inside.fetch_add(1);
  if (g_ending.load()) {
    // A handler is removing the files and ending the program; it waits
    // for no thread but those already inside.
    g_inside.fetch_sub(1);
    for (;;) pause();
  }
}

SignalBlock::~SignalBlock() {
  if (--t_block_depth == 0) g_inside.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace chartkit
