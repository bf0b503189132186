// One child process started directly, without a shell, with its standard
// output and standard error each collected whole through a pipe of its own.
#ifndef CHARTKIT_GRIDRUN_CHILD_H_
#define CHARTKIT_GRIDRUN_CHILD_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace chartkit::gridrun {

// A whole environment, as "KEY=VALUE" texts, shared by every command that
// runs with it: a batch of many sheets holds it once.
using Environment = std::shared_ptr<const std::vector<std::string>>;

struct ChildCommand {
  // The program's path, run as it is: no search of PATH, no shell, so no
  // argument is split or expanded.
  std::string program;
  std::vector<std::string> args;  // after the program's own name
  // The whole environment; never null.
  Environment environment;
  // The working folder: "" or "." for the caller's own.
  std::string folder;
};

// How a child ended.
struct ChildEnd {
  int exit_status = -1;  // its exit status, or -1 when a signal ended it
  int signal = 0;        // the signal that ended it, or 0
};

// A running child.  It is the leader of a process group of its own, so that
// Signal() reaches everything it started, and a Ctrl-C on the terminal
// reaches only gridrun, which decides.  Its standard input is /dev/null;
// its signal mask is the caller's without SIGINT, SIGTERM and SIGHUP.
// Every descriptor the parent opens is close-on-exec but the batch lock
// (batch_lock.h), so a child holds no other child's pipe.
//
// Not thread-safe; the object must be used from one thread.
class Child {
 public:
  // Starts COMMAND.  Throws Error naming the program when it cannot be
  // started (not found, not executable, no more processes).
  explicit Child(const ChildCommand& command);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child still running is killed (its whole group) and reaped, so that
  // none is left behind.
  ~Child();

  pid_t pid() const { return pid_; }

  // The read ends of the two pipes, -1 once at their end.
  int out_fd() const { return out_fd_; }
  int err_fd() const { return err_fd_; }

  // Reads what is waiting on FD (out_fd() or err_fd()) into out() or
  // err(); closes it at its end.  Call when poll() reports it readable.
  void ReadFrom(int fd);

  bool PipesOpen() const { return out_fd_ >= 0 || err_fd_ >= 0; }

  // Sends SIGNAL_NUMBER to the child's process group, unless it was reaped.
  void Signal(int signal_number);

  // Collects the child's end: blocking when BLOCK, else only when it has
  // ended.  Returns whether it has been reaped.  Throws Error naming the
  // program when there is no child to wait for (reaped unseen, as with
  // SIGCHLD ignored); the child then counts as reaped.
  bool Reap(bool block);
  bool reaped() const { return reaped_; }
  const ChildEnd& end() const { return end_; }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  std::string program_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool reaped_ = false;
  ChildEnd end_;
  std::string out_;
  std::string err_;
};

// Runs COMMAND to its end, collecting both of its outputs.
struct ChildRun {
  ChildEnd end;
  std::string out;
  std::string err;
};
ChildRun RunChild(const ChildCommand& command);

// The current environment.
Environment CurrentEnvironment();

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_CHILD_H_
