#include "common/proj_data.h"

#include <cstdlib>

namespace chartkit {

std::string WithProjDataHint(const std::string& message) {
  // PROJ says "Cannot find proj.db" first; what it reports as the error is
  // often only the consequence, that it has "no database context".
  if (message.find("proj.db") == std::string::npos &&
      message.find("no database context") == std::string::npos) {
    return message;
  }
  std::string hint =
      message +
      "; PROJ's data is missing: install it (Debian: proj-data) or set "
      "PROJ_DATA to the folder that holds proj.db (usually "
      "/usr/share/proj)";
  if (const char* data = std::getenv("PROJ_DATA")) {
    hint.append("; PROJ_DATA is now '").append(data).append("'");
  }
  return hint;
}

}  // namespace chartkit
