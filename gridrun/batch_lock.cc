#include "gridrun/batch_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/error.h"

namespace chartkit::gridrun {

namespace {

// The holder writes its process id just after it takes the lock; a reader
// that comes in between waits this long for it.
constexpr int kPidReadAttempts = 20;
constexpr std::chrono::milliseconds kPidReadPause{25};

std::string ReadHolder(int fd) {
  for (int attempt = 0; attempt < kPidReadAttempts; ++attempt) {
    char buffer[32];
    ssize_t got = pread(fd, buffer, sizeof buffer - 1, 0);
    if (got > 0) {
      std::string text(buffer, static_cast<size_t>(got));
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
      }
      if (!text.empty()) return text;
    }
    std::this_thread::sleep_for(kPidReadPause);
  }
  return "unknown";
}

// Whether FD is still the file at PATH: a batch that ended may have
// removed the file after this one opened it, and a lock on a removed file
// guards nothing.
bool IsFileAt(int fd, const std::string& path) {
  struct stat open_file;
  struct stat named_file;
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named_file) == 0 &&
         open_file.st_dev == named_file.st_dev &&
         open_file.st_ino == named_file.st_ino;
}

// Whether the process whose id is the text PID may still be running; an
// unreadable id counts as running.
bool ProcessRunning(const std::string& pid) {
  char* end = nullptr;
  long number = std::strtol(pid.c_str(), &end, 10);
  if (end == pid.c_str() || *end != '\0' || number <= 0) return true;
  return kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

}  // namespace

BatchLock::BatchLock(const std::string& folder, const std::string& tag)
    : path_(folder + "/" +
            (tag.empty() ? std::string(kLockFileName)
                         : ".gridrun." + tag + ".lock")) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw Error(folder + ": cannot make the chart folder: " + error.message());
  }
  while (true) {
    // Not close-on-exec: every sheet's script, and whatever it starts,
    // holds the lock with gridrun, so that sheets left running by a
    // gridrun that was killed keep the next batch out until they end.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd_ < 0) {
      throw Error(
          SystemErrorMessage(path_, "cannot open the lock file", errno));
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      int error_number = errno;
      if (error_number == EWOULDBLOCK) {
        std::string holder = ReadHolder(fd_);
        close(fd_);
        if (!ProcessRunning(holder)) {
          throw Error(folder +
                      ": the sheets of a gridrun that ended "
                      "(process " +
                      holder +
                      ") are still being made in "
                      "this folder; wait for them to end or stop them");
        }
        throw Error(folder + ": another gridrun (process " + holder +
                    ") is making charts in this folder" +
                    (tag.empty() ? "" : " for shard " + tag) +
                    "; wait for it to end or stop it");
      }
      close(fd_);
      throw Error(SystemErrorMessage(path_, "cannot lock", error_number));
    }
    if (IsFileAt(fd_, path_)) break;
    close(fd_);
  }
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) !=
                                    static_cast<ssize_t>(pid.size())) {
    int error_number = errno;
    unlink(path_.c_str());
    close(fd_);
    throw Error(
        SystemErrorMessage(path_, "cannot write the lock file", error_number));
  }
}

BatchLock::~BatchLock() {
  // Removed while still locked, so that no other batch can take a lock on
  // the file just before it goes.
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace chartkit::gridrun
