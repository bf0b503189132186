#include "common/batch_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "common/error.h"

namespace chartkit {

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

// "another gridrun (WHO) is making charts in this folder", for WORDS.
std::string Busy(const BatchWords& words, const std::string& who) {
  return "another " + std::string(words.program) + " (" + who + ") is " +
         std::string(words.work) + " in this folder";
}

// The message for a lock of FOLDER that the batch whose process id is
// HOLDER has; SHARD names that batch's shard ("" for the whole plan).
std::string HeldMessage(const std::string& folder, const std::string& holder,
                        const std::string& shard, const BatchWords& words) {
  if (!ProcessRunning(holder)) {
    return folder + ": the sheets of a " + std::string(words.program) +
           " that ended (process " + holder +
           ") are still being made in this folder; wait for them to end or "
           "stop them";
  }
  return folder + ": " + Busy(words, "process " + holder) +
         (shard.empty() ? "" : " for shard " + shard) +
         "; wait for it to end or stop it";
}

// A shard's lock file: ".gridrun.3-of-16.lock" for gridrun's shard 3-of-16.
constexpr std::string_view kSuffix = ".lock";

std::string LockPrefix(const BatchWords& words) {
  return "." + std::string(words.program) + ".";
}

std::string ShardLockPath(const std::string& folder, const std::string& tag,
                          const BatchWords& words) {
  return folder + "/" + LockPrefix(words) + tag + std::string(kSuffix);
}

// The tag of a shard's lock file NAME, or "".
std::string ShardOfLockFile(const std::string& name, const BatchWords& words) {
  const std::string kPrefix = LockPrefix(words);
  if (name.size() <= kPrefix.size() + kSuffix.size() ||
      name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) !=
          0) {
    return "";
  }
  return name.substr(kPrefix.size(),
                     name.size() - kPrefix.size() - kSuffix.size());
}

// The tags of the shards whose lock files are in FOLDER, in name order, so
// that messages name the same shards each time.
std::vector<std::string> ShardLockTags(const std::string& folder,
                                       const BatchWords& words) {
  std::vector<std::string> tags;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string tag = ShardOfLockFile(entry.path().filename().string(), words);
    if (!tag.empty()) tags.push_back(std::move(tag));
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

// The message for the folder lock of FOLDER that shards hold together:
// the shards whose lock files are there, by process id and tag, as far as
// they can be read (a shard may run on another machine).
std::string ShardsMessage(const std::string& folder, const BatchWords& words) {
  constexpr size_t kShardsNamed = 3;
  std::vector<std::string> shards;
  for (const std::string& tag : ShardLockTags(folder, words)) {
    int fd =
        open(ShardLockPath(folder, tag, words).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    shards.push_back("process " + ReadHolder(fd) + ", shard " + tag);
    close(fd);
  }
  std::sort(shards.begin(), shards.end());
  if (shards.empty()) {
    return folder + ": the shards of another " + std::string(words.program) +
           " are " + std::string(words.work) +
           " in this folder; wait for them to end or stop them";
  }
  std::string named;
  for (size_t i = 0; i < shards.size() && i < kShardsNamed; ++i) {
    named += (i == 0 ? "" : "; ") + shards[i];
  }
  if (shards.size() > kShardsNamed) {
    named += "; and " + std::to_string(shards.size() - kShardsNamed) +
             " more shards";
  }
  return folder + ": " + Busy(words, named) + "; wait for it to end or stop it";
}

// The count N of a shard's TAG ("3-of-16" gives "16"), or "".
std::string_view ShardCountOfTag(std::string_view tag) {
  constexpr std::string_view kOf = "-of-";
  size_t of = tag.rfind(kOf);
  return of == std::string_view::npos ? std::string_view()
                                      : tag.substr(of + kOf.size());
}

// Throws Error naming FOLDER and the shard when a shard of another count
// than TAG's runs on FOLDER: its slices of the plan are not TAG's, so the
// two would make some sheets at once.  A shard's lock file whose lock no
// one holds is one that a killed shard left, and is passed over.  Called
// once the caller holds its own shard's lock, so that of two shards of
// different counts that start together, at least one sees the other.
void RefuseShardsOfAnotherCount(const std::string& folder,
                                const std::string& tag,
                                const BatchWords& words) {
  const std::string_view count = ShardCountOfTag(tag);
  for (const std::string& other : ShardLockTags(folder, words)) {
    if (ShardCountOfTag(other) == count) continue;
    const std::string path = ShardLockPath(folder, other, words);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const std::string holder = held ? ReadHolder(fd) : "";
    close(fd);
    if (held) {
      throw Error(folder + ": " +
                  Busy(words, "process " + holder + ", shard " + other) +
                  " with " + std::string(ShardCountOfTag(other)) +
                  " shards, not " + std::string(count) +
                  "; wait for it to end or stop it");
    }
  }
}

// Where the lock of FOLDER is, making the folder when it is missing.
std::string FolderLockPath(const std::string& folder, const BatchWords& words) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw Error(folder + ": cannot make the " + std::string(words.folder) +
                ": " + error.message());
  }
  return BatchLockPath(folder, words);
}

}  // namespace

std::string BatchLockPath(const std::string& folder, const BatchWords& words) {
  return folder + "/." + std::string(words.program) + std::string(kSuffix);
}

LockFile::LockFile(const std::string& path, bool shared,
                   const std::string& folder, const std::string& tag,
                   const BatchWords& words)
    : path_(path), shared_(shared) {
  while (true) {
    // Not close-on-exec: every sheet's script, and whatever it starts,
    // holds the lock with gridrun, so that sheets left running by a
    // gridrun that was killed keep the next batch out until they end.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd_ < 0) {
      throw Error(
          SystemErrorMessage(path_, "cannot open the lock file", errno));
    }
    if (flock(fd_, (shared_ ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      int error_number = errno;
      if (error_number != EWOULDBLOCK) {
        close(fd_);
        throw Error(SystemErrorMessage(path_, "cannot lock", error_number));
      }
      // Shared holders (the shards of a plan) write no process id; an
      // exclusive one has, and keeps a shared lock out.
      std::string message;
      if (!shared_ && flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        message = ShardsMessage(folder, words);
      } else {
        message = HeldMessage(folder, ReadHolder(fd_), tag, words);
      }
      close(fd_);
      throw Error(message);
    }
    if (IsFileAt(fd_, path_)) break;
    close(fd_);
  }
  if (shared_) return;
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

LockFile::~LockFile() {
  // Removed while held exclusively, so that no other batch can take a lock
  // on the file just before it goes.  A shared holder removes it only when
  // it can make its lock exclusive, that is when no other holder is left:
  // a file removed under another holder's lock would let the next batch
  // lock a new file beside it.  Of shards ending together, the last to try
  // finds no other holder (each try drops the shared lock first).
  if (!shared_ || flock(fd_, LOCK_EX | LOCK_NB) == 0) unlink(path_.c_str());
  close(fd_);
}

BatchLock::BatchLock(const std::string& folder, const std::string& tag,
                     const BatchWords& words)
    : folder_lock_(FolderLockPath(folder, words), !tag.empty(), folder, "",
                   words) {
  if (!tag.empty()) {
    shard_lock_.emplace(ShardLockPath(folder, tag, words), false, folder, tag,
                        words);
    RefuseShardsOfAnotherCount(folder, tag, words);
  }
}

}  // namespace chartkit
