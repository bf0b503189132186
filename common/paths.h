// File names relative to the folder a program treats as its working folder.
#ifndef CHARTKIT_COMMON_PATHS_H_
#define CHARTKIT_COMMON_PATHS_H_

#include <string>

namespace chartkit {

// PATH as seen from FOLDER: an absolute PATH, or FOLDER ".", leaves PATH as
// it is; otherwise FOLDER + "/" + PATH.  Lets the programs' logic run on any
// folder in-process while the real programs run on ".".
std::string ResolvePath(const std::string& folder, const std::string& path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PATHS_H_
