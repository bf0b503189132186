// The build records of one batch run: read from the record file at the
// start, updated as each product is made or fails, and written back (see
// WriteRecordFile) at most once per interval while the batch runs and once
// at its end.  A run that is killed loses only the records of the products
// made since the last write; those products are then made again, never
// taken as up to date without a record.
#ifndef CHARTKIT_COMMON_RECORD_STORE_H_
#define CHARTKIT_COMMON_RECORD_STORE_H_

#include <chrono>
#include <mutex>
#include <string>

#include "common/build_record.h"

namespace chartkit {

// How often a running batch writes its records at most.
inline constexpr std::chrono::milliseconds kRecordWriteInterval{1000};

// Safe to call from several threads at once.
class RecordStore {
 public:
  // Keeps RECORDS (as read from PATH) and writes them to PATH.
  RecordStore(std::string path, BuildRecords records,
              std::chrono::milliseconds interval = kRecordWriteInterval);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Replaces the record of RECORD.name, and writes the file when the
  // interval has passed since the last write.  Throws what
  // WriteRecordFile throws.
  void Put(BuildRecord record);

  // Writes the file when a record changed since the last write.
  void Flush();

  // A copy of the records as they are now.
  BuildRecords Records();

  const std::string& path() const { return path_; }

 private:
  void WriteLocked();

  const std::string path_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  BuildRecords records_;
  bool changed_ = false;
  std::chrono::steady_clock::time_point last_write_;
};

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_RECORD_STORE_H_
