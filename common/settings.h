// The settings file "../skysheet.ini", which lies beside the run folder the
// planner, the image fetcher, the batch runner and the per-chart script
// run in: the one reader of it, for every program.
#ifndef CHARTKIT_COMMON_SETTINGS_H_
#define CHARTKIT_COMMON_SETTINGS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utm_zone.h"

namespace chartkit {

struct ChartType;

class TokenReader;

// Every field is text, empty until a key sets it, and is used exactly as
// written: nothing is trimmed, unquoted or checked here.
struct Settings {
  std::string ChartType;         // "ChartType=": sheet size and naming
  std::string TerraFetcherPath;  // "TerraFetcherPath=": written as IPATH
  std::string WorkPath;          // "WorkPath=": region file, tile list, CPATH
  std::string ChartPath;         // "ChartPath=": written as KPATH
  std::string DEBUG;             // "DEBUG=": passed on to the batch script
  std::string CLEAN;             // "CLEAN=": passed on to the batch script
  // "Hemisphere=": N (or empty) or S, the hemisphere of the region's UTM
  // zone.  The default initialisers let the six fields above be listed
  // alone.
  std::string Hemisphere = {};
  // "ImageSource=": the raster the image fetcher reads the sheet images
  // from, a GDAL dataset name (a path is relative to the run folder).
  std::string ImageSource = {};
  // "PlaceName=", "ChartScale=" and "ChartEdition=": what the chart maker
  // puts in each chart's title, scale and edition (its --place, --scale and
  // --edition), passed on by the per-chart script.
  std::string PlaceName = {};
  std::string ChartScale = {};
  std::string ChartEdition = {};
  // "FillColour=#RRGGBB", "MinCoverage=PERCENT" and "StrictCoverage=1":
  // how the image fetcher treats a sheet its source covers only in part
  // (see sheetfetch/coverage.h); checked by the image fetcher alone.
  std::string FillColour = {};
  std::string MinCoverage = {};
  std::string StrictCoverage = {};

  bool operator==(const Settings&) const = default;
};

// The settings file, relative to the run folder.
inline constexpr std::string_view kSettingsPath = "../skysheet.ini";

// Applies one token: when TOKEN begins with a key, the key's field takes the
// rest of the token, replacing what an earlier token set.  A token that
// begins with no key is ignored.  One token sets at most one field.
// Returns the key applied ("ChartPath"), or "" for none.
std::string_view ApplySettingToken(std::string_view token, Settings* settings);

// A token that begins with no key, read right after one that set a path
// ("ChartPath=../OpenCPN" then "charts"): most likely the rest of a value
// with a space in it, which the path does not get.
struct StrayToken {
  std::string path_token;  // "ChartPath=../OpenCPN"
  std::string token;       // "charts"
  bool operator==(const StrayToken&) const = default;
};

// Applies every token READER yields, in order; adds every StrayToken to
// STRAYS when it is not null.
Settings ParseSettings(TokenReader* reader,
                       std::vector<StrayToken>* strays = nullptr);

// The value of the setting named KEY ("Hemisphere", without '=') as the
// programs take it: the hemisphere as SettingsHemisphere reads it ("N" when
// the key is absent), any other key's text as written.  Nothing when KEY
// names no setting.  Throws what SettingsHemisphere throws.
std::optional<std::string> SettingValue(const Settings& settings,
                                        std::string_view key);

// The names of the keys, "ChartType, TerraFetcherPath, ...", for messages.
std::string SettingKeyList();

// The hemisphere SETTINGS put the region in: Hemisphere "S" the southern,
// "N" or empty (the key absent) the northern one.  Throws Error naming the
// settings file and the value for any other value (see
// ParseHemisphereLetter: "s" is none).
Hemisphere SettingsHemisphere(const Settings& settings);

// Reads the settings file as seen from FOLDER for the program PROGRAM
// ("gridplan"), named in the message when the file is missing.  Throws
// Error naming the file when it cannot be opened or read (when it does not
// exist, the message says that PROGRAM runs in the folder below it and
// which folder it ran in), or when Hemisphere is neither N nor S.
// STRAYS as for ParseSettings.
Settings ReadSettings(const std::string& folder, std::string_view program,
                      std::vector<StrayToken>* strays = nullptr);

// Throws Error naming the settings file when ChartType or WorkPath is unset
// or empty: without a chart type there is no sheet size, and an empty
// WorkPath would put the region file and the tile list at the root of the
// file system.
void CheckRequiredSettings(const Settings& settings);

// The chart type SETTINGS name.  Throws Error naming the settings file and
// the value when ChartType is no chart type's code.
const ChartType& SettingsChartType(const Settings& settings);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SETTINGS_H_
