// What every program does around its work: the command line (its own
// options, --help, -h, --version; a wrong one is a usage error, exit status
// 2) and turning an Error into one line on standard error and exit status 1.
#ifndef CHARTKIT_COMMON_PROGRAM_H_
#define CHARTKIT_COMMON_PROGRAM_H_

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"

namespace chartkit {

// Exit statuses shared by every program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

struct ProgramInfo {
  std::string_view name;  // "gridplan"
  std::string usage;      // full --help text, ending in a line end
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

// Reads ARGS (without the program name) by OPTIONS, with --help/-h and
// --version added (see command_line.h).  --help prints INFO.usage and
// --version the version on OUT, and return kExitOk.  Otherwise installs the
// handler that removes temporary files on SIGINT, SIGTERM and SIGHUP
// (signal_cleanup.h), calls WORK with the command line and returns its
// status.  A wrong command line, found by the parser or thrown by WORK as
// UsageError, prints "NAME: usage error: MESSAGE" and "Try 'NAME --help'
// for more information." on ERR and returns kExitUsage; an Error thrown by
// WORK prints "NAME: error: MESSAGE" on ERR and returns kExitError.  No file
// is touched unless WORK is called.
int RunCommandLine(const ProgramInfo& info, std::span<const OptionSpec> options,
                   const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err,
                   const std::function<int(const CommandLine& line)>& work);

// For programs with commands of their own (such as "chartkit new"):
// --help/-h anywhere before "--", and --version alone, are handled as
// RunCommandLine handles them; any other ARGS go to WORK, which reads them
// itself and throws UsageError or Error as above.
int RunWithArguments(
    const ProgramInfo& info, const std::vector<std::string>& args,
    std::ostream& out, std::ostream& err,
    const std::function<int(const std::vector<std::string>& args)>& work);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PROGRAM_H_
