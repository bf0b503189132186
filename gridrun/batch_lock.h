// One batch at a time on a chart folder: flock() locks on files in it that
// hold the process id of the batch that has them.  The locks' descriptors
// are inherited by every child, so the kernel lets a lock go when the
// batch and every process it started have ended, however they end: a file
// left by a killed run never blocks the next, and sheets that a killed run
// left running keep the next out until they end.
//
// Every run holds the folder's lock ".gridrun.lock": a whole-plan run (or
// one of named sheets) alone, the shards of a plan together, so that a
// plain run and a shard never make the same sheets at once, nor remove
// each other's half-written charts.  A shard holds its own lock
// ".gridrun.TAG.lock" (see shard.h) too, so that two runs of one shard
// refuse each other.
#ifndef CHARTKIT_GRIDRUN_BATCH_LOCK_H_
#define CHARTKIT_GRIDRUN_BATCH_LOCK_H_

#include <optional>
#include <string>
#include <string_view>

namespace chartkit::gridrun {

// The folder's lock file, inside the chart folder; hidden, so that it is
// never taken for a chart.
inline constexpr std::string_view kLockFileName = ".gridrun.lock";

// One lock file held while it exists: exclusively, with this process's id
// in it, or shared with others.  Not thread-safe.
class LockFile {
 public:
  // Locks PATH, made when missing, without waiting; throws Error naming
  // the holder (see BatchLock) when another holds a lock that conflicts.
  // FOLDER names the chart folder in messages, TAG the shard that the
  // file is the lock of ("" for the folder's lock).
  LockFile(const std::string& path, bool shared, const std::string& folder,
           const std::string& tag);
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Removes the file when no other holder has it, then lets the lock go.
  ~LockFile();

 private:
  std::string path_;
  bool shared_;
  int fd_ = -1;
};

// Holds the locks of a chart folder while it exists.  Not thread-safe.
class BatchLock {
 public:
  // Takes the locks of FOLDER for a run of the shard TAG ("" for the whole
  // plan), making the folder (and its parents) when it is missing.  Throws
  // Error naming the folder when it cannot, and, when another batch holds
  // a lock, naming that batch's process id and shard where it can (and
  // saying when that batch has ended but its sheets have not).
  explicit BatchLock(const std::string& folder, const std::string& tag = "");

 private:
  LockFile folder_lock_;
  std::optional<LockFile> shard_lock_;
};

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_BATCH_LOCK_H_
