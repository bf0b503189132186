#include "gridrun/sheet_calls.h"

#include "common/error.h"

namespace chartkit::gridrun {

std::vector<std::string> SettingArguments(const Settings& settings) {
  std::vector<std::string> args;
  for (const std::string* value :
       {&settings.WorkPath, &settings.ChartPath, &settings.CLEAN,
        &settings.DEBUG, &settings.TerraFetcherPath}) {
    if (!value->empty()) args.push_back(*value);
  }
  return args;
}

std::string ChartFolder(const Settings& settings) {
  std::vector<std::string> args = SettingArguments(settings);
  if (args.size() < 2) {
    throw Error(std::string(kSettingsPath) +
                ": ChartPath is empty, and so are the settings after it: " +
                std::string(kScriptPath) + " would get no chart folder");
  }
  return args[1];
}

std::vector<SheetCall> SheetCalls(const std::vector<TileListEntry>& entries,
                                  const Settings& settings) {
  std::vector<std::string> settings_args = SettingArguments(settings);
  std::string chart_folder = ChartFolder(settings);
  const std::string& image_folder = settings_args[0];
  std::vector<SheetCall> calls;
  calls.reserve(entries.size());
  for (const TileListEntry& entry : entries) {
    SheetCall call;
    call.name = SheetName(entry.sheet);
    call.args.push_back(call.name);
    call.args.insert(call.args.end(), settings_args.begin(),
                     settings_args.end());
    call.image =
        image_folder + "/" + call.name + std::string(kSheetImageExtension);
    call.chart = chart_folder + "/" + call.name + std::string(kChartExtension);
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace chartkit::gridrun
