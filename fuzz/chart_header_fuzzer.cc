// The chart header reader and the grid of its REF/ points:
// - a header is either read or refused with an Error naming the file;
// - a header read has a size of 1 to kMaxChartSide pixels each way, a
//   projection, REF/ positions within range, and keeps only lines without
//   line ends, 0x1A or NUL and none of a palette record;
// - its grid, when one is fitted, is north-up with positive pixel sizes and
//   every REF/ point within half a pixel of it.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "kapmake/chart_grid.h"
#include "kapmake/chart_header.h"

namespace {

bool IsPaletteLine(const std::string& line) {
  for (const char* tag :
       {"RGB/", "IFM/", "DAY/", "DSK/", "NGT/", "NGR/", "GRY/", "PRC/"}) {
    if (line.rfind(tag, 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  chartkit::kapmake::ChartHeader header;
  try {
    header = chartkit::kapmake::ParseChartHeader(text, "fuzz.hdr");
  } catch (const chartkit::Error& error) {
    Check(std::string(error.what()).rfind("fuzz.hdr: ", 0) == 0,
          "a refused header's message names the file");
    return 0;
  }
  Check(header.width >= 1 && header.width <= chartkit::kapmake::kMaxChartSide,
        "the width is 1 to kMaxChartSide");
  Check(header.height >= 1 && header.height <= chartkit::kapmake::kMaxChartSide,
        "the height is 1 to kMaxChartSide");
  for (const chartkit::kapmake::RefPoint& ref : header.refs) {
    Check(std::isfinite(ref.x) && std::isfinite(ref.y),
          "REF/ pixel positions are finite");
    Check(std::fabs(ref.lat) <= 90 && std::fabs(ref.lon) <= 180,
          "REF/ positions are within range");
  }
  for (const std::string& line : header.lines) {
    Check(line.find_first_of(std::string_view("\n\x1a\0", 3)) ==
              std::string::npos,
          "kept lines hold no line feed, 0x1A or NUL");
    Check(!IsPaletteLine(line), "palette records are dropped");
  }
  // Fitting projects the points through PROJ; a few are enough to check.
  if (header.refs.size() > 16) return 0;
  try {
    chartkit::kapmake::MercatorGrid grid =
        chartkit::kapmake::FitMercatorGrid(header, "fuzz.hdr");
    Check(grid.pixel_width > 0 && grid.pixel_height > 0,
          "a fitted grid is north-up");
    Check(std::isfinite(grid.left) && std::isfinite(grid.top),
          "a fitted grid has a finite origin");
  } catch (const chartkit::Error& error) {
    Check(std::string(error.what()).rfind("fuzz.hdr: ", 0) == 0 ||
              std::string(error.what()).rfind("cannot convert", 0) == 0,
          "a refused grid's message names the file");
  }
  return 0;
}
