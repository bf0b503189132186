// The build records of one batch run: read from the record file at the
// start, updated as each product is made or fails, and written back (see
// WriteRecordFile) at most once per interval (longer for a large file)
// while the batch runs and once at its end.  A run that is killed loses only
// the records of the products made since the last write; those products are
// then made again, never taken as up to date without a record.
#ifndef CHARTKIT_COMMON_RECORD_STORE_H_
#define CHARTKIT_COMMON_RECORD_STORE_H_

#include <chrono>
#include <mutex>
#include <string>

#include "common/build_record.h"

namespace chartkit {

// How often a running batch writes its records at most.
inline constexpr std::chrono::milliseconds kRecordWriteInterval{1000};

// Each write is of the whole file, which takes longer the more records a
// plan has (a second for some 10^5 sheets on a slow disk); after a write
// the store waits this many times as long as it took before the next, so
// that writing takes at most about a twentieth of a run of any size.
inline constexpr int kRecordWriteShare = 20;

// Whether a write is due SINCE the last one ended, which TOOK that long,
// with writes at most once per INTERVAL.
bool RecordWriteDue(std::chrono::steady_clock::duration since,
                    std::chrono::steady_clock::duration took,
                    std::chrono::milliseconds interval);

// Safe to call from several threads at once.
class RecordStore {
 public:
  // Keeps RECORDS (as read from PATH) and writes them to PATH.
  RecordStore(std::string path, BuildRecords records,
              std::chrono::milliseconds interval = kRecordWriteInterval);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Replaces the record of RECORD.name, and writes the file when a write
  // is due (RecordWriteDue).  Throws what WriteRecordFile throws.
  void Put(BuildRecord record);

  // Drops the record of NAME, if there is one; the file is written at the
  // next Put or Flush.
  void Remove(const std::string& name);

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
  std::chrono::steady_clock::time_point last_write_;  // when it ended
  std::chrono::steady_clock::duration last_write_took_{};
};

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_RECORD_STORE_H_
