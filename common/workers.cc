#include "common/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/error.h"

namespace chartkit {

size_t UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// What the threads of one RunTasks call share: the next task to hand out
// and the first failure.
class TaskQueue {
 public:
  TaskQueue(size_t count, const std::function<void(size_t)>& task)
      : count_(count), task_(task) {}

  // Runs tasks until none are left or one has failed.
  void Work() {
    while (!failed_.load(std::memory_order_relaxed)) {
      size_t index = next_.fetch_add(1, std::memory_order_relaxed);
      if (index >= count_) return;
      try {
        task_(index);
      } catch (...) {
        Fail(std::current_exception());
      }
    }
  }

  void Fail(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = failure;
    failed_.store(true, std::memory_order_relaxed);
  }

  void RethrowFailure() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  const size_t count_;
  const std::function<void(size_t)>& task_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::exception_ptr failure_;
};

}  // namespace

void RunTasks(size_t count, size_t workers,
              const std::function<void(size_t index)>& task) {
  TaskQueue queue(count, task);
  size_t threads_wanted = std::min(std::max<size_t>(workers, 1), count);
  std::vector<std::thread> threads;
  for (size_t i = 1; i < threads_wanted; ++i) {
    try {
      threads.emplace_back([&queue] { queue.Work(); });
    } catch (const std::system_error& error) {
      queue.Fail(std::make_exception_ptr(
          Error(std::string("cannot start a worker thread: ") + error.what())));
      break;
    }
  }
  queue.Work();
  for (std::thread& thread : threads) thread.join();
  queue.RethrowFailure();
}

}  // namespace chartkit
