#include "gridplan/settings.h"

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

Settings ReadSettings(const std::string& folder) {
  InputFile file;
  file.OpenOrThrow(ResolvePath(folder, std::string(kSettingsPath)));
  TokenReader reader(&file);
  return ParseSettings(&reader);
}

}  // namespace chartkit::gridplan
