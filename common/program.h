// What every program does around its work: the command line (--help, -h,
// --version, anything else is a usage error) and turning an Error into one
// line on standard error and exit status 1.
#ifndef CHARTKIT_COMMON_PROGRAM_H_
#define CHARTKIT_COMMON_PROGRAM_H_

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit {

// Exit statuses shared by every program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

struct ProgramInfo {
  std::string_view name;  // "gridplan"
  std::string usage;      // full --help text, ending in a line end
  // One more option the program accepts alone, such as "--preview"; empty
  // when the program takes none.
  std::string_view extra_option = {};
};

// The version of the toolkit, as --version prints it.
std::string_view ToolkitVersion();

// The first line of a --help text, "usage: NAME [OPTIONS]", without its
// line end.
std::string_view UsageLine(std::string_view usage);

// Prints "PROGRAM: warning: MESSAGE" as one line on ERR, MESSAGE made
// printable as error messages are (see PrintableMessage).
void PrintWarning(std::string_view program, std::string_view message,
                  std::ostream& err);

// Handles ARGS (without the program name).  With no argument, or with just
// INFO.extra_option, installs the handler that removes temporary files on
// SIGINT, SIGTERM and SIGHUP (signal_cleanup.h) and calls WORK with that option
// ("" for none) and returns its status, or kExitError after printing "NAME:
// error: MESSAGE" on ERR when WORK throws Error.  --help/-h and --version print
// on OUT and return kExitOk; anything else prints on ERR which argument is
// wrong, the usage line and "Try 'NAME --help' for more information." and
// returns kExitUsage.  No file is touched unless WORK is called.
int RunProgram(const ProgramInfo& info, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err,
               const std::function<int(std::string_view option)>& work);

// Thrown by a program's own reading of its command line; RunWithArguments
// prints it with the usage and returns kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For programs that take arguments: --help/-h and --version alone are
// handled as RunProgram handles them; any other ARGS go to WORK, which
// reads them and throws UsageError for a bad command line ("NAME: MESSAGE"
// and the usage on ERR, kExitUsage) or Error for a failure ("NAME: error:
// MESSAGE" on ERR, kExitError).
int RunWithArguments(
    const ProgramInfo& info, const std::vector<std::string>& args,
    std::ostream& out, std::ostream& err,
    const std::function<int(const std::vector<std::string>& args)>& work);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PROGRAM_H_
