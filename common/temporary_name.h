// The names of temporary files, and their removal when a killed run left
// them behind.  A temporary file lies beside its target TARGET as
// ".TARGET.PID-N.tmp" (PID the writing process, N a try number), perhaps
// followed by a suffix of its own (".previous" for a kept previous target,
// ".aux.xml" for a sidecar GDAL writes beside it).  Both the writer and the
// reader of the form are here.
#ifndef CHARTKIT_COMMON_TEMPORARY_NAME_H_
#define CHARTKIT_COMMON_TEMPORARY_NAME_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

// The temporary file of try ATTEMPT for the target PATH, in PATH's folder,
// so that the final rename stays within one file system and is atomic:
// "work/a.jpg" gives "work/.a.jpg.4242-0.tmp".
std::string TemporaryPath(const std::string& path, int attempt);

// What a file name of the form above tells.
struct TemporaryName {
  std::string target;  // "a.jpg"
  pid_t pid = 0;
};

// Reads a base name (no folder) of the form above; nullopt for any other.
std::optional<TemporaryName> ParseTemporaryName(std::string_view name);

// Removes from FOLDER every temporary file whose target OURS accepts and
// whose process is no longer running, so that a run killed with SIGKILL
// (which no handler sees) leaves nothing for long.  The files of a run
// still going on, in this process or another, are kept.  Returns how many
// were removed; a folder that cannot be read removes none.
size_t RemoveStrayTemporaries(
    const std::string& folder,
    const std::function<bool(std::string_view target)>& ours);

// RemoveStrayTemporaries for the one target PATH, in its folder.
size_t RemoveStrayTemporariesOf(const std::string& path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_TEMPORARY_NAME_H_
