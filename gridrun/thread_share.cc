#include "gridrun/thread_share.h"

#include <algorithm>

namespace chartkit::gridrun {

size_t ThreadsPerSheet(size_t cpus, size_t parallel) {
  return std::max<size_t>(1, cpus / std::max<size_t>(parallel, 1));
}

std::vector<std::string> SheetEnvironment(
    const std::vector<std::string>& parent, size_t cpus, size_t parallel) {
  std::vector<std::string> environment = parent;
  if (parallel <= 1) return environment;
  std::string prefix = std::string(kThreadsVariable) + "=";
  for (const std::string& entry : parent) {
    if (entry.starts_with(prefix)) return environment;
  }
  environment.push_back(prefix +
                        std::to_string(ThreadsPerSheet(cpus, parallel)));
  return environment;
}

}  // namespace chartkit::gridrun
