/*
 * Joins a path to a folder as text only, without asking the file system about either.
 */
#include "common/paths.h"

namespace chartkit {

std::string ResolvePath(const std::string& folder, const std::string& path) {
  if (folder.empty() || folder == "." || (!path.empty() && path[0] == '/')) {
    return path;
  }
  if (folder.back() == '/') return folder + path;
  return folder + "/" + path;
}

}  // namespace chartkit
