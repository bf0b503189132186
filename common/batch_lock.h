// One batch at a time on a folder of products (gridrun's chart folder,
// sheetfetch's work folder): flock() locks on files in it that hold the
// process id of the batch that has them.  The locks' descriptors
// are inherited by every child, so the kernel lets a lock go when the
// batch and every process it started have ended, however they end: a file
// left by a killed run never blocks the next, and sheets that a killed run
// left running keep the next out until they end.
//
// Every run holds the folder's lock (".gridrun.lock" for gridrun): a
// whole-plan run (or one of named sheets) alone, the shards of a plan
// together, so that a plain run and a shard never make the same sheets at
// once, nor remove each other's half-written products.  A shard holds its
// own lock (".gridrun.TAG.lock", see shard.h) too, so that two runs of one
// shard refuse each other, and a shard of another count is refused.
#ifndef CHARTKIT_COMMON_BATCH_LOCK_H_
#define CHARTKIT_COMMON_BATCH_LOCK_H_

#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

// The program whose batches a lock keeps apart, as its messages and file
// names say it: {"gridrun", "making charts", "chart folder"}.
struct BatchWords {
  std::string_view program;
  std::string_view work;
  std::string_view folder;
};

// The folder's lock file in FOLDER, ".PROGRAM.lock": hidden, so that it is
// never taken for a product.
std::string BatchLockPath(const std::string& folder, const BatchWords& words);

// One lock file held while it exists: exclusively, with this process's id
// in it, or shared with others.  Not thread-safe.
class LockFile {
 public:
  // Locks PATH, made when missing, without waiting; throws Error naming
  // the holder (see BatchLock) when another holds a lock that conflicts.
  // FOLDER names the folder in messages, TAG the shard that the file is
  // the lock of ("" for the folder's lock), WORDS the program.
  LockFile(const std::string& path, bool shared, const std::string& folder,
           const std::string& tag, const BatchWords& words);
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Removes the file when no other holder has it, then lets the lock go.
  ~LockFile();

 private:
  std::string path_;
  bool shared_;
  int fd_ = -1;
};

// Holds the locks of a folder while it exists.  Not thread-safe.
class BatchLock {
 public:
  // Takes the locks of FOLDER for a run of the shard TAG ("" for the whole
  // plan), making the folder (and its parents) when it is missing.  Throws
  // Error naming the folder when it cannot, and, when another batch holds
  // a lock, naming that batch's process id and shard where it can (and
  // saying when that batch has ended but its sheets have not).
  BatchLock(const std::string& folder, const std::string& tag,
            const BatchWords& words);

 private:
  LockFile folder_lock_;
  std::optional<LockFile> shard_lock_;
};

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_BATCH_LOCK_H_
