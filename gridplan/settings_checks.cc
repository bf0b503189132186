#include "gridplan/settings_checks.h"

#include <string_view>

#include "common/error.h"

namespace chartkit::gridplan {

namespace {

// The two values the per-chart script knows; it tests for "1" alone.
bool IsSwitch(const std::string& value) { return value == "0" || value == "1"; }

}  // namespace

void CheckBatchSettings(const Settings& settings) {
  const struct {
    std::string_view key;
    const std::string& value;
    std::string_view example;
  } keys[] = {
      {"ChartPath", settings.ChartPath, "ChartPath=../charts"},
      {"CLEAN", settings.CLEAN, "CLEAN=1"},
      {"DEBUG", settings.DEBUG, "DEBUG=0"},
  };
  for (const auto& entry : keys) {
    if (!entry.value.empty()) continue;
    std::string message(kSettingsPath);
    message.append(": no ").append(entry.key);
    message.append("= token with a value found; the batch script passes ");
    message.append("ChartPath, CLEAN and DEBUG to mkchart.sh as words of ");
    message.append("their own, so an empty one would shift the ones after ");
    message.append("it; set it, e.g. ").append(entry.example);
    throw Error(message);
  }
}

std::vector<std::string> BatchSettingsWarnings(const Settings& settings) {
  std::vector<std::string> warnings;
  std::string prefix = std::string(kSettingsPath) + ": ";
  if (!settings.CLEAN.empty() && !IsSwitch(settings.CLEAN)) {
    warnings.push_back(prefix + "CLEAN=" + settings.CLEAN +
                       " is neither 0 nor 1; mkchart.sh removes a sheet's "
                       "chart folder only for CLEAN=1, so it will keep "
                       "every chart folder");
  }
  if (!settings.DEBUG.empty() && !IsSwitch(settings.DEBUG)) {
    warnings.push_back(prefix + "DEBUG=" + settings.DEBUG +
                       " is neither 0 nor 1; mkchart.sh prints its steps "
                       "only for DEBUG=1, so it will print none");
  }
  return warnings;
}

std::string StrayTokenWarning(const StrayToken& stray) {
  std::string_view path_token = stray.path_token;
  size_t equals = path_token.find('=');
  return std::string(kSettingsPath) + ": '" + stray.token + "' follows " +
         stray.path_token + " but sets no key; a value cannot hold a space, " +
         "so " + std::string(path_token.substr(0, equals)) + " is '" +
         std::string(path_token.substr(equals + 1)) +
         "' (name the folder without spaces, or link to it from such a name)";
}

}  // namespace chartkit::gridplan
