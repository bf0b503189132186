// Work shared out among threads, with the failures of the workers brought
// back to the caller's thread.
#ifndef CHARTKIT_COMMON_WORKERS_H_
#define CHARTKIT_COMMON_WORKERS_H_

#include <cstddef>
#include <functional>

namespace chartkit {

// How many processors this process may run on: its CPU affinity (as
// taskset sets it), not the machine's count; at least 1.
size_t UsableCpuCount();

// The number of jobs a program runs at once: REQUESTED (--jobs), or one a
// usable processor when that is 0.
inline size_t JobCount(size_t requested) {
  return requested > 0 ? requested : UsableCpuCount();
}

// Runs TASK(0) to TASK(COUNT - 1), each once, on up to WORKERS threads, the
// calling thread being one of them, and returns when all have finished.
// Tasks are handed out in order of their index; which thread runs which is
// not fixed, so a task must not depend on it.
//
// When a task throws (an Error, std::bad_alloc or anything else), no
// further task is started, the running ones finish, and the first
// exception is rethrown on the calling thread.  A thread that cannot be
// started is an Error in the same way, thrown once the threads already
// started have finished.  TASK is called from several threads at once: it
// must be safe to, and it and everything it uses must outlive the call.
void RunTasks(size_t count, size_t workers,
              const std::function<void(size_t index)>& task);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_WORKERS_H_
