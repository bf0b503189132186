// The region reader, the grid and the sheet names, on a region file the
// input makes up (its first byte picks the chart type):
// - the region needs eleven tokens and takes tokens 3, 4, 5, 10 and 11;
// - a snapped bound is a whole number of sheets and lies within one sheet
//   of its bound, on the side the truncation toward zero puts it; bounds
//   that cannot be snapped into 32-bit integers are errors, never wrapped;
// - for grids small enough to write out, the tile list and the batch script
//   hold exactly one line per sheet, columns outside, rows inside, and the
//   sheet count equals the product of columns and rows.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/tile_list.h"
#include "common/tokens.h"
#include "common/utm_zone.h"
#include "fuzz/fuzz_check.h"
#include "gridplan/grid.h"
#include "gridplan/outputs.h"
#include "gridplan/region.h"
#include "gridplan/plan.h"
#include "gridplan/sheet_name.h"

namespace {

using chartkit::gridplan::Grid;

using chartkit::ChartType;

// START = trunc(BOUND / STEP + ADD) * STEP, checked by where BOUND lies
// relative to it rather than by computing the quotient again.  Every value
// compared is exact in long double.
void CheckSnapped(double bound, int32_t step, int add, int32_t start) {
  Check(start % step == 0, "a snapped bound is a whole number of sheets");
  long double b = bound;
  long double s = start;
  long double shifted = b + static_cast<long double>(add) * step;
  // shifted / step truncated toward zero is start / step.
  if (shifted >= 0) {
    Check(s <= shifted && shifted < s + step, "snapping truncates (>= 0)");
  } else {
    Check(s - step < shifted && shifted <= s, "snapping truncates (< 0)");
  }
}

bool Fits(long double v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A folder in memory for the written outputs, removed when the fuzzer ends.
// Its name is kept in plain static storage, which exit handlers can still
// read.
char scratch_folder[] = "/dev/shm/grid_fuzzer.XXXXXX";

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder, ignored);
}

std::string ScratchFolder() {
  static const bool made = [] {
    Check(mkdtemp(scratch_folder) != nullptr, "a scratch folder can be made");
    std::string run = std::string(scratch_folder) + "/run";
    Check(mkdir(run.c_str(), 0700) == 0, "a run folder can be made");
    std::atexit(RemoveScratchFolder);
    return true;
  }();
  return made ? scratch_folder : "";
}

// Writes the outputs of a small grid and reads them back.
void CheckOutputs(const ChartType& row, const chartkit::gridplan::Region& region,
                  const Grid& grid) {
  chartkit::gridplan::Plan plan;
  plan.settings.ChartType = row.code;
  plan.chart_type = row;
  plan.settings.WorkPath = ScratchFolder();
  plan.region = region;
  plan.grid = grid;
  plan.zone_letter = chartkit::gridplan::ZoneLetter(region.number);
  plan.tile_list_path = plan.settings.WorkPath + "/" +
                        std::string(chartkit::kTileListFileName);
  plan.batch_script_path =
      std::string(chartkit::gridplan::kBatchScriptPath);
  int64_t count =
      chartkit::gridplan::WriteOutputs(plan, ScratchFolder() + "/run");

  int64_t columns =
      grid.x0 > grid.x1 ? 0 : (int64_t{grid.x1} - grid.x0) / grid.w + 1;
  int64_t rows =
      grid.y0 > grid.y1 ? 0 : (int64_t{grid.y1} - grid.y0) / grid.h + 1;
  Check(count == columns * rows, "sheet count is columns times rows");
  Check(chartkit::gridplan::SheetCount(grid) == count,
        "SheetCount agrees with the walk");

  std::vector<std::string> tiles = Lines(plan.tile_list_path);
  std::vector<std::string> batch = Lines(ScratchFolder() + "/runall.sh");
  Check(static_cast<int64_t>(tiles.size()) == count, "one tile line a sheet");
  Check(static_cast<int64_t>(batch.size()) == count + 14,
        "one batch line a sheet, plus head and tail");
  const auto lines = static_cast<size_t>(count);
  Check(batch[11] == "set -f", "file name expansion is off before the calls");
  Check(batch[lines + 12].empty() && batch[lines + 13] == "exit",
        "the batch script ends with an empty line and exit");

  std::string head = std::string(row.code) + plan.zone_letter;
  size_t index = 0;
  for (int64_t x = grid.x0; x <= grid.x1; x += grid.w) {
    for (int64_t y = grid.y0; y <= grid.y1; y += grid.h, ++index) {
      std::string xs = chartkit::IntegerText(x);
      std::string ys = chartkit::IntegerText(y);
      std::string name =
          head + xs.substr(0, row.name_x_chars) + ys.substr(0, row.name_y_chars);
      std::string tile = name + ".jpg = " + region.number + " " + xs + " " +
                         chartkit::IntegerText(y + grid.h - 1) + " " +
                         chartkit::IntegerText(x + grid.w - 1) + " " + ys;
      Check(tiles[index] == tile, "tile line");
      Check(batch[12 + index] == "./bin/mkchart.sh " + name +
                                     " $CPATH $KPATH $CLEAN $DEBUG $IPATH",
            "batch line");
      Check(chartkit::SplitTokens(tiles[index]).size() == 7,
            "a tile line has seven tokens");
      // Every reader of the tile list takes a line of a real zone within
      // the UTM range back as the sheet it was written for.
      if (chartkit::ParseUtmZoneNumber(region.number) && x >= 0 && y >= 0 &&
          x + grid.w <= 1'000'000 && y + grid.h <= 10'000'000) {
        chartkit::Sheet sheet = chartkit::ParseSheetLine(tiles[index]);
        Check(chartkit::SheetName(sheet) == name &&
                  sheet.east_min == static_cast<double>(x) &&
                  sheet.east_max == static_cast<double>(x + grid.w) &&
                  sheet.north_min == static_cast<double>(y) &&
                  sheet.north_max == static_cast<double>(y + grid.h),
              "a tile line reads back as its sheet");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto types = chartkit::ChartTypes();
  const ChartType& row = types[data[0] % types.size()];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> tokens = chartkit::SplitTokens(text);

  chartkit::TokenReader reader(text);
  chartkit::gridplan::Region region;
  try {
    region = chartkit::gridplan::ParseRegion(&reader, "region");
  } catch (const chartkit::Error&) {
    Check(tokens.size() < 11, "only a short region file is refused");
    return 0;
  }
  Check(tokens.size() >= 11, "a short region file is refused");
  Check(region.number == tokens[2], "token 3 is the region number");
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
  };
  Check(same(region.left, chartkit::NumberFromText(tokens[3])) &&
            same(region.bottom, chartkit::NumberFromText(tokens[4])) &&
            same(region.right, chartkit::NumberFromText(tokens[9])) &&
            same(region.top, chartkit::NumberFromText(tokens[10])),
        "tokens 4, 5, 10 and 11 are the bounds");

  std::string zone = chartkit::gridplan::ZoneLetter(region.number);
  std::string expected_zone;
  for (int n = 11; n <= 22; ++n) {
    if (region.number == std::to_string(n)) expected_zone = char('a' + n - 1);
  }
  Check(zone == expected_zone, "zone letter");

  Grid grid;
  try {
    grid = chartkit::gridplan::SnapGrid(region,
                                         {row.sheet_width, row.sheet_height},
                                         "region");
  } catch (const chartkit::Error&) {
    // Refused: some bound must be unusable.  Bounds of at most 2^30 in
    // size always snap, whatever the sheet size.
    for (double b : {region.left, region.right, region.top, region.bottom}) {
      if (!std::isfinite(b) || !Fits(static_cast<long double>(b) * 2)) {
        return 0;
      }
    }
    Check(false, "finite bounds well inside the range are snapped");
  }
  Check(grid.w == row.sheet_width && grid.h == row.sheet_height, "the sheet size of the type");
  CheckSnapped(region.left, row.sheet_width, 0, grid.x0);
  CheckSnapped(region.right, row.sheet_width, 1, grid.x1);
  CheckSnapped(region.top, row.sheet_height, 0, grid.y0);
  CheckSnapped(region.bottom, row.sheet_height, 1, grid.y1);
  Check(Fits(static_cast<long double>(grid.x1) + grid.w - 1) &&
            Fits(static_cast<long double>(grid.y1) + grid.h - 1),
        "the last sheet's end is a 32-bit integer");

  // Names of the corner sheets, whatever the size of the grid.
  for (int64_t x : {int64_t{grid.x0}, int64_t{grid.x1}}) {
    for (int64_t y : {int64_t{grid.y0}, int64_t{grid.y1}}) {
      std::string name = std::string(row.code) + zone +
                         chartkit::IntegerText(x).substr(0, row.name_x_chars) +
                         chartkit::IntegerText(y).substr(0, row.name_y_chars);
      Check(chartkit::gridplan::SheetName(row, zone, x, y) == name,
            "sheet name");
    }
  }
  // Writing the files costs more than the rest: one small grid in four.
  if (data[0] >= 0xc0 && chartkit::gridplan::SheetCount(grid) <= 400) {
    CheckOutputs(row, region, grid);
  }
  return 0;
}
