// gridrun's processes: one child started without a shell, the scheduler
// of several at once with their outputs kept apart, stopping a batch, and
// the chart folder's lock.  Children are small sh scripts.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/batch_lock.h"
#include "gridrun/child.h"
#include "gridrun/scheduler.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::gridrun {
namespace {

// Writes an executable sh script FOLDER/NAME with BODY.
std::string Script(const test::TempFolder& folder, const std::string& name,
                   const std::string& body) {
  std::string path = folder / name;
  test::WriteFile(path, "#!/bin/sh\n" + body, 0755);
  return path;
}

ChildCommand Command(const std::string& program,
                     std::vector<std::string> args = {}) {
  return {program, std::move(args), CurrentEnvironment(), ""};
}

TEST(GridrunChildTest, ArgumentsArriveExactlyAsGiven) {
  test::TempFolder folder;
  test::WriteFile(folder / "matches-anything", "");
  std::string program =
      Script(folder, "args", "printf '<%s>\\n' \"$@\"; pwd >&2\n");
  ChildCommand command = Command(
      program, {"*", "?", "[a-z]*", "", "two words", "$HOME", "'\"\\", "-n"});
  command.folder = folder.path();
  ChildRun run = RunChild(command);
  EXPECT_EQ(run.end.exit_status, 0);
  EXPECT_EQ(run.out,
            "<*>\n<?>\n<[a-z]*>\n<>\n<two words>\n<$HOME>\n<'\"\\>\n<-n>\n");
  // Started in the folder it was given.
  EXPECT_EQ(run.err, folder.path() + "\n");
}

TEST(GridrunChildTest, EndsAndFailuresToStart) {
  test::TempFolder folder;
  ChildRun exited = RunChild(Command(Script(folder, "three", "exit 3\n")));
  EXPECT_EQ(exited.end.exit_status, 3);
  EXPECT_EQ(exited.end.signal, 0);
  ChildRun killed = RunChild(Command(Script(folder, "kill", "kill -9 $$\n")));
  EXPECT_EQ(killed.end.exit_status, -1);
  EXPECT_EQ(killed.end.signal, SIGKILL);
  // Its standard input is empty, not gridrun's.
  ChildRun input = RunChild(Command(Script(folder, "cat", "exec cat\n")));
  EXPECT_EQ(input.out, "");

  test::WriteFile(folder / "not-executable", "#!/bin/sh\n", 0644);
  for (const std::string& program :
       {folder / "missing", folder / "not-executable"}) {
    std::string message = test::ErrorOf([&] { Child child(Command(program)); });
    EXPECT_EQ(message.rfind(program + ": cannot start: ", 0), 0u) << message;
  }
}

TEST(GridrunSchedulerTest, RunsAtMostParallelAtOnce) {
  test::TempFolder folder;
  std::string program =
      Script(folder, "job", "echo + >>\"$1\"\nsleep 0.3\necho - >>\"$1\"\n");
  std::vector<ChildCommand> commands(6, Command(program, {folder / "log"}));
  std::vector<size_t> order;
  BatchEnd end =
      RunCommands(commands, 2, {}, [&](size_t index, const JobResult& result) {
        EXPECT_EQ(result.end.exit_status, 0);
        EXPECT_FALSE(result.stopped);
        EXPECT_GT(result.seconds, 0.2);
        order.push_back(index);
      });
  EXPECT_EQ(end.stop_signal, 0);
  EXPECT_EQ(order.size(), 6u);
  int running = 0;
  int most = 0;
  for (char c : test::ReadFile(folder / "log")) {
    if (c == '+') most = std::max(most, ++running);
    if (c == '-') --running;
  }
  EXPECT_EQ(most, 2);
}

TEST(GridrunSchedulerTest, KeepsEachOutputWholeAndApart) {
  test::TempFolder folder;
  // More than a pipe holds, on both outputs, from three at once.
  std::string program =
      Script(folder, "chatty",
             "awk -v n=\"$1\" 'BEGIN { for (i = 0; i < 20000; i++) {"
             " print n, i; print n, i > \"/dev/stderr\" } }'\nexit \"$2\"\n");
  std::vector<ChildCommand> commands;
  for (const char* name : {"a", "b", "c"}) {
    commands.push_back(Command(program, {name, name[0] == 'b' ? "1" : "0"}));
  }
  std::map<size_t, JobResult> results;
  RunCommands(commands, 3, {}, [&](size_t index, const JobResult& result) {
    results[index] = result;
  });
  ASSERT_EQ(results.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::string expected;
    for (int line = 0; line < 20000; ++line) {
      expected += std::string(1, static_cast<char>('a' + i)) + " " +
                  std::to_string(line) + "\n";
    }
    EXPECT_EQ(results[i].out, expected) << i;
    EXPECT_EQ(results[i].err, expected) << i;
    EXPECT_EQ(results[i].end.exit_status, i == 1 ? 1 : 0);
  }
}

TEST(GridrunSchedulerTest, AProgramThatCannotStartIsReportedAndTheRestRun) {
  test::TempFolder folder;
  std::vector<ChildCommand> commands = {
      Command(folder / "missing"), Command(Script(folder, "ok", "exit 0\n"))};
  std::map<size_t, JobResult> results;
  RunCommands(commands, 1, {}, [&](size_t index, const JobResult& result) {
    results[index] = result;
  });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].not_started);
  EXPECT_NE(results[0].err.find("cannot start"), std::string::npos);
  EXPECT_FALSE(results[1].not_started);
  EXPECT_EQ(results[1].end.exit_status, 0);
}

// With SIGCHLD ignored (passed on by whoever started gridrun, were main
// not to put it back) the kernel reaps the children unseen: a wait that
// finds no child is an error naming the program, not a wait for ever nor
// a made-up end.
TEST(GridrunChildTest, AChildReapedUnseenIsAnError) {
  test::TempFolder folder;
  std::string program = Script(folder, "quick", "exit 0\n");
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  std::string alone = test::ErrorOf([&] { RunChild(Command(program)); });
  std::string batch = test::ErrorOf([&] {
    RunCommands({Command(program), Command(program)}, 2, {},
                [](size_t, const JobResult&) {});
  });
  sigaction(SIGCHLD, &before, nullptr);
  for (const std::string& message : {alone, batch}) {
    EXPECT_EQ(message, program +
                           ": cannot wait for its end (SIGCHLD ignored?): " +
                           strerror(ECHILD));
  }
}

TEST(GridrunSchedulerTest, StoppingEndsTheRunningGroupsAndStartsNoMore) {
  test::TempFolder folder;
  // The long sheets leave a process of their own holding the pipes, as
  // kapmake under mkchart.sh does: only signalling the whole group ends it.
  // The fourth sheet, which starts once the quick third has ended, asks
  // for the stop through the descriptor it is given, once the first two
  // have written their process's number (a loaded machine may start them
  // late; 10 s at most).
  std::string slow =
      Script(folder, "slow",
             "sleep 30 &\n"
             "echo $! >\"$1\"\n"
             "if [ -n \"$2\" ]; then\n"
             "  i=0\n"
             "  while { [ ! -s \"$3\" ] || [ ! -s \"$4\" ]; } &&\n"
             "    [ $i -lt 1000 ]; do\n"
             "    sleep 0.01; i=$((i + 1))\n"
             "  done\n"
             "  echo x >&\"$2\"\n"
             "fi\n"
             "wait\n");
  std::string quick = Script(folder, "quick", "exit 0\n");
  int stop_pipe[2];
  ASSERT_EQ(pipe(stop_pipe), 0);
  std::vector<ChildCommand> commands = {
      Command(slow, {folder / "pid0"}), Command(slow, {folder / "pid1"}),
      Command(quick),
      Command(slow, {folder / "pid3", std::to_string(stop_pipe[1]),
                     folder / "pid0", folder / "pid1"}),
      Command(quick)};
  StopSource stop = {stop_pipe[0], [&] {
                       char byte;
                       return read(stop_pipe[0], &byte, 1) == 1 ? SIGINT : 0;
                     }};
  std::map<size_t, JobResult> results;
  BatchEnd end = RunCommands(
      commands, 3, stop,
      [&](size_t index, const JobResult& result) { results[index] = result; });
  close(stop_pipe[0]);
  close(stop_pipe[1]);
  EXPECT_EQ(end.stop_signal, SIGINT);
  EXPECT_EQ(end.never_started, 1u);  // the last quick one
  ASSERT_EQ(results.size(), 4u);
  EXPECT_FALSE(results[2].stopped);
  for (size_t i : {size_t{0}, size_t{1}, size_t{3}}) {
    EXPECT_TRUE(results[i].stopped) << i;
    EXPECT_EQ(results[i].end.signal, SIGTERM) << i;
    // Not left to run out its 30 s, nor killed after the grace time.
    EXPECT_LT(results[i].seconds, 9.0) << i;
  }
  // The processes the sheets started are gone too.
  for (const char* name : {"pid0", "pid1", "pid3"}) {
    std::string text = test::ReadFile(folder / name);
    pid_t pid = static_cast<pid_t>(std::stol(text));
    // Killed, then reaped by whoever inherited it.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
      gone = kill(pid, 0) != 0;
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << name << " " << pid;
  }
}

// gridrun's words for its lock.
constexpr BatchWords kWords = {"gridrun", "making charts", "chart folder"};

TEST(GridrunBatchLockTest, OneBatchAtATime) {
  test::TempFolder folder;
  std::string charts = folder / "charts/sub";
  std::string lock_file = BatchLockPath(charts, kWords);
  EXPECT_EQ(lock_file, charts + "/.gridrun.lock");
  {
    BatchLock lock(charts, "", kWords);
    EXPECT_EQ(test::ReadFile(lock_file), std::to_string(getpid()) + "\n");
    // A second lock, even in the same process, is refused, naming the
    // holder.
    EXPECT_EQ(test::ErrorOf([&] { BatchLock second(charts, "", kWords); }),
              charts + ": another gridrun (process " +
                  std::to_string(getpid()) +
                  ") is making charts in this folder; wait for it to end or "
                  "stop it");
  }
  EXPECT_FALSE(test::FileExists(lock_file));
  // A file left by a batch that was killed holds no lock.
  test::WriteFile(lock_file, "99999\n");
  {
    BatchLock lock(charts, "", kWords);
    EXPECT_EQ(test::ReadFile(lock_file), std::to_string(getpid()) + "\n");
  }
  EXPECT_EQ(test::FolderEntries(charts), std::set<std::string>{});

  test::WriteFile(folder / "file", "");
  std::string message = test::ErrorOf(
      [&] { BatchLock lock(folder / "file/charts", "", kWords); });
  EXPECT_EQ(
      message.rfind(folder / "file/charts: cannot make the chart folder", 0),
      0u)
      << message;
}

// The folder's lock is held by every run: shared by the shards of a plan,
// which run together, alone by a whole-plan run, so that neither starts
// while the other runs; each shard's own lock keeps a second run of it out.
TEST(GridrunBatchLockTest, ShardsAndWholePlanRunsExcludeEachOther) {
  test::TempFolder folder;
  std::string charts = folder / "charts";
  const std::string pid = std::to_string(getpid());
  const std::string busy =
      " is making charts in this folder; wait for it "
      "to end or stop it";
  {
    std::optional<BatchLock> first(std::in_place, charts, "1-of-3", kWords);
    std::optional<BatchLock> second(std::in_place, charts, "2-of-3", kWords);
    EXPECT_EQ(test::ReadFile(charts + "/.gridrun.1-of-3.lock"), pid + "\n");
    struct Refused {
      std::string tag;
      std::string message;
    };
    const Refused refused[] = {
        {"", charts + ": another gridrun (process " + pid +
                 ", shard 1-of-3; process " + pid + ", shard 2-of-3)" + busy},
        {"1-of-3", charts + ": another gridrun (process " + pid + ")" +
                       " is making charts in this folder for shard 1-of-3; "
                       "wait for it to end or stop it"},
    };
    for (const Refused& run : refused) {
      EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, run.tag, kWords); }),
                run.message)
          << "tag '" << run.tag << "'";
    }
    // A shard of another count would slice the plan otherwise: refused
    // while shards of three run.
    EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, "1-of-2", kWords); }),
              charts + ": another gridrun (process " + pid +
                  ", shard 1-of-3) is making charts in this folder with 3 "
                  "shards, not 2; wait for it to end or stop it");
    EXPECT_FALSE(std::filesystem::exists(charts + "/.gridrun.1-of-2.lock"));
    // The first shard ends; the folder's lock stays with the second, so a
    // whole-plan run is still kept out.
    first.reset();
    EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, "", kWords); }),
              charts + ": another gridrun (process " + pid + ", shard 2-of-3)" +
                  busy);
    EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, "1-of-3", kWords); }),
              "");
    // A shard's lock file that a killed shard of another count left, with
    // no one holding it, keeps no shard out.
    test::WriteFile(charts + "/.gridrun.2-of-4.lock", "999999\n");
    EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, "1-of-3", kWords); }),
              "");
    std::filesystem::remove(charts + "/.gridrun.2-of-4.lock");
  }
  // The last shard to end removes the folder's lock file.
  EXPECT_EQ(test::FolderEntries(charts), std::set<std::string>{});
  {
    BatchLock whole(charts, "", kWords);
    EXPECT_EQ(test::ErrorOf([&] { BatchLock lock(charts, "3-of-3", kWords); }),
              charts + ": another gridrun (process " + pid + ")" + busy);
  }
  EXPECT_EQ(test::FolderEntries(charts), std::set<std::string>{});
}

}  // namespace
}  // namespace chartkit::gridrun
