// The one form of command line every program reads: long options as
// "--name=VALUE" or "--name VALUE", their short forms as "-n VALUE" or
// "-nVALUE", switches without a value, options of a key and a value
// ("--config KEY VALUE" or "--config KEY=VALUE", as often as wanted), "--"
// ending the options, and operands anywhere else.  A wrong command line is
// a UsageError with one wording in every program.
#ifndef CHARTKIT_COMMON_COMMAND_LINE_H_
#define CHARTKIT_COMMON_COMMAND_LINE_H_

#include <cstddef>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit {

// A wrong command line: the program prints "NAME: usage error: MESSAGE"
// and where to read more, and ends with exit status 2 (see program.h).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string_view name;  // "jobs", for --jobs
  char short_name = 0;    // 'j' for -j; 0 for none
  bool takes_value = false;
  // Takes a key and a value, and may be given any number of times.
  bool takes_pair = false;
};

// The options every program takes besides its own.
inline constexpr OptionSpec kHelpOption = {"help", 'h'};
inline constexpr OptionSpec kVersionOption = {"version"};
// Progress: only errors and the summary, or one line per sheet.
inline constexpr OptionSpec kQuietOption = {"quiet", 'q'};
inline constexpr OptionSpec kVerboseOption = {"verbose", 'v'};
// The options of the programs that read rasters with GDAL: a GDAL
// configuration option, and GDAL's debug messages on standard error.
inline constexpr OptionSpec kGdalConfigOption = {"config", 0, false, true};
inline constexpr OptionSpec kGdalDebugOption = {"debug"};

struct KeyValue {
  std::string key;
  std::string value;
  bool operator==(const KeyValue&) const = default;
};

struct CommandLine {
  // Each option given, by its long name, with its value ("" for a switch).
  std::map<std::string, std::string, std::less<>> options;
  // Each option of a key and a value, by its long name, in the order given.
  std::map<std::string, std::vector<KeyValue>, std::less<>> pairs;
  std::vector<std::string> operands;

  bool Has(std::string_view name) const { return options.contains(name); }
  // The value of NAME, or FALLBACK when it was not given.
  std::string Value(std::string_view name,
                    std::string_view fallback = {}) const;
  // The pairs given with NAME, none when it was not given.
  std::vector<KeyValue> Pairs(std::string_view name) const;
};

// Reads ARGS (without the program's name) by SPECS.  Throws UsageError
// ("unknown option '--x'", "option '--jobs' needs a value", "option
// '--config' needs a key and a value", "option '--force' takes no value",
// "option '--jobs' given twice") for a wrong one.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionSpec> specs);

// For a program that takes no operands: UsageError "unexpected argument
// 'X'" naming the first when LINE has any.
void RefuseOperands(const CommandLine& line);

// The value TEXT of option NAME ("jobs") read as a whole number from 1 to
// MAX; UsageError "option '--jobs' takes a whole number from 1 to 256, not
// 'x'" for anything else.
size_t CountOption(std::string_view name, std::string_view text, size_t max);

// How much a program that works through a batch of sheets says as it goes,
// from -q/--quiet and -v/--verbose (which exclude each other: UsageError).
enum class Chatter { kNormal, kQuiet, kVerbose };
Chatter ChatterOf(const CommandLine& line);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_COMMAND_LINE_H_
