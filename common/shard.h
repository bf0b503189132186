// Shards: a plan cut into N slices, the K-th of which one run takes, so that
// a batch scheduler (a SLURM job array, GNU parallel, a loop) runs a large
// plan in pieces.  The slices are the same in every program that reads the
// plan: contiguous runs of the plan's sheets in an order that keeps
// neighbours together (the UTM zone, then a Hilbert curve over the sheet
// grid), balanced to within one sheet.
#ifndef CHARTKIT_COMMON_SHARD_H_
#define CHARTKIT_COMMON_SHARD_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/tile_list.h"

namespace chartkit {

// The K-th of N slices, K from 1 to N; N = 0 for the whole plan.
struct Shard {
  size_t k = 0;
  size_t n = 0;

  bool operator==(const Shard&) const = default;
};

// The most slices a plan is cut into.
inline constexpr size_t kMaxShards = 1000000;

// Reads "K/N".  Throws UsageError naming TEXT for anything else, K outside
// 1..N, N of 0 or above kMaxShards.
Shard ParseShard(std::string_view text);

// The --shard option of LINE: "auto", a text ParseShard takes, or empty
// when not given.  Throws UsageError for a wrong text.
std::string ShardOption(const CommandLine& line);

// The shard of a SLURM array task: K and N from SLURM_ARRAY_TASK_ID,
// SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_MAX or SLURM_ARRAY_TASK_COUNT
// (a stepped array, --array=0-30:2, counts its tasks), as GETENV returns
// them (nullptr for a variable not set).  Throws Error naming each
// variable that is missing or not a number.
Shard ShardFromEnvironment(
    const std::function<const char*(const char*)>& getenv);

// The shard a --shard text names: "" the whole plan, "auto" the SLURM
// array task's (ShardFromEnvironment), else ParseShard's.
Shard ResolveShard(std::string_view text,
                   const std::function<const char*(const char*)>& getenv);

// "3-of-16" for the 3rd of 16 slices; "" for the whole plan.  Names the
// shard's lock, record and result files.
std::string ShardTag(const Shard& shard);

// The positions of SHEETS in the order slices are cut from: by UTM zone,
// then along a Hilbert curve over each zone's grid of sheet corners, so
// that each slice is a compact block of neighbours.  Deterministic: the
// same plan gives the same order.
std::vector<size_t> LocalityOrder(const std::vector<Sheet>& sheets);

// The positions in ORDER (of COUNT sheets) that SHARD takes: the
// contiguous run from (K-1)*COUNT/N to K*COUNT/N, sorted ascending; every
// position for the whole plan.
std::vector<size_t> ShardSheets(const std::vector<size_t>& order,
                                const Shard& shard);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SHARD_H_
