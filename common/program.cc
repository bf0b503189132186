#include "common/program.h"

#include <new>
#include <ostream>

#include "common/error.h"
#include "common/signal_cleanup.h"

namespace chartkit {

std::string_view ToolkitVersion() { return CHARTKIT_VERSION; }

std::string_view UsageLine(std::string_view usage) {
  return usage.substr(0, usage.find('\n'));
}

void PrintWarning(std::string_view program, std::string_view message,
                  std::ostream& err) {
  err << program << ": warning: " << PrintableMessage(message) << '\n'
      << std::flush;
}

namespace {

// Runs WORK, turning an Error or a failed allocation into one line on ERR
// and kExitError.  Temporary files are removed if a signal ends the run.
int RunReportingErrors(const ProgramInfo& info, std::ostream& out,
                       std::ostream& err, const std::function<int()>& work) {
  RemoveTemporariesOnSignals();
  try {
    return work();
  } catch (const Error& e) {
    out << std::flush;
    err << info.name << ": error: " << e.what() << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    out << std::flush;
    err << info.name << ": error: out of memory\n" << std::flush;
  }
  return kExitError;
}

// Handles a lone --help, -h or --version; returns false for anything else.
bool HandleInfoOption(const ProgramInfo& info,
                      const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 1) return false;
  if (args[0] == "--help" || args[0] == "-h") {
    out << info.usage << std::flush;
    return true;
  }
  if (args[0] == "--version") {
    out << info.name << " (chartkit) " << ToolkitVersion() << '\n'
        << std::flush;
    return true;
  }
  return false;
}

// Prints "NAME: WHAT", the usage line and where to read more, for a wrong
// command line; not the whole help.
int ReportUsageError(const ProgramInfo& info, std::string_view what,
                     std::ostream& err) {
  err << info.name << ": " << PrintableMessage(what) << '\n'
      << UsageLine(info.usage) << "\nTry '" << info.name
      << " --help' for more information.\n"
      << std::flush;
  return kExitUsage;
}

}  // namespace

int RunProgram(const ProgramInfo& info, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err,
               const std::function<int(std::string_view option)>& work) {
  std::string_view option;
  if (args.size() == 1 && !info.extra_option.empty() &&
      args[0] == info.extra_option) {
    option = info.extra_option;
  } else if (HandleInfoOption(info, args, out)) {
    return kExitOk;
  } else if (!args.empty()) {
    return ReportUsageError(
        info, "unexpected argument '" + args[0] + "'", err);
  }
  return RunReportingErrors(info, out, err, [&] { return work(option); });
}

int RunWithArguments(
    const ProgramInfo& info, const std::vector<std::string>& args,
    std::ostream& out, std::ostream& err,
    const std::function<int(const std::vector<std::string>& args)>& work) {
  if (HandleInfoOption(info, args, out)) return kExitOk;
  try {
    return RunReportingErrors(info, out, err, [&] { return work(args); });
  } catch (const UsageError& e) {
    out << std::flush;
    return ReportUsageError(info, e.what(), err);
  }
}

}  // namespace chartkit
