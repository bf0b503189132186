/*
 * Takes the soft limit less the descriptors now open, then divides what remains after a reserve by
 * the need per sheet. An unknown or unlimited figure becomes one huge value, which lets the wanted
 * number of jobs stand.
 */
#include "gridrun/descriptor_budget.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace chartkit::gridrun {

namespace {

constexpr size_t kUnknown = std::numeric_limits<size_t>::max() / 2;

// The descriptors open now, counted in /proc/self/fd (less the one that
// reads it); kUnknown when it cannot be read.
size_t OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return kUnknown;
  size_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  // With only the three standard streams open, the directory's own descriptor makes 4 entries,
  // hence 3.
  return count > 0 ? count - 1 : 0;
}

}  // namespace

size_t DescriptorRoom() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kUnknown) {
    return kUnknown;
  }
  size_t open = OpenDescriptors();
  if (open == kUnknown) return kUnknown;
  size_t allowed = static_cast<size_t>(limit.rlim_cur);
  return allowed > open ? allowed - open : 0;
}

size_t JobsForDescriptors(size_t wanted, size_t room) {
  size_t reserved = kDescriptorsToStart + kDescriptorsSpare;
  // The test keeps the unsigned subtraction from wrapping. A room of 64 gives (64 - 10) / 2 = 27
  // sheets; a room of 10 gives 0, raised to 1 below.
  size_t fitting =
      room > reserved ? (room - reserved) / kDescriptorsPerSheet : 0;
  return std::max<size_t>(1, std::min(wanted, fitting));
}

}  // namespace chartkit::gridrun
