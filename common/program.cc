/*
 * Wraps a program's work so that its outcome becomes an exit status and at most one kind of error
 * report. Both entry points deal with help and version first, then pass the work to
 * RunReportingErrors, which handles Error and failed allocations. A UsageError travels past it to
 * the entry point, which prints the shorter usage report.
 */
#include "common/program.h"

#include <new>
#include <ostream>

#include "common/error.h"
#include "common/signal_cleanup.h"

namespace chartkit {

std::string_view ToolkitVersion() { return CHARTKIT_VERSION; }

std::string_view UsageLine(std::string_view usage) {
  // Without a line end, find returns npos and substr yields the whole text.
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
  // Installed before the work starts, so that it is in place before the work can create a
  // temporary file.
  RemoveTemporariesOnSignals();
  try {
    // Only the two types below are caught. UsageError must not derive from Error, or it would end
    // here with status 1 instead of 2; other exceptions leave this function.
    return work();
  } catch (const Error& e) {
    // OUT is flushed before the message goes to ERR, so that on a shared terminal the error
    // follows the output that came before it.
    out << std::flush;
    err << info.name << ": error: " << e.what() << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    out << std::flush;
    err << info.name << ": error: out of memory\n" << std::flush;
  }
  return kExitError;
}

void PrintHelp(const ProgramInfo& info, std::ostream& out) {
  out << info.usage << std::flush;
}

void PrintVersion(const ProgramInfo& info, std::ostream& out) {
  out << info.name << " (chartkit) " << ToolkitVersion() << '\n' << std::flush;
}

// Prints "NAME: usage error: WHAT" and where to read more, for a wrong
// command line; not the whole help.
int ReportUsageError(const ProgramInfo& info, std::string_view what,
                     std::ostream& out, std::ostream& err) {
  out << std::flush;
  err << info.name << ": usage error: " << PrintableMessage(what) << "\nTry '"
      << info.name << " --help' for more information.\n"
      << std::flush;
  return kExitUsage;
}

}  // namespace

int RunCommandLine(const ProgramInfo& info, std::span<const OptionSpec> options,
                   const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err,
                   const std::function<int(const CommandLine& line)>& work) {
  // The caller's options are a read-only view, so a copy is extended with the two shared ones.
  std::vector<OptionSpec> specs(options.begin(), options.end());
  specs.push_back(kHelpOption);
  specs.push_back(kVersionOption);
  try {
    // Parsing sits inside the try block, so its UsageError and one thrown by WORK get the same
    // report.
    CommandLine line = ParseCommandLine(args, specs);
    // Help is tested before version and wins when both are given.
    if (line.Has(kHelpOption.name)) {
      PrintHelp(info, out);
      return kExitOk;
    }
    if (line.Has(kVersionOption.name)) {
      PrintVersion(info, out);
      return kExitOk;
    }
    return RunReportingErrors(info, out, err, [&] { return work(line); });
  } catch (const UsageError& e) {
    return ReportUsageError(info, e.what(), out, err);
  }
}

int RunWithArguments(
    const ProgramInfo& info, const std::vector<std::string>& args,
    std::ostream& out, std::ostream& err,
    const std::function<int(const std::vector<std::string>& args)>& work) {
  // --help among the options of a command ("chartkit make --help") too.
  for (const std::string& arg : args) {
    // Words after "--" are left to WORK, even one that reads "--help".
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      PrintHelp(info, out);
      return kExitOk;
    }
  }
  // Beside other arguments, "--version" is passed on to WORK like any other word.
  if (args.size() == 1 && args[0] == "--version") {
    PrintVersion(info, out);
    return kExitOk;
  }
  try {
    return RunReportingErrors(info, out, err, [&] { return work(args); });
  } catch (const UsageError& e) {
    return ReportUsageError(info, e.what(), out, err);
  }
}

}  // namespace chartkit
