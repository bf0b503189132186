// Output files that are never left half written: the text goes through a
// large buffer into a temporary file beside the target, and only a complete,
// flushed and closed file is renamed over the target.  Until then the
// previous target stays exactly as it was; a file that is not committed is
// removed when the object goes away, or by the handler of
// signal_cleanup.h when a signal ends the program first.
#ifndef CHARTKIT_COMMON_OUTPUT_FILE_H_
#define CHARTKIT_COMMON_OUTPUT_FILE_H_

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates the temporary file.  A target that exists lends it its
  // permission bits; a new one gets 0666 less the umask.
  void Open();

  // Appends TEXT.  Throws Error naming the target when a write fails.
  void Write(std::string_view text) {
    if (text.size() > buffer_.size() - used_) {
      WriteSlow(text);
      return;
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Writes out the buffer, syncs and closes the temporary file.
  void Finish();

  // Renames the finished temporary file over the target, then syncs the
  // folder that holds the target, so that after a crash it holds the new
  // file under the target's name.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  friend void CommitBoth(OutputFile* first, OutputFile* second);

  void Rename();
  std::string Folder() const;
  void SyncFolder();
  void WriteSlow(std::string_view text);
  void FlushBuffer();
  void WriteAll(const char* data, size_t size);
  [[noreturn]] void Fail(const std::string& what, int error_number);

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  bool committed_ = false;
  int signal_slot_ = -1;  // in the table of files removed on a signal
  std::vector<char> buffer_;
  size_t used_ = 0;
};

// Commits FIRST, then SECOND, two finished files whose targets may lie in
// different folders, so that either both targets are replaced or neither
// is.  The signals of signal_cleanup.h are held back throughout.  Before the
// first rename a hard link keeps FIRST's previous target; when SECOND cannot
// be renamed, FIRST's target is put back as it was (the previous file, or no
// file when there was none) and SECOND's Error is thrown.  Only when that
// cannot be done (a file system without hard links, or the putting back
// fails) does the Error add that FIRST's target is already the new file.
// Once both are renamed, their folders are synced.
void CommitBoth(OutputFile* first, OutputFile* second);

// Removes the file PATH; one that is not there counts as removed.  Throws
// Error naming PATH after WHAT ("cannot remove") when it cannot be removed.
// Allocates nothing unless it fails.
void RemoveFileIfThere(const std::string& path,
                       const char* what = "cannot remove");

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_OUTPUT_FILE_H_
