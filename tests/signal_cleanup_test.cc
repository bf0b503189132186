// Temporary files at any number of threads, and a signal that ends a run
// while threads register files and commit pairs of them.
#include "common/signal_cleanup.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/output_file.h"
#include "common/temporary_name.h"
#include "common/workers.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

// 64 outputs on 32 threads, each holding its temporary file while the
// others are made: every one is committed, and no temporary file is left.
TEST(SignalCleanupTest, OutputsOnManyThreadsAtOnce) {
  test::TempFolder folder;
  constexpr size_t kFiles = 64;
  RunTasks(kFiles, 32, [&](size_t i) {
    OutputFile file(folder / ("out" + std::to_string(i) + ".txt"));
    file.Open();
    file.Write(std::to_string(i) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    file.Finish();
    file.Commit();
  });
  std::set<std::string> entries = test::FolderEntries(folder.path());
  EXPECT_EQ(entries.size(), kFiles);
  for (size_t i = 0; i < kFiles; ++i) {
    EXPECT_EQ(test::ReadFile(folder / ("out" + std::to_string(i) + ".txt")),
              std::to_string(i) + "\n");
  }
}

// Writes TEXT to PATH, made and registered in one SignalBlock; returns the
// slot.
int WriteRegistered(const std::string& path, const std::string& text) {
  SignalBlock block;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int slot = RegisterTemporary(path);
  if (fd >= 0) {
    (void)!write(fd, text.data(), text.size());
    close(fd);
  }
  return slot;
}

// In a child process, 8 threads write pairs of files again and again, each
// pair's two temporary files renamed in one SignalBlock with a pause
// between the renames, while SIGTERM comes from outside.  The child must
// end by SIGTERM with every pair whole (both files of one round, or none)
// and no temporary file left.
TEST(SignalCleanupTest, ASignalNeverCutsAPairInTwo) {
  for (int round = 0; round < 5; ++round) {
    test::TempFolder folder;
    const std::string dir = folder.path();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveTemporariesOnSignals();
      std::vector<std::thread> threads;
      for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&dir, t] {
          for (int n = 0;; ++n) {
            std::string a = dir + "/" + std::to_string(t) + ".a";
            std::string b = dir + "/" + std::to_string(t) + ".b";
            std::string ta = TemporaryPath(a, 0);
            std::string tb = TemporaryPath(b, 0);
            int slot_a = WriteRegistered(ta, std::to_string(n));
            int slot_b = WriteRegistered(tb, std::to_string(n));
            SignalBlock block;
            rename(ta.c_str(), a.c_str());
            UnregisterTemporary(slot_a);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            rename(tb.c_str(), b.c_str());
            UnregisterTemporary(slot_b);
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * round));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    for (const std::string& name : test::FolderEntries(dir)) {
      EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
    for (int t = 0; t < 8; ++t) {
      std::string a = dir + "/" + std::to_string(t) + ".a";
      std::string b = dir + "/" + std::to_string(t) + ".b";
      ASSERT_EQ(test::FileExists(a), test::FileExists(b)) << t;
      if (test::FileExists(a)) {
        EXPECT_EQ(test::ReadFile(a), test::ReadFile(b)) << "pair " << t;
      }
    }
  }
}

// What a killed run leaves: only the files of processes that have ended,
// and only those whose target the caller claims, are removed.
TEST(SignalCleanupTest, StrayTemporariesOfEndedRunsRemoved) {
  test::TempFolder folder;
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string gone = std::to_string(ended);
  const std::string alive = std::to_string(getppid());
  for (const std::string& name :
       {".a.jpg." + gone + "-0.tmp", ".a.jpg." + gone + "-0.tmp.aux.xml",
        ".a.jpg." + gone + "-3.tmp.previous", ".b.jpg." + alive + "-0.tmp",
        ".other.txt." + gone + "-0.tmp", ".a.jpg." + gone + ".tmp",
        "a.jpg." + gone + "-0.tmp", std::string("a.jpg")}) {
    test::WriteFile(folder / name, "");
  }
  size_t removed = RemoveStrayTemporaries(
      folder.path(),
      [](std::string_view target) { return target != "other.txt"; });
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(
      test::FolderEntries(folder.path()),
      (std::set<std::string>{
          ".b.jpg." + alive + "-0.tmp", ".other.txt." + gone + "-0.tmp",
          ".a.jpg." + gone + ".tmp", "a.jpg." + gone + "-0.tmp", "a.jpg"}));
  // One target's own, as a program that writes it sweeps before writing.
  EXPECT_EQ(RemoveStrayTemporariesOf(folder / "other.txt"), 1u);
  EXPECT_FALSE(test::FileExists(folder / (".other.txt." + gone + "-0.tmp")));
  std::optional<TemporaryName> parsed =
      ParseTemporaryName(".x.y.jpg.42-7.tmp.aux.xml");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->target, "x.y.jpg");
  EXPECT_EQ(parsed->pid, 42);
  EXPECT_EQ(TemporaryPath("w/a.jpg", 2),
            "w/.a.jpg." + std::to_string(getpid()) + "-2.tmp");
}

}  // namespace
}  // namespace chartkit
