// Shards: the --shard text, the SLURM array task's shard, and the slices,
// which must be disjoint, cover the plan, differ in size by one at most,
// and keep neighbouring sheets together.
#include "common/shard.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/plan_sheets.h"
#include "common/program.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

TEST(ShardTest, ReadsKOverNAndRefusesTheRest) {
  EXPECT_EQ(ParseShard("1/1"), (Shard{1, 1}));
  EXPECT_EQ(ParseShard("3/4"), (Shard{3, 4}));
  EXPECT_EQ(ParseShard("64/64"), (Shard{64, 64}));
  for (const char* bad :
       {"0/4", "5/4", "1/0", "a/b", "", "/", "1/", "/2", "1/2/3", "-1/2",
        "1/-2", " 1/2", "1/2 ", "1.0/2", "1/1000001", "+1/2"}) {
    try {
      ParseShard(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()),
                "--shard takes K/N, K from 1 to N, N from 1 to 1000000, or "
                "auto; not '" +
                    std::string(bad) + "'");
    }
  }
  EXPECT_EQ(ShardTag({}), "");
  EXPECT_EQ(ShardTag({3, 16}), "3-of-16");
}

TEST(ShardTest, TakesTheSlurmArrayTask) {
  struct Case {
    std::map<std::string, std::string> env;
    Shard shard;        // when it is one
    std::string error;  // else the start of the message
  } cases[] = {
      {{{"SLURM_ARRAY_TASK_ID", "1"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "16"}},
       {1, 16},
       ""},
      {{{"SLURM_ARRAY_TASK_ID", "15"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "15"},
        {"SLURM_ARRAY_TASK_COUNT", "16"}},
       {16, 16},
       ""},
      {{{"SLURM_ARRAY_TASK_ID", "4"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "6"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {3, 4},
       ""},  // --array=0-6:2
      {{{"SLURM_ARRAY_TASK_ID", "7"},
        {"SLURM_ARRAY_TASK_MIN", "7"},
        {"SLURM_ARRAY_TASK_COUNT", "1"}},
       {1, 1},
       ""},
      // --array=1-63:2 where SLURM sets no count, only the step: 32 tasks.
      {{{"SLURM_ARRAY_TASK_ID", "63"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "63"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       {32, 32},
       ""},
      {{{"SLURM_ARRAY_TASK_ID", "4"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "63"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       {},
       "--shard=auto: SLURM_ARRAY_TASK_ID 4 is not a task of the array 1 to "
       "63, 32 tasks"},
      {{},
       {},
       "--shard=auto: not run as a SLURM array task (sbatch --array=1-N): "
       "not set: SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_MIN "
       "SLURM_ARRAY_TASK_MAX (or SLURM_ARRAY_TASK_COUNT)"},
      {{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "1"}},
       {},
       "--shard=auto: not run as a SLURM array task (sbatch --array=1-N): "
       "not set: SLURM_ARRAY_TASK_MAX (or SLURM_ARRAY_TASK_COUNT)"},
      {{{"SLURM_ARRAY_TASK_ID", "x"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "2"}},
       {},
       "--shard=auto: SLURM_ARRAY_TASK_ID is 'x', not a whole number"},
      {{{"SLURM_ARRAY_TASK_ID", "9"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "4"}},
       {},
       "--shard=auto: SLURM_ARRAY_TASK_ID 9 is not a task of the array"},
  };
  for (const Case& c : cases) {
    auto getenv = [&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    if (c.error.empty()) {
      EXPECT_EQ(ResolveShard("auto", getenv), c.shard);
    } else {
      EXPECT_EQ(test::ErrorOf([&] {
                  ResolveShard("auto", getenv);
                }).substr(0, c.error.size()),
                c.error);
    }
  }
  auto none = [](const char*) -> const char* { return nullptr; };
  EXPECT_EQ(ResolveShard("", none), Shard{});
  EXPECT_EQ(ResolveShard("2/5", none), (Shard{2, 5}));
}

// A plan of COUNT sheets of 750 x 500 m in rows of WIDTH, in row order.
std::vector<TileListEntry> GridPlan(size_t count, size_t width) {
  std::vector<TileListEntry> entries(count);
  for (size_t i = 0; i < count; ++i) {
    Sheet& s = entries[i].sheet;
    s.image_name = "s" + std::to_string(i) + ".jpg";
    s.zone = 17;
    s.east_min = 500000 + 750.0 * static_cast<double>(i % width);
    s.east_max = s.east_min + 750;
    s.north_min = 4000000 + 500.0 * static_cast<double>(i / width);
    s.north_max = s.north_min + 500;
  }
  return entries;
}

TEST(ShardTest, SlicesAreDisjointCoverThePlanAndBalance) {
  for (size_t count : {size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
    std::vector<TileListEntry> plan = GridPlan(count, 40);
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
      std::vector<size_t> seen(count, 0);
      size_t smallest = count;
      size_t largest = 0;
      for (size_t k = 1; k <= n; ++k) {
        std::vector<size_t> slice = RunSheets(plan, {}, {k, n});
        // The same slice again, as the other program computes it.
        EXPECT_EQ(RunSheets(plan, {}, {k, n}), slice);
        EXPECT_TRUE(std::is_sorted(slice.begin(), slice.end()));
        for (size_t i : slice) ++seen[i];
        smallest = std::min(smallest, slice.size());
        largest = std::max(largest, slice.size());
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1),
                static_cast<std::ptrdiff_t>(count))
          << count << " sheets in " << n;
      EXPECT_LE(largest - smallest, 1u) << count << " sheets in " << n;
    }
  }
}

// How many pairs of side-by-side sheets of a grid of WIDTH columns lie in
// different slices, SLICE_OF giving each sheet's slice.
size_t CutPairs(const std::vector<size_t>& slice_of, size_t width) {
  size_t cut = 0;
  for (size_t i = 0; i < slice_of.size(); ++i) {
    if (i % width + 1 < width && slice_of[i] != slice_of[i + 1]) ++cut;
    if (i + width < slice_of.size() && slice_of[i] != slice_of[i + width]) {
      ++cut;
    }
  }
  return cut;
}

TEST(ShardTest, SlicesKeepNeighboursTogether) {
  // 1000 sheets in rows of 40, cut in 16: compact blocks have far fewer
  // neighbours in other slices than the strips of the list cut as it is,
  // row after row.
  std::vector<TileListEntry> plan = GridPlan(1000, 40);
  std::vector<size_t> by_curve(1000), by_list(1000);
  for (size_t k = 1; k <= 16; ++k) {
    for (size_t i : RunSheets(plan, {}, {k, 16})) by_curve[i] = k;
    for (size_t i = (k - 1) * 1000 / 16; i < k * 1000 / 16; ++i) {
      by_list[i] = k;
    }
  }
  size_t curve = CutPairs(by_curve, 40);
  size_t list = CutPairs(by_list, 40);
  EXPECT_LT(curve * 3, list * 2)
      << curve << " cut pairs, " << list << " when cut in list order";
  // Zones are never mixed within a run of the order.
  std::vector<Sheet> sheets;
  for (const TileListEntry& e : plan) sheets.push_back(e.sheet);
  sheets[5].zone = 18;
  std::vector<size_t> order = LocalityOrder(sheets);
  EXPECT_EQ(order.back(), 5u);
}

TEST(ShardTest, NamesAndShardsDoNotMix) {
  std::vector<TileListEntry> plan = GridPlan(4, 2);
  try {
    RunSheets(plan, {"s1"}, {1, 2});
    ADD_FAILURE() << "accepted names with a shard";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(),
                 "sheet names and --shard cannot be given together");
  }
}

}  // namespace
}  // namespace chartkit
