#include "common/command_line.h"

#include <cstddef>

#include "common/program.h"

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
    if (spec.short_name != 0 && spec.short_name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

std::string CommandLine::Value(std::string_view name,
                               std::string_view fallback) const {
  auto found = options.find(name);
  return std::string(found == options.end() ? fallback : found->second);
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
        for (char c : arg.substr(1)) {
          const OptionSpec* each = FindShort(specs, c);
          if (each == nullptr || each->takes_value) {
            throw UsageError("unknown option '-" + std::string(1, c) + "'");
          }
          if (!line.options.emplace(std::string(each->name), "").second) {
            throw UsageError("option '--" + std::string(each->name) +
                             "' given twice");
          }
        }
        continue;
      }
    }
    if (spec == nullptr) throw UsageError("unknown option '" + shown + "'");
    std::string value;
    if (spec->takes_value) {
      if (has_attached) {
        value = attached;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw UsageError("option '" + shown + "' needs a value");
      }
    } else if (has_attached) {
      throw UsageError("option '" + shown + "' takes no value");
    }
    if (!line.options.emplace(std::string(spec->name), value).second) {
      throw UsageError("option '--" + std::string(spec->name) +
                       "' given twice");
    }
  }
  return line;
}

}  // namespace chartkit
