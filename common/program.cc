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

int RunProgram(const ProgramInfo& info, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err,
               const std::function<int(std::string_view option)>& work) {
  std::string_view option;
  if (args.size() == 1 && !info.extra_option.empty() &&
      args[0] == info.extra_option) {
    option = info.extra_option;
  } else if (!args.empty()) {
    const std::string& arg = args[0];
    if (args.size() == 1 && (arg == "--help" || arg == "-h")) {
      out << info.usage << std::flush;
      return kExitOk;
    }
    if (args.size() == 1 && arg == "--version") {
      out << info.name << " (chartkit) " << ToolkitVersion() << '\n'
          << std::flush;
      return kExitOk;
    }
    err << info.name << ": unexpected argument '" << PrintableMessage(arg)
        << "'\n"
        << UsageLine(info.usage) << "\nTry '" << info.name
        << " --help' for more information.\n"
        << std::flush;
    return kExitUsage;
  }
  RemoveTemporariesOnSignals();
  try {
    return work(option);
  } catch (const Error& e) {
    out << std::flush;
    err << info.name << ": error: " << e.what() << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    out << std::flush;
    err << info.name << ": error: out of memory\n" << std::flush;
  }
  return kExitError;
}

}  // namespace chartkit
