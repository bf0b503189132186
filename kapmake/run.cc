#include "kapmake/run.h"

#include <optional>
#include <ostream>

#include "common/corner_file.h"
#include "common/error.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tokens.h"
#include "kapmake/chart.h"
#include "kapmake/corners.h"

namespace chartkit::kapmake {

namespace {

constexpr OptionSpec kOptions[] = {
    {"corners"},          {"hemisphere", 0, true},  {"sheet", 0, true},
    {"place", 0, true},   {"scale", 0, true},       {"edition", 0, true},
    {"setting", 0, true}, {"pixels-from", 0, true}, kGdalConfigOption,
    kGdalDebugOption,
};

}  // namespace

std::span<const OptionSpec> OptionSpecs() { return kOptions; }

Options ReadOptions(const CommandLine& line) {
  Options options;
  if (line.Has("setting")) {
    if (line.options.size() != 1 || !line.operands.empty()) {
      throw UsageError("option '--setting' takes no other argument");
    }
    // Several keys, comma-separated, are read in one call: the per-chart
    // script asks for four per chart.
    for (const std::string& key : SplitFields(line.Value("setting"), ',')) {
      Settings none;
      if (!SettingValue(none, key)) {
        throw UsageError("option '--setting': '" + key +
                         "' is no setting; the keys are " + SettingKeyList());
      }
      options.settings.push_back(key);
    }
    return options;
  }
  options.corners = line.Has("corners");
  if (!line.Has("sheet")) {
    throw UsageError("option '--sheet' ('TILE-LIST LINE') is missing");
  }
  size_t wanted = options.corners ? 0 : 3;
  if (line.operands.size() != wanted) {
    throw UsageError(options.corners
                         ? "option '--corners' takes no file arguments"
                         : "expected three files: IMAGE HEADER OUTPUT.kap");
  }
  options.finish.place = line.Value("place");
  options.finish.scale = line.Value("scale");
  options.finish.edition = line.Value("edition");
  options.sheet = ParseSheetLine(line.Value("sheet"));
  CheckFinishOptions(options.finish);
  if (line.Has("hemisphere")) {
    std::string hemisphere = line.Value("hemisphere");
    std::optional<Hemisphere> parsed = ParseHemisphereLetter(hemisphere);
    if (!parsed) {
      throw Error("hemisphere '" + hemisphere + "' is neither N nor S");
    }
    options.hemisphere = *parsed;
  }
  if (line.Has("pixels-from")) {
    std::string from = line.Value("pixels-from");
    std::optional<PixelsFrom> parsed = ParsePixelsFrom(from);
    if (!parsed) {
      throw Error("--pixels-from '" + from +
                  "' is none of auto, image and source");
    }
    options.pixels_from = *parsed;
  }
  if (!options.corners) {
    options.image = line.operands[0];
    options.header = line.operands[1];
    options.output = line.operands[2];
  }
  return options;
}

Options ParseArguments(const std::vector<std::string>& args) {
  return ReadOptions(ParseCommandLine(args, OptionSpecs()));
}

int Run(const Options& options, const std::string& folder, std::ostream& out) {
  if (!options.settings.empty()) {
    Settings settings = ReadSettings(folder, kProgramName);
    for (const std::string& key : options.settings) {
      out << *SettingValue(settings, key) << '\n';
    }
  } else if (options.corners) {
    WriteCornerFile(ResolvePath(folder, std::string(kCornerFileName)),
                    options.sheet, options.hemisphere);
  } else {
    FinishOptions finish = options.finish;
    if (finish.today.year == 0) finish.today = TodayUtc();
    MakeChartFile(ResolvePath(folder, options.image), options.sheet,
                  options.hemisphere, ResolvePath(folder, options.header),
                  ResolvePath(folder, options.output), finish, options.threads,
                  {options.pixels_from, folder});
  }
  return kExitOk;
}

}  // namespace chartkit::kapmake
