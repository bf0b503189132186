// One batch at a time on a chart folder: an flock() lock on a file in it
// that holds the process id of the batch that has it.  The lock's
// descriptor is inherited by every child, so the kernel lets the lock go
// when the batch and every process it started have ended, however they
// end: a file left by a killed run never blocks the next, and sheets that
// a killed run left running keep the next out until they end.
#ifndef CHARTKIT_GRIDRUN_BATCH_LOCK_H_
#define CHARTKIT_GRIDRUN_BATCH_LOCK_H_

#include <string>
#include <string_view>

namespace chartkit::gridrun {

// The lock file, inside the chart folder; hidden, so that it is never
// taken for a chart.  A shard's is ".gridrun.TAG.lock" (see shard.h), so
// that shards never block each other while two runs of one shard do.
inline constexpr std::string_view kLockFileName = ".gridrun.lock";

// Holds the lock of a chart folder while it exists.  Not thread-safe.
class BatchLock {
 public:
  // Takes the lock of FOLDER, making the folder (and its parents) when it
  // is missing, and writes this process's id into the lock file.  Throws
  // Error naming the folder when it cannot, and, when another batch holds
  // the lock, naming that batch's process id (and saying when that batch
  // has ended but its sheets have not).
  // TAG names a shard's lock ("" for the whole plan's).
  explicit BatchLock(const std::string& folder, const std::string& tag = "");
  BatchLock(const BatchLock&) = delete;
  BatchLock& operator=(const BatchLock&) = delete;
  // Removes the lock file, then lets the lock go.
  ~BatchLock();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_BATCH_LOCK_H_
