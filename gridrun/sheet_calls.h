// The sheets of a batch: the per-chart script's call for each, as the
// batch script that gridplan writes makes it.
#ifndef CHARTKIT_GRIDRUN_SHEET_CALLS_H_
#define CHARTKIT_GRIDRUN_SHEET_CALLS_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "common/tile_list.h"

namespace chartkit::gridrun {

// The per-chart script, relative to the run folder.
inline constexpr std::string_view kScriptPath = "./bin/mkchart.sh";
// The extension of a finished chart.
inline constexpr std::string_view kChartExtension = ".kap";

// The arguments after NAME that the batch script's call
// "./bin/mkchart.sh NAME $CPATH $KPATH $CLEAN $DEBUG $IPATH" gives: the
// settings WorkPath, ChartPath, CLEAN, DEBUG and TerraFetcherPath, each as
// one argument, except that an empty one is no argument at all (the
// variables are unquoted, so the shell drops an empty one and the later
// ones move up).  A setting never holds white space, where the shell would
// split it: the settings file ends a token there.  Nothing else is
// expanded: the script says "set -f" before the calls.
std::vector<std::string> SettingArguments(const Settings& settings);

struct SheetCall {
  std::string name;               // "usq573046640"
  std::vector<std::string> args;  // NAME, then SettingArguments
  std::string image;              // CPATH/NAME.jpg, as the script reads it
  std::string chart;              // KPATH/NAME.kap, as the script writes it
};

// The folder the script writes the charts to: its third argument, KPATH.
// Throws Error when SETTINGS leave it none (ChartPath and every setting
// after it empty), since the script would then refuse every sheet.
std::string ChartFolder(const Settings& settings);

// One call per tile-list entry, in the list's order.  The image and chart
// paths are those the script derives from CPATH and KPATH, its second and
// third arguments, relative to the run folder.
std::vector<SheetCall> SheetCalls(const std::vector<TileListEntry>& entries,
                                  const Settings& settings);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_SHEET_CALLS_H_
