#include "common/special_file.h"

#include <sys/stat.h>

#include "common/error.h"

namespace chartkit {

std::string SpecialFileKind(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return "";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "";
}

void RefuseSpecialFile(const std::string& what, const std::string& path) {
  std::string kind = SpecialFileKind(path);
  if (!kind.empty()) {
    throw Error(what + ": " + path + " is " + kind +
                ", not a file or folder the toolkit can read or write");
  }
}

}  // namespace chartkit
