// Reading a whole file front to back through a large buffer.
#ifndef CHARTKIT_COMMON_INPUT_FILE_H_
#define CHARTKIT_COMMON_INPUT_FILE_H_

#include <string>

namespace chartkit {

// A file open for reading.  Only regular files are opened: a folder, a FIFO
// or a device would make a read fail or block, so they are refused up front.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens PATH.  Returns false and sets *why to a message naming the path
  // when it cannot be opened; throws nothing.
  bool Open(const std::string& path, std::string* why);

  // Opens PATH or throws Error.
  void OpenOrThrow(const std::string& path);

  // Reads up to SIZE bytes into BUFFER; returns 0 only at the end of the
  // file.  Throws Error naming the file when the read fails.
  size_t Read(char* buffer, size_t size);

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_INPUT_FILE_H_
