// Files that are no data to read or write: a FIFO blocks whoever opens it
// until a writer comes, a device yields endless or no bytes, and a socket
// cannot be opened at all.  Settings and sources that name one are refused
// before anything opens them.
#ifndef CHARTKIT_COMMON_SPECIAL_FILE_H_
#define CHARTKIT_COMMON_SPECIAL_FILE_H_

#include <string>

namespace chartkit {

// "a FIFO", "a device" or "a socket" when PATH names one (symbolic links
// followed); "" for anything else, a missing file included.
std::string SpecialFileKind(const std::string& path);

// Throws Error "WHAT: PATH is a FIFO; ..." when PATH names one of those.
void RefuseSpecialFile(const std::string& what, const std::string& path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SPECIAL_FILE_H_
