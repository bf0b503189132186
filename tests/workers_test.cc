// Work shared among threads: every task runs once, and a failure of any
// kind comes back to the caller's thread.
#include "common/workers.h"

#include <sched.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/error.h"
#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(WorkersTest, EveryTaskRunsOnce) {
  for (size_t workers : {1u, 2u, 7u, 64u}) {
    std::vector<std::atomic<int>> runs(100);
    RunTasks(runs.size(), workers, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].load(), 1) << "task " << i << ", workers " << workers;
    }
  }
  RunTasks(0, 4, [](size_t) { FAIL() << "no task to run"; });
}

TEST(WorkersTest, FailuresReachTheCaller) {
  // An Error, an allocation failure and a foreign exception, from a task
  // that is not the first (so, with several workers, often on another
  // thread).
  for (size_t workers : {1u, 4u}) {
    EXPECT_THROW(RunTasks(50, workers,
                          [](size_t i) {
                            if (i == 30) throw Error("task 30 failed");
                          }),
                 Error);
    EXPECT_THROW(RunTasks(50, workers,
                          [](size_t i) {
                            if (i == 30) throw std::bad_alloc();
                          }),
                 std::bad_alloc);
    EXPECT_THROW(RunTasks(50, workers,
                          [](size_t i) {
                            if (i == 30) throw 7;
                          }),
                 int);
  }
  // After a failure no further task starts.
  std::atomic<int> started{0};
  EXPECT_THROW(RunTasks(1000, 1,
                        [&](size_t i) {
                          ++started;
                          if (i == 3) throw Error("stop");
                        }),
               Error);
  EXPECT_EQ(started.load(), 4);
}

TEST(WorkersTest, CpuCountFollowsTheAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCpuCount(), static_cast<size_t>(CPU_COUNT(&saved)));
  // Held to one processor, the process has one worker's worth.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  size_t held = UsableCpuCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace chartkit
