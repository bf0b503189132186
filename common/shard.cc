#include "common/shard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "common/error.h"
#include "common/program.h"

namespace chartkit {

namespace {

std::optional<long long> WholeNumber(std::string_view text) {
  long long value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() ||
      result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The position of cell (X, Y) along the Hilbert curve that fills a square
// of SIDE cells, SIDE a power of two.
uint64_t HilbertIndex(uint64_t side, uint64_t x, uint64_t y) {
  uint64_t index = 0;
  for (uint64_t s = side / 2; s > 0; s /= 2) {
    uint64_t rx = (x & s) > 0 ? 1 : 0;
    uint64_t ry = (y & s) > 0 ? 1 : 0;
    index += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = side - 1 - x;
        y = side - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return index;
}

}  // namespace

Shard ParseShard(std::string_view text) {
  size_t slash = text.find('/');
  std::optional<long long> k, n;
  if (slash != std::string_view::npos) {
    k = WholeNumber(text.substr(0, slash));
    n = WholeNumber(text.substr(slash + 1));
  }
  if (!k || !n || *n < 1 || *n > static_cast<long long>(kMaxShards) || *k < 1 ||
      *k > *n) {
    throw UsageError("--shard takes K/N, K from 1 to N, N from 1 to " +
                     std::to_string(kMaxShards) + ", or auto; not '" +
                     std::string(text) + "'");
  }
  return {static_cast<size_t>(*k), static_cast<size_t>(*n)};
}

Shard ShardFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
  auto read = [&](const char* name) -> std::optional<long long> {
    const char* value = getenv(name);
    if (value == nullptr) return std::nullopt;
    std::optional<long long> number = WholeNumber(value);
    if (!number || *number < 0) {
      throw Error(std::string("--shard=auto: ") + name + " is '" + value +
                  "', not a whole number");
    }
    return number;
  };
  std::optional<long long> id = read("SLURM_ARRAY_TASK_ID");
  std::optional<long long> min = read("SLURM_ARRAY_TASK_MIN");
  std::optional<long long> max = read("SLURM_ARRAY_TASK_MAX");
  std::optional<long long> count = read("SLURM_ARRAY_TASK_COUNT");
  std::optional<long long> given_step = read("SLURM_ARRAY_TASK_STEP");
  std::string missing;
  if (!id) missing += " SLURM_ARRAY_TASK_ID";
  if (!min) missing += " SLURM_ARRAY_TASK_MIN";
  if (!max && !count) {
    missing += " SLURM_ARRAY_TASK_MAX (or SLURM_ARRAY_TASK_COUNT)";
  }
  if (!missing.empty()) {
    throw Error(
        "--shard=auto: not run as a SLURM array task (sbatch "
        "--array=1-N): not set:" +
        missing);
  }
  long long step = 1;
  long long n = 0;
  if (count) {
    n = *count;
    if (max && n > 1) step = (*max - *min) / (n - 1);
  } else if (given_step && *given_step > 0) {
    // Without the count (older SLURM), a stepped array (--array=1-63:2)
    // has (MAX - MIN) / STEP + 1 tasks, not MAX - MIN + 1: counted so,
    // the tasks between would be shards that never run.
    step = *given_step;
    n = (*max - *min) / step + 1;
  } else {
    n = *max - *min + 1;
  }
  long long offset = *id - *min;
  if (n < 1 || step < 1 || offset < 0 || offset % step != 0 ||
      offset / step >= n || n > static_cast<long long>(kMaxShards)) {
    throw Error("--shard=auto: SLURM_ARRAY_TASK_ID " + std::to_string(*id) +
                " is not a task of the array " + std::to_string(*min) + " to " +
                (max ? std::to_string(*max) : std::string("?")) + ", " +
                std::to_string(n) + " tasks");
  }
  return {static_cast<size_t>(offset / step + 1), static_cast<size_t>(n)};
}

Shard ResolveShard(std::string_view text,
                   const std::function<const char*(const char*)>& getenv) {
  if (text.empty()) return {};
  if (text == "auto") return ShardFromEnvironment(getenv);
  return ParseShard(text);
}

std::string ShardTag(const Shard& shard) {
  if (shard.n == 0) return "";
  return std::to_string(shard.k) + "-of-" + std::to_string(shard.n);
}

std::vector<size_t> LocalityOrder(const std::vector<Sheet>& sheets) {
  // Each zone's grid: its corners' smallest easting and northing and the
  // sheet size, so that every sheet lies on a whole cell.
  struct Grid {
    double east = std::numeric_limits<double>::max();
    double north = std::numeric_limits<double>::max();
    double width = 1;
    double height = 1;
    uint64_t cols = 1;
    uint64_t rows = 1;
  };
  std::map<int, Grid> grids;
  for (const Sheet& s : sheets) {
    Grid& g = grids[s.zone];
    g.east = std::min(g.east, s.east_min);
    g.north = std::min(g.north, s.north_min);
    g.width = std::max(1.0, s.east_max - s.east_min);
    g.height = std::max(1.0, s.north_max - s.north_min);
  }
  auto cell = [&](const Sheet& s, uint64_t* x, uint64_t* y) {
    const Grid& g = grids[s.zone];
    *x = static_cast<uint64_t>(std::floor((s.east_min - g.east) / g.width));
    *y = static_cast<uint64_t>(std::floor((s.north_min - g.north) / g.height));
  };
  for (const Sheet& s : sheets) {
    uint64_t x, y;
    cell(s, &x, &y);
    Grid& g = grids[s.zone];
    g.cols = std::max(g.cols, x + 1);
    g.rows = std::max(g.rows, y + 1);
  }
  struct Key {
    int zone;
    uint64_t curve;
    size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(sheets.size());
  for (size_t i = 0; i < sheets.size(); ++i) {
    const Grid& g = grids[sheets[i].zone];
    uint64_t side = 1;
    while (side < std::max(g.cols, g.rows)) side *= 2;
    uint64_t x, y;
    cell(sheets[i], &x, &y);
    keys.push_back({sheets[i].zone, HilbertIndex(side, x, y), i});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.zone != b.zone) return a.zone < b.zone;
    if (a.curve != b.curve) return a.curve < b.curve;
    return a.index < b.index;
  });
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys) order.push_back(key.index);
  return order;
}

std::vector<size_t> ShardSheets(const std::vector<size_t>& order,
                                const Shard& shard) {
  size_t count = order.size();
  size_t begin = 0;
  size_t end = count;
  if (shard.n > 0) {
    begin = (shard.k - 1) * count / shard.n;
    end = shard.k * count / shard.n;
  }
  std::vector<size_t> picked(order.begin() + static_cast<std::ptrdiff_t>(begin),
                             order.begin() + static_cast<std::ptrdiff_t>(end));
  std::sort(picked.begin(), picked.end());
  return picked;
}

std::string ShardOption(const CommandLine& line) {
  if (!line.Has("shard")) return "";
  std::string text = line.Value("shard");
  if (text != "auto") ParseShard(text);
  return text;
}

}  // namespace chartkit
