// The one form of command line every program reads: long options as
// "--name=VALUE" or "--name VALUE", their short forms as "-n VALUE" or
// "-nVALUE", switches without a value, "--" ending the options, and
// operands anywhere else.  A wrong command line is a UsageError with one
// wording in every program.
#ifndef CHARTKIT_COMMON_COMMAND_LINE_H_
#define CHARTKIT_COMMON_COMMAND_LINE_H_

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit {

struct OptionSpec {
  std::string_view name;  // "jobs", for --jobs
  char short_name = 0;    // 'j' for -j; 0 for none
  bool takes_value = false;
};

struct CommandLine {
  // Each option given, by its long name, with its value ("" for a switch).
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> operands;

  bool Has(std::string_view name) const { return options.contains(name); }
  // The value of NAME, or FALLBACK when it was not given.
  std::string Value(std::string_view name,
                    std::string_view fallback = {}) const;
};

// Reads ARGS (without the program's name) by SPECS.  Throws UsageError
// ("unknown option '--x'", "option '--jobs' needs a value", "option
// '--force' takes no value", "option '--jobs' given twice") for a wrong one.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionSpec> specs);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_COMMAND_LINE_H_
