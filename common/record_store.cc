#include "common/record_store.h"

namespace chartkit {

bool RecordWriteDue(std::chrono::steady_clock::duration since,
                    std::chrono::steady_clock::duration took,
                    std::chrono::milliseconds interval) {
  return since >= interval && since >= kRecordWriteShare * took;
}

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
  if (RecordWriteDue(std::chrono::steady_clock::now() - last_write_,
                     last_write_took_, interval_)) {
    WriteLocked();
  }
}

void RecordStore::Remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (records_.erase(name) > 0) changed_ = true;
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
  auto start = std::chrono::steady_clock::now();
  WriteRecordFile(path_, records_);
  changed_ = false;
  last_write_ = std::chrono::steady_clock::now();
  last_write_took_ = last_write_ - start;
}

}  // namespace chartkit
