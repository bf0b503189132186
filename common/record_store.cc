#include "common/record_store.h"

namespace chartkit {

RecordStore::RecordStore(std::string path, BuildRecords records,
                         std::chrono::milliseconds interval)
    : path_(std::move(path)),
      interval_(interval),
      records_(std::move(records)),
      last_write_(std::chrono::steady_clock::now()) {}

void RecordStore::Put(BuildRecord record) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string name = record.name;
  records_[name] = std::move(record);
  changed_ = true;
  if (std::chrono::steady_clock::now() - last_write_ >= interval_) {
    WriteLocked();
  }
}

void RecordStore::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changed_) WriteLocked();
}

BuildRecords RecordStore::Records() {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

void RecordStore::WriteLocked() {
  WriteRecordFile(path_, records_);
  changed_ = false;
  last_write_ = std::chrono::steady_clock::now();
}

}  // namespace chartkit
