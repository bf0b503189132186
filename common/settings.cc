#include "common/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/paths.h"
#include "common/special_file.h"
#include "common/tokens.h"

namespace chartkit {

namespace {

// Every key and the field it sets; a token sets a key when it begins with
// the key and '='.  Tried in this order; the first key the token begins
// with wins.
constexpr struct {
  std::string_view key;
  std::string Settings::*field;
} kKeys[] = {
    {"ChartType", &Settings::ChartType},
    {"TerraFetcherPath", &Settings::TerraFetcherPath},
    {"WorkPath", &Settings::WorkPath},
    {"ChartPath", &Settings::ChartPath},
    {"DEBUG", &Settings::DEBUG},
    {"CLEAN", &Settings::CLEAN},
    {"Hemisphere", &Settings::Hemisphere},
    {"ImageSource", &Settings::ImageSource},
    {"PlaceName", &Settings::PlaceName},
    {"ChartScale", &Settings::ChartScale},
    {"ChartEdition", &Settings::ChartEdition},
    {"FillColour", &Settings::FillColour},
    {"MinCoverage", &Settings::MinCoverage},
    {"StrictCoverage", &Settings::StrictCoverage},
};

// The keys whose values are paths (or, for ImageSource, dataset names),
// which are the values that hold spaces in the wild.
constexpr std::string_view kPathKeys[] = {"TerraFetcherPath", "WorkPath",
                                          "ChartPath", "ImageSource"};

}  // namespace

std::string_view ApplySettingToken(std::string_view token, Settings* settings) {
  for (const auto& entry : kKeys) {
    if (token.size() > entry.key.size() && token.starts_with(entry.key) &&
        token[entry.key.size()] == '=') {
      (settings->*entry.field).assign(token.substr(entry.key.size() + 1));
      return entry.key;
    }
  }
  return {};
}

std::optional<std::string> SettingValue(const Settings& settings,
                                        std::string_view key) {
  if (key == "Hemisphere") {
    return std::string(HemisphereLetter(SettingsHemisphere(settings)));
  }
  for (const auto& entry : kKeys) {
    if (entry.key == key) return settings.*entry.field;
  }
  return std::nullopt;
}

std::string SettingKeyList() {
  std::string list;
  for (const auto& entry : kKeys) {
    if (!list.empty()) list += ", ";
    list += entry.key;
  }
  return list;
}

Settings ParseSettings(TokenReader* reader, std::vector<StrayToken>* strays) {
  Settings settings;
  std::string token;
  std::string path_token;  // the previous token when it set a path
  while (reader->Next(&token)) {
    std::string_view key = ApplySettingToken(token, &settings);
    // The system would take the value only up to the NUL: another file
    // than the one named, or a stray byte in a script.
    if (!key.empty() && token.find('\0') != std::string::npos) {
      throw Error(std::string(kSettingsPath) + ": " + std::string(key) + " '" +
                  token.substr(key.size() + 1) +
                  "' holds a NUL byte; a setting is plain text");
    }
    // A token with an '=' is a key of its own, if a misspelt one.
    if (key.empty() && !path_token.empty() &&
        token.find('=') == std::string::npos && strays != nullptr) {
      strays->push_back({path_token, token});
    }
    path_token.clear();
    for (std::string_view path_key : kPathKeys) {
      if (key == path_key) path_token = token;
    }
  }
  return settings;
}

namespace {

// FOLDER as an absolute path, for messages; as given when it cannot be
// resolved.
std::string AbsoluteFolder(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> resolved(
      realpath(folder.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : folder;
}

[[noreturn]] void FailMissing(std::string_view key, std::string_view example) {
  std::string message(kSettingsPath);
  message.append(": no ").append(key).append(" token with a value found; ");
  message.append("keys are case-sensitive and written KEY=VALUE with no ");
  message.append("spaces, e.g. ").append(example);
  throw Error(message);
}

}  // namespace

Hemisphere SettingsHemisphere(const Settings& settings) {
  if (settings.Hemisphere.empty()) return Hemisphere::kNorth;
  if (std::optional<Hemisphere> hemisphere =
          ParseHemisphereLetter(settings.Hemisphere)) {
    return *hemisphere;
  }
  throw Error(std::string(kSettingsPath) + ": Hemisphere '" +
              settings.Hemisphere + "' is neither N nor S");
}

Settings ReadSettings(const std::string& folder, std::string_view program,
                      std::vector<StrayToken>* strays) {
  const std::string path = ResolvePath(folder, std::string(kSettingsPath));
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) {
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
      why.append("; ").append(program).append(
          " runs in the folder below the settings file; the current folder "
          "is ");
      why += AbsoluteFolder(folder);
    }
    throw Error(why);
  }
  TokenReader reader(&file);
  Settings settings = ParseSettings(&reader, strays);
  SettingsHemisphere(settings);  // checked before anything is done
  for (const auto& entry : kKeys) {
    const std::string& value = settings.*entry.field;
    for (std::string_view path_key : kPathKeys) {
      if (entry.key == path_key && !value.empty()) {
        RefuseSpecialFile(
            std::string(kSettingsPath) + ": " + std::string(entry.key),
            ResolvePath(folder, value));
      }
    }
  }
  return settings;
}

void CheckRequiredSettings(const Settings& settings) {
  if (settings.ChartType.empty()) {
    FailMissing("ChartType=",
                "ChartType=us (the codes are " + ChartTypeCodeList() + ")");
  }
  if (settings.WorkPath.empty()) {
    FailMissing("WorkPath=",
                "WorkPath=/data/charts, the folder that holds "
                "TerraFetcherRegion.txt");
  }
}

}  // namespace chartkit

namespace chartkit {

const ChartType& SettingsChartType(const Settings& settings) {
  const ChartType* chart_type = FindChartType(settings.ChartType);
  if (chart_type == nullptr) {
    throw Error(
        std::string(kSettingsPath) + ": ChartType '" + settings.ChartType +
        "' is not a chart type code; the codes are " + ChartTypeCodeList());
  }
  return *chart_type;
}

}  // namespace chartkit
