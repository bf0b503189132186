#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"

namespace chartkit {

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& path, std::string* why) {
  path_ = path;
  // The system would take the name only up to a NUL byte and open another
  // file than the one named.
  if (path.find('\0') != std::string::npos) {
    *why = path + ": cannot open: the name holds a NUL byte";
    return false;
  }
  // O_NONBLOCK keeps the open itself from waiting on a FIFO without writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = SystemErrorMessage(path, "cannot open", errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *why = SystemErrorMessage(path, "cannot open", errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *why = path + ": cannot open: " +
           (S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file");
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

void InputFile::OpenOrThrow(const std::string& path) {
  std::string why;
  if (!Open(path, &why)) throw Error(why);
}

size_t InputFile::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR)
      throw Error(SystemErrorMessage(path_, "cannot read", errno));
  }
}

}  // namespace chartkit
