#include "kapmake/chart.h"

#include "kapmake/chart_grid.h"
#include "kapmake/palette.h"
#include "kapmake/palette_map.h"
#include "kapmake/warp.h"

namespace chartkit::kapmake {

PaletteImage BuildChart(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const ChartHeader& header,
                        const std::string& header_path, size_t threads) {
  MercatorGrid grid = FitMercatorGrid(header, header_path);
  PaletteImage chart;
  chart.width = grid.width;
  chart.height = grid.height;
  {
    RgbImage colour = WarpSheetImage(image_path, sheet, hemisphere, grid, threads);
    chart.palette = ChoosePalette(colour, kMaxPaletteColours);
    chart.indices = MapToPalette(colour, chart.palette, threads);
  }
  return chart;
}

void MakeChartFile(const std::string& image_path, const Sheet& sheet,
                   Hemisphere hemisphere, const std::string& header_path,
                   const std::string& output_path, size_t threads) {
  ChartHeader header = ReadChartHeader(header_path);
  PaletteImage chart =
      BuildChart(image_path, sheet, hemisphere, header, header_path, threads);
  WriteBsb(output_path, header.lines, chart);
}

}  // namespace chartkit::kapmake
