// The sheets of a plan as the programs after gridplan take them: the tile
// list read whole, the sheets named on a command line picked from it, and
// the plan's identity in build records.
#ifndef CHARTKIT_COMMON_PLAN_SHEETS_H_
#define CHARTKIT_COMMON_PLAN_SHEETS_H_

#include <string>
#include <vector>

#include "common/shard.h"
#include "common/tile_list.h"

namespace chartkit {

// Reads the tile list at PATH of a plan of CHART_TYPE (see ReadTileList).  Throws Error naming PATH
// when it does not exist ("no tile list: run gridplan first") or holds no
// sheet ("the plan has no sheets: run gridplan").
std::vector<TileListEntry> ReadPlanTileList(const std::string& path,
                                            const ChartType& chart_type);

// The positions in ENTRIES of the sheets named NAMES, in the plan's order,
// each once; every position when NAMES is empty.  Throws UsageError naming
// the first name that is not a sheet of the plan.
std::vector<size_t> PickSheets(const std::vector<TileListEntry>& entries,
                               const std::vector<std::string>& names);

// The positions in ENTRIES of the sheets a run takes: those named NAMES
// (see PickSheets), or SHARD's slice (see ShardSheets), or every one.
// Throws UsageError when both NAMES and a SHARD are given.
std::vector<size_t> RunSheets(const std::vector<TileListEntry>& entries,
                              const std::vector<std::string>& names,
                              const Shard& shard);

// The names of the sheets of ENTRIES, in order.
std::vector<std::string> PlanNames(const std::vector<TileListEntry>& entries);

// The plan a run folder belongs to, as build records name it: the full
// path of its settings file, FOLDER/../skysheet.ini, with links resolved;
// the path as given when it cannot be resolved.
std::string PlanIdentity(const std::string& folder);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PLAN_SHEETS_H_
