#include "gridrun/child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "common/error.h"

extern char** environ;

namespace chartkit::gridrun {

namespace {

// Closes the descriptors it holds unless they are released.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

void OpenPipe(const std::string& program, Pipe* pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw Error(SystemErrorMessage(program, "cannot make a pipe", errno));
  }
  pipe->read = fds[0];
  pipe->write = fds[1];
}

// NUL-terminated pointers into TEXTS, as exec wants them.
std::vector<char*> PointerList(std::vector<std::string>* texts) {
  std::vector<char*> list;
  list.reserve(texts->size() + 1);
  for (std::string& text : *texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// The spawn's attributes and file actions, released on every path out.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

Child::Child(const ChildCommand& command) : program_(command.program) {
  Pipe out;
  Pipe err;
  OpenPipe(command.program, &out);
  OpenPipe(command.program, &err);

  SpawnSetup setup;
  // Its own process group, and the stop signals, which the parent holds
  // back to read them in turn, let through.
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigdelset(&mask, signal_number);
  }
  posix_spawnattr_setsigmask(&setup.attributes, &mask);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(
      &setup.attributes,
      static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK));
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err.write, STDERR_FILENO);
  if (!command.folder.empty() && command.folder != ".") {
    posix_spawn_file_actions_addchdir_np(&setup.actions,
                                         command.folder.c_str());
  }

  std::vector<std::string> argv_texts = {command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv = PointerList(&argv_texts);
  // exec takes char*, but neither posix_spawn nor the new program writes
  // through these: the shared texts are not copied for each child.
  std::vector<char*> envp;
  envp.reserve(command.environment->size() + 1);
  for (const std::string& entry : *command.environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  int result = posix_spawn(&pid_, command.program.c_str(), &setup.actions,
                           &setup.attributes, argv.data(), envp.data());
  if (result != 0) {
    throw Error(SystemErrorMessage(command.program, "cannot start", result));
  }
  out_fd_ = out.read;
  err_fd_ = err.read;
  out.read = -1;
  err.read = -1;
  // The write ends close with the Pipes: the child holds its own copies,
  // so the pipes end when it (and what it started) lets them go.
}

Child::~Child() {
  if (!reaped_ && pid_ > 0) {
    Signal(SIGKILL);
    try {
      Reap(true);
    } catch (const Error&) {
      // Reaped by the kernel already: nothing is left to wait for.
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void Child::ReadFrom(int fd) {
  int* own = fd == out_fd_ ? &out_fd_ : &err_fd_;
  std::string* text = fd == out_fd_ ? &out_ : &err_;
  std::array<char, 65536> buffer;
  ssize_t got = read(fd, buffer.data(), buffer.size());
  if (got > 0) {
    text->append(buffer.data(), static_cast<size_t>(got));
    return;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  close(fd);
  *own = -1;
}

void Child::Signal(int signal_number) {
  // While the leader is not reaped its process id cannot be reused, so the
  // group is still this child's.
  if (!reaped_ && pid_ > 0) kill(-pid_, signal_number);
}

bool Child::Reap(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // ECHILD: the kernel reaped it unseen (SIGCHLD ignored), so how it
    // ended is lost; waiting again would find nothing for ever.
    int error_number = errno;
    reaped_ = true;
    throw Error(SystemErrorMessage(
        program_, "cannot wait for its end (SIGCHLD ignored?)", error_number));
  }
  if (got != pid_) return false;
  reaped_ = true;
  if (WIFEXITED(status)) {
    end_.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end_.signal = WTERMSIG(status);
  }
  return true;
}

ChildRun RunChild(const ChildCommand& command) {
  Child child(command);
  while (child.PipesOpen()) {
    std::array<pollfd, 2> fds = {
        {{child.out_fd(), POLLIN, 0}, {child.err_fd(), POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw Error(SystemErrorMessage(command.program, "cannot wait", errno));
    }
    for (const pollfd& fd : fds) {
      if (fd.fd >= 0 && fd.revents != 0) child.ReadFrom(fd.fd);
    }
  }
  child.Reap(true);
  return {child.end(), child.out(), child.err()};
}

Environment CurrentEnvironment() {
  auto environment = std::make_shared<std::vector<std::string>>();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment->emplace_back(*entry);
  }
  return environment;
}

}  // namespace chartkit::gridrun
