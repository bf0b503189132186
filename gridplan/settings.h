// The planner's settings: six text fields read from the settings file
// "../skysheet.ini", which lies beside the folder the planner runs in.
#ifndef CHARTKIT_GRIDPLAN_SETTINGS_H_
#define CHARTKIT_GRIDPLAN_SETTINGS_H_

#include <string>
#include <string_view>

namespace chartkit {
class TokenReader;
}  // namespace chartkit

namespace chartkit::gridplan {

// Every field is text, empty until a key sets it, and is used exactly as
// written: nothing is trimmed, unquoted or checked here.
struct Settings {
  std::string ChartType;         // "ChartType=": sheet size and naming
  std::string TerraFetcherPath;  // "TerraFetcherPath=": written as IPATH
  std::string WorkPath;          // "WorkPath=": region file, tile list, CPATH
  std::string ChartPath;         // "ChartPath=": written as KPATH
  std::string DEBUG;             // "DEBUG=": passed on to the batch script
  std::string CLEAN;             // "CLEAN=": passed on to the batch script
  // "Hemisphere=": N (or empty) or S, the hemisphere of the layout
  // preview's UTM zones.  Its default initialiser lets the six fields above
  // be listed alone.
  std::string Hemisphere = {};

  bool operator==(const Settings&) const = default;
};

// The settings file, relative to the folder the planner runs in.
inline constexpr std::string_view kSettingsPath = "../skysheet.ini";

// Applies one token: when TOKEN begins with a key, the key's field takes the
// rest of the token, replacing what an earlier token set.  A token that
// begins with no key is ignored.  One token sets at most one field.
void ApplySettingToken(std::string_view token, Settings* settings);

// Applies every token READER yields, in order.
Settings ParseSettings(TokenReader* reader);

// Whether SETTINGS put the region in the southern hemisphere: Hemisphere
// is "S"; "N" or empty (the key absent) mean the northern one.  Throws
// Error naming the settings file and the value for any other value.
bool SouthernHemisphere(const Settings& settings);

// Reads the settings file as seen from FOLDER.  Throws Error naming the file
// when it cannot be opened or read (when it does not exist, the message says
// where the planner must run and which folder it ran in), or when
// Hemisphere is neither N nor S.
Settings ReadSettings(const std::string& folder);

// Throws Error naming the settings file when ChartType or WorkPath is unset
// or empty: without a chart type there is no sheet size, and an empty
// WorkPath would put the region file and the tile list at the root of the
// file system.
void CheckRequiredSettings(const Settings& settings);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_SETTINGS_H_
