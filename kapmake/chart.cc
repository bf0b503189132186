#include "kapmake/chart.h"

#include <utility>

#include "kapmake/chart_grid.h"
#include "kapmake/header_limits.h"
#include "kapmake/header_records.h"
#include "kapmake/palette.h"
#include "kapmake/palette_map.h"
#include "kapmake/sheet_outline.h"
#include "kapmake/warp.h"

namespace chartkit::kapmake {

PaletteImage BuildChart(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const ChartHeader& header,
                        const std::string& header_path, unsigned threads) {
  MercatorGrid grid = FitMercatorGrid(header, header_path);
  PaletteImage chart;
  chart.width = grid.width;
  chart.height = grid.height;
  {
    RgbImage colour =
        WarpSheetImage(image_path, sheet, hemisphere, grid, threads);
    chart.palette = ChoosePalette(colour, kMaxPaletteColours);
    chart.indices = MapToPalette(colour, chart.palette, threads);
  }
  return chart;
}

std::vector<std::string> BuildHeaderLines(const Sheet& sheet,
                                          Hemisphere hemisphere,
                                          const ChartHeader& header,
                                          const std::string& header_path,
                                          const FinishOptions& finish) {
  MercatorGrid grid = FitMercatorGrid(header, header_path);
  std::vector<std::string> lines = ChartHeaderLines(
      header.lines, ChartOutline(sheet, hemisphere, grid), ChartNumber(sheet));
  return FinishHeaderLines(
      std::move(lines),
      FinishFor(header.lines, grid, SheetName(sheet), finish));
}

void MakeChartFile(const std::string& image_path, const Sheet& sheet,
                   Hemisphere hemisphere, const std::string& header_path,
                   const std::string& output_path, const FinishOptions& finish,
                   unsigned threads) {
  ChartHeader header = ReadChartHeader(header_path);
  std::vector<std::string> lines =
      BuildHeaderLines(sheet, hemisphere, header, header_path, finish);
  CheckChartHeaderLines(lines, output_path);
  PaletteImage chart =
      BuildChart(image_path, sheet, hemisphere, header, header_path, threads);
  WriteBsb(output_path, lines, chart);
}

}  // namespace chartkit::kapmake
