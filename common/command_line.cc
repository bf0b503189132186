/*
 * Turns the arguments into a CommandLine in one left-to-right pass and offers checks for callers
 * to run on the result. An argument is either an operand or an option looked up among the specs,
 * and the spec found decides whether a pair, a value or nothing is read and so how far the index
 * moves. Values and switches are stored through Add, which refuses repeats, while pairs pile up
 * under their name. Wrong input ends in a UsageError, so a caller does not get a half-read
 * CommandLine.
 */
#include "common/command_line.h"

#include <charconv>
#include <cstddef>

namespace chartkit {

namespace {

const OptionSpec* FindLong(std::span<const OptionSpec> specs,
                           std::string_view name) {
  for (const OptionSpec& spec : specs) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShort(std::span<const OptionSpec> specs, char name) {
  for (const OptionSpec& spec : specs) {
    // A spec without a short form holds 0, which must not match a NUL character in an argument.
    if (spec.short_name != 0 && spec.short_name == name) return &spec;
  }
  return nullptr;
}

void Add(const OptionSpec& spec, std::string value, CommandLine* line) {
  // emplace leaves an existing entry alone and reports false, so a repeat is refused even with the
  // same value. The key is the long name, so "-q --quiet" counts as a repeat too.
  if (!line->options.emplace(std::string(spec.name), std::move(value)).second) {
    throw UsageError("option '--" + std::string(spec.name) + "' given twice");
  }
}

// The key and value of a pair option SHOWN: FIRST as "KEY=VALUE", or FIRST
// the key and the next argument the value.  Advances *I past what it takes.
KeyValue ReadPair(const std::string& shown, std::string_view first,
                  const std::vector<std::string>& args, size_t* i) {
  // Only the first '=' splits: "A=B=C" gives key A and value "B=C", and "A=" gives an empty value,
  // which is accepted.
  size_t equals = first.find('=');
  KeyValue pair;
  if (equals != std::string_view::npos) {
    pair.key = first.substr(0, equals);
    pair.value = first.substr(equals + 1);
  } else if (*i + 1 < args.size()) {
    // *i still stands on the argument that held FIRST, so the next one is the value, even if it
    // begins with a dash or holds '='.
    pair.key = first;
    pair.value = args[++*i];
  } else {
    throw UsageError("option '" + shown + "' needs a key and a value");
  }
  // Catches "=VALUE" as well as an empty argument given as the key.
  if (pair.key.empty()) {
    throw UsageError("option '" + shown + "' needs a key and a value");
  }
  return pair;
}

}  // namespace

std::string CommandLine::Value(std::string_view name,
                               std::string_view fallback) const {
  auto found = options.find(name);
  return std::string(found == options.end() ? fallback : found->second);
}

std::vector<KeyValue> CommandLine::Pairs(std::string_view name) const {
  auto found = pairs.find(name);
  return found == pairs.end() ? std::vector<KeyValue>{} : found->second;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionSpec> specs) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      line.operands.insert(line.operands.end(),
                           args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           args.end());
      break;
    }
    // An empty argument and a lone "-" are operands, and the size test also makes arg[1] valid
    // below.
    if (arg.size() < 2 || arg[0] != '-') {
      line.operands.emplace_back(arg);
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string shown;  // the option as the user wrote it
    std::string_view attached;
    bool has_attached = false;
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      size_t equals = name.find('=');
      // "--jobs=4" splits into jobs and 4. "--jobs=" attaches an empty value, which has_attached
      // tells apart from no value at all.
      if (equals != std::string_view::npos) {
        attached = name.substr(equals + 1);
        has_attached = true;
        name = name.substr(0, equals);
      }
      spec = FindLong(specs, name);
      shown = "--" + std::string(name);
    } else {
      spec = FindShort(specs, arg[1]);
      shown = std::string(arg.substr(0, 2));
      if (arg.size() > 2) {
        attached = arg.substr(2);
        has_attached = true;
      }
      // "-qv": a run of switches, each read in turn.
      if (spec != nullptr && !spec->takes_value && has_attached) {
        // The loop starts again at the first letter, so "-qv" adds quiet and then verbose. A
        // letter that takes a value cannot join a run: "-qj4" is refused at j.
        for (char c : arg.substr(1)) {
          const OptionSpec* each = FindShort(specs, c);
          if (each == nullptr || each->takes_value) {
            throw UsageError("unknown option '-" + std::string(1, c) + "'");
          }
          Add(*each, "", &line);
        }
        continue;
      }
    }
    if (spec == nullptr) throw UsageError("unknown option '" + shown + "'");
    // Pairs go past Add, which is what lets the option be repeated.
    if (spec->takes_pair) {
      std::string_view first;
      if (has_attached) {
        first = attached;
      } else if (i + 1 < args.size()) {
        first = args[++i];
      } else {
        throw UsageError("option '" + shown + "' needs a key and a value");
      }
      line.pairs[std::string(spec->name)].push_back(
          ReadPair(shown, first, args, &i));
      continue;
    }
    std::string value;
    if (spec->takes_value) {
      if (has_attached) {
        value = attached;
      } else if (i + 1 < args.size()) {
        // The next argument is the value whatever it looks like: in "--jobs --force", "--force"
        // becomes the value of jobs.
        value = args[++i];
      } else {
        throw UsageError("option '" + shown + "' needs a value");
      }
    } else if (has_attached) {
      // Only long switches such as "--force=1" get here, as short ones with more text were read as
      // a run above.
      throw UsageError("option '" + shown + "' takes no value");
    }
    Add(*spec, std::move(value), &line);
  }
  return line;
}

void RefuseOperands(const CommandLine& line) {
  if (!line.operands.empty()) {
    throw UsageError("unexpected argument '" + line.operands[0] + "'");
  }
}

size_t CountOption(std::string_view name, std::string_view text, size_t max) {
  size_t count = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first character that is no digit, so the end pointer exposes "4x",
  // while a sign or an overflow shows in ec.
  if (text.empty() || result.ec != std::errc() ||
      result.ptr != text.data() + text.size() || count < 1 || count > max) {
    throw UsageError("option '--" + std::string(name) +
                     "' takes a whole number from 1 to " + std::to_string(max) +
                     ", not '" + std::string(text) + "'");
  }
  return count;
}

Chatter ChatterOf(const CommandLine& line) {
  // Has looks up long names, under which the short forms are stored as well.
  bool quiet = line.Has(kQuietOption.name);
  bool verbose = line.Has(kVerboseOption.name);
  if (quiet && verbose) {
    throw UsageError("options '--quiet' and '--verbose' exclude each other");
  }
  return quiet     ? Chatter::kQuiet
         : verbose ? Chatter::kVerbose
                   : Chatter::kNormal;
}

}  // namespace chartkit
