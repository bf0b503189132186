// The one exception type for failures a user must see and can mend: a file
// that cannot be read, a value that makes no sense.  It is thrown where the
// fault is found, with a message naming the file and the value, and caught
// once in each program's main().
#ifndef CHARTKIT_COMMON_ERROR_H_
#define CHARTKIT_COMMON_ERROR_H_

#include <stdexcept>
#include <string>

namespace chartkit {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Builds "PATH: WHAT: <text of errno>", for failed system calls.
std::string SystemErrorMessage(const std::string& path, const std::string& what,
                               int error_number);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_ERROR_H_
