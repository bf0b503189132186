#include "common/error.h"

#include <cstring>

namespace chartkit {

std::string SystemErrorMessage(const std::string& path, const std::string& what,
                               int error_number) {
  return path + ": " + what + ": " + std::strerror(error_number);
}

}  // namespace chartkit
