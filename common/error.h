// The one exception type for failures a user must see and can mend: a file
// that cannot be read, a value that makes no sense.  It is thrown where the
// fault is found, with a message naming the file and the value, and caught
// once in each program's main().
#ifndef CHARTKIT_COMMON_ERROR_H_
#define CHARTKIT_COMMON_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace chartkit {

// MESSAGE made fit for one line on a terminal.  Messages quote values from
// input files: a NUL byte would cut the printed line short, a line end or
// terminal escape would reach the terminal, and a value of many megabytes
// would bury what is wrong.  So each control byte (below 0x20, and 0x7f) is
// written as \xHH, and of a message longer than 4 KiB only the first and
// the last KiB are kept, around a note of how many bytes were left out.
// Other bytes, backslashes included, stay as they are.
std::string PrintableMessage(std::string_view message);

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message)
      : std::runtime_error(PrintableMessage(message)) {}
};

// Builds "PATH: WHAT: <text of errno>", for failed system calls.
std::string SystemErrorMessage(const std::string& path, const std::string& what,
                               int error_number);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_ERROR_H_
