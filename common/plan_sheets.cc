/*
 * Turns a plan's tile list into the positions of the sheets that one run works on. Callers read
 * the entries first and then pass them to the selecting functions, which return indexes into that
 * same vector, so it must not be reordered in between. Nothing is kept between calls.
 */
#include "common/plan_sheets.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "common/error.h"
#include "common/paths.h"
#include "common/program.h"
#include "common/settings.h"

namespace chartkit {

std::vector<TileListEntry> ReadPlanTileList(const std::string& path,
                                            const ChartType& chart_type) {
  struct stat status;
  // Only a missing file gets the hint about gridplan; after other stat failures ReadTileList still
  // tries the path.
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT) {
    throw Error(path + ": no tile list: run gridplan first");
  }
  std::vector<TileListEntry> entries = ReadTileList(path, chart_type);
  if (entries.empty()) {
    throw Error(path + ": the plan has no sheets: run gridplan");
  }
  return entries;
}

std::vector<size_t> PickSheets(const std::vector<TileListEntry>& entries,
                               const std::vector<std::string>& names) {
  std::vector<size_t> picked;
  if (names.empty()) {
    picked.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) picked.push_back(i);
    return picked;
  }
  std::unordered_map<std::string, size_t> positions;
  for (size_t i = 0; i < entries.size(); ++i) {
    // emplace keeps the position already stored, so of two entries with equal names the first is
    // found.
    positions.emplace(SheetName(entries[i].sheet), i);
  }
  // Flags per position give plan order and drop repeats: names for positions 4, 1, 4 return 1, 4.
  std::vector<bool> wanted(entries.size(), false);
  for (const std::string& name : names) {
    auto found = positions.find(name);
    if (found == positions.end()) {
      throw UsageError("'" + name + "' is not a sheet of the plan");
    }
    wanted[found->second] = true;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (wanted[i]) picked.push_back(i);
  }
  return picked;
}

std::vector<size_t> RunSheets(const std::vector<TileListEntry>& entries,
                              const std::vector<std::string>& names,
                              const Shard& shard) {
  // A shard with n 0 means that none was asked for.
  if (shard.n == 0) return PickSheets(entries, names);
  if (!names.empty()) {
    throw UsageError("sheet names and --shard cannot be given together");
  }
  std::vector<Sheet> sheets;
  sheets.reserve(entries.size());
  for (const TileListEntry& entry : entries) sheets.push_back(entry.sheet);
  // The slice is cut from the locality order, not from the order of the plan.
  return ShardSheets(LocalityOrder(sheets), shard);
}

std::vector<std::string> PlanNames(const std::vector<TileListEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const TileListEntry& entry : entries) {
    names.push_back(SheetName(entry.sheet));
  }
  return names;
}

std::string PlanIdentity(const std::string& folder) {
  std::string path = ResolvePath(folder, std::string(kSettingsPath));
  // Given a null buffer, realpath allocates the result with malloc, hence the copy and the free.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string identity = resolved;
  std::free(resolved);
  return identity;
}

}  // namespace chartkit
