// The first half of a planner run: what the settings and the region file
// say, turned into the grid of sheets that every output is written from.
// The outputs take what they need from the plan; nothing here knows them.
#ifndef CHARTKIT_GRIDPLAN_PLAN_H_
#define CHARTKIT_GRIDPLAN_PLAN_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "common/chart_type.h"
#include "common/settings.h"
#include "common/tile_list.h"
#include "gridplan/grid.h"
#include "gridplan/region.h"

namespace chartkit::gridplan {

// The name the planner's warnings and errors start with.
inline constexpr std::string_view kProgramName = "gridplan";

// The batch script's path relative to the folder the planner runs in.
inline constexpr std::string_view kBatchScriptPath = "../runall.sh";

// The paths are as the settings name them (relative ones are relative to
// the folder the planner runs in).
struct Plan {
  Settings settings;
  ChartType chart_type;           // the row of settings.ChartType
  std::string zone_letter;        // of region.number; may be empty
  Region region;                  // as read, number included
  Grid grid;                      // snapped to whole sheets of chart_type
  std::string region_path;        // WorkPath + "/TerraFetcherRegion.txt"
  std::string tile_list_path;     // WorkPath + "/terrafetcher.txt"
  std::string batch_script_path;  // "../runall.sh"
};

// Reads the settings and the region file as seen from FOLDER, snaps the
// grid, and prints on OUT the two path lines and the region report (and,
// when the region file cannot be opened, "Could not open file PATH" before
// throwing), and on ERR a warning for each settings token that looks like
// the rest of a path with a space in it.  Throws Error for every failure,
// bounds no UTM zone holds among them; writes no file.
Plan PreparePlan(const std::string& folder, std::ostream& out,
                 std::ostream& err);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_PLAN_H_
