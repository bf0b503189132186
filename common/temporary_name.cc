#include "common/temporary_name.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/number_text.h"

namespace chartkit {

namespace {

constexpr std::string_view kEnding = ".tmp";

// Whether process PID may still be running: kill() with no signal finds
// it, or finds it but may not signal it.
bool ProcessRunning(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string TemporaryPath(const std::string& path, int attempt) {
  size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + "." + IntegerText(getpid()) + "-" +
         IntegerText(attempt) + std::string(kEnding);
}

std::optional<TemporaryName> ParseTemporaryName(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  // The last ".PID-N.tmp" in the name; what follows it is a suffix.
  for (size_t end = name.rfind(kEnding);
       end != std::string_view::npos && end > 0;
       end = name.rfind(kEnding, end - 1)) {
    std::string_view head = name.substr(0, end);
    size_t dash = head.rfind('-');
    if (dash == std::string_view::npos) continue;
    size_t dot = head.rfind('.', dash);
    if (dot == std::string_view::npos || dot < 2) continue;
    std::string_view pid_text = head.substr(dot + 1, dash - dot - 1);
    if (!AllDigits(pid_text) || !AllDigits(head.substr(dash + 1))) continue;
    TemporaryName parsed;
    auto result = std::from_chars(
        pid_text.data(), pid_text.data() + pid_text.size(), parsed.pid);
    if (result.ec != std::errc() || parsed.pid <= 0) continue;
    parsed.target = std::string(head.substr(1, dot - 1));
    return parsed;
  }
  return std::nullopt;
}

size_t RemoveStrayTemporaries(
    const std::string& folder,
    const std::function<bool(std::string_view target)>& ours) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  size_t removed = 0;
  while (const dirent* entry = readdir(dir)) {
    std::optional<TemporaryName> name = ParseTemporaryName(entry->d_name);
    if (!name || name->pid == getpid() || ProcessRunning(name->pid) ||
        !ours(name->target)) {
      continue;
    }
    std::string path = folder + "/" + entry->d_name;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

size_t RemoveStrayTemporariesOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return RemoveStrayTemporaries(
      folder, [&](std::string_view target) { return target == base; });
}

}  // namespace chartkit
