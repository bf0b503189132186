#include "gridplan/settings.h"

#include "common/error.h"
#include "common/input_file.h"
#include "common/paths.h"
#include "common/tokens.h"

namespace chartkit::gridplan {

void ApplySettingToken(std::string_view token, Settings* settings) {
  // Tried in this order; the first key the token begins with wins.
  const struct {
    std::string_view key;
    std::string* field;
  } keys[] = {
      {"ChartType=", &settings->ChartType},
      {"TerraFetcherPath=", &settings->TerraFetcherPath},
      {"WorkPath=", &settings->WorkPath},
      {"ChartPath=", &settings->ChartPath},
      {"DEBUG=", &settings->DEBUG},
      {"CLEAN=", &settings->CLEAN},
      {"Hemisphere=", &settings->Hemisphere},
  };
  for (const auto& entry : keys) {
    if (token.starts_with(entry.key)) {
      entry.field->assign(token.substr(entry.key.size()));
      return;
    }
  }
}

Settings ParseSettings(TokenReader* reader) {
  Settings settings;
  std::string token;
  while (reader->Next(&token)) ApplySettingToken(token, &settings);
  return settings;
}

bool SouthernHemisphere(const Settings& settings) {
  if (settings.Hemisphere == "S") return true;
  if (settings.Hemisphere == "N" || settings.Hemisphere.empty()) return false;
  throw Error(std::string(kSettingsPath) + ": Hemisphere '" +
              settings.Hemisphere + "' is neither N nor S");
}

Settings ReadSettings(const std::string& folder) {
  InputFile file;
  file.OpenOrThrow(ResolvePath(folder, std::string(kSettingsPath)));
  TokenReader reader(&file);
  Settings settings = ParseSettings(&reader);
  SouthernHemisphere(settings);  // checked before anything is planned
  return settings;
}

}  // namespace chartkit::gridplan
