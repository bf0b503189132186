#include "kapmake/run.h"

#include <optional>
#include <ostream>

#include "common/corner_file.h"
#include "common/error.h"
#include "common/paths.h"
#include "common/settings.h"
#include "kapmake/chart.h"
#include "kapmake/corners.h"

namespace chartkit::kapmake {

namespace {

// The value of ARG when it is NAME followed by '='.
bool OptionValue(const std::string& arg, std::string_view name,
                 std::string* value) {
  if (arg.size() <= name.size() || arg.compare(0, name.size(), name) != 0 ||
      arg[name.size()] != '=') {
    return false;
  }
  *value = arg.substr(name.size() + 1);
  return true;
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& args) {
  Options options;
  bool have_sheet = false;
  bool have_hemisphere = false;
  bool have_place = false;
  bool have_scale = false;
  bool have_edition = false;
  std::string sheet_line;
  std::string hemisphere;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    std::string value;
    if (OptionValue(arg, "--setting", &value)) {
      if (args.size() != 1) {
        throw UsageError("--setting=KEY takes no other argument");
      }
      Settings none;
      if (!SettingValue(none, value)) {
        throw UsageError("--setting: '" + value +
                         "' is no setting; the keys are " + SettingKeyList());
      }
      options.setting = value;
      return options;
    }
    if (arg == "--corners") {
      if (options.corners) throw UsageError("--corners given twice");
      options.corners = true;
    } else if (OptionValue(arg, "--sheet", &value)) {
      if (have_sheet) throw UsageError("--sheet given twice");
      have_sheet = true;
      sheet_line = value;
    } else if (OptionValue(arg, "--place", &value)) {
      if (have_place) throw UsageError("--place given twice");
      have_place = true;
      options.finish.place = value;
    } else if (OptionValue(arg, "--scale", &value)) {
      if (have_scale) throw UsageError("--scale given twice");
      have_scale = true;
      options.finish.scale = value;
    } else if (OptionValue(arg, "--edition", &value)) {
      if (have_edition) throw UsageError("--edition given twice");
      have_edition = true;
      options.finish.edition = value;
    } else if (OptionValue(arg, "--hemisphere", &value)) {
      if (have_hemisphere) throw UsageError("--hemisphere given twice");
      have_hemisphere = true;
      hemisphere = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (!have_sheet) throw UsageError("--sheet='TILE-LIST LINE' is missing");
  size_t wanted = options.corners ? 0 : 3;
  if (files.size() != wanted) {
    throw UsageError(options.corners
                         ? "--corners takes no file arguments"
                         : "expected three files: IMAGE HEADER OUTPUT.kap");
  }
  options.sheet = ParseSheetLine(sheet_line);
  CheckFinishOptions(options.finish);
  if (have_hemisphere) {
    std::optional<Hemisphere> parsed = ParseHemisphereLetter(hemisphere);
    if (!parsed) {
      throw Error("hemisphere '" + hemisphere + "' is neither N nor S");
    }
    options.hemisphere = *parsed;
  }
  if (!options.corners) {
    options.image = files[0];
    options.header = files[1];
    options.output = files[2];
  }
  return options;
}

int Run(const Options& options, const std::string& folder, std::ostream& out) {
  if (!options.setting.empty()) {
    Settings settings = ReadSettings(folder, kProgramName);
    out << *SettingValue(settings, options.setting) << '\n';
  } else if (options.corners) {
    WriteCornerFile(ResolvePath(folder, std::string(kCornerFileName)),
                    options.sheet, options.hemisphere);
  } else {
    FinishOptions finish = options.finish;
    if (finish.today.year == 0) finish.today = TodayUtc();
    MakeChartFile(ResolvePath(folder, options.image), options.sheet,
                  options.hemisphere, ResolvePath(folder, options.header),
                  ResolvePath(folder, options.output), finish, options.threads);
  }
  return kExitOk;
}

}  // namespace chartkit::kapmake
