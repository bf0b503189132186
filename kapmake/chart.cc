#include "kapmake/chart.h"

#include <optional>
#include <utility>

#include "common/error.h"
#include "cpl_error.h"
#include "kapmake/chart_grid.h"
#include "kapmake/header_limits.h"
#include "kapmake/header_records.h"
#include "kapmake/palette.h"
#include "kapmake/palette_map.h"
#include "kapmake/sheet_outline.h"
#include "kapmake/source_warp.h"
#include "kapmake/warp.h"

namespace chartkit::kapmake {

namespace {

// The chart's full-colour pixels, from the image's source where PIXELS
// allows and the source can be used, else from the image.
RgbImage ChartColours(const std::string& image_path, const Sheet& sheet,
                      Hemisphere hemisphere, const MercatorGrid& grid,
                      unsigned threads, const PixelChoice& pixels) {
  if (pixels.from == PixelsFrom::kImage) {
    return WarpSheetImage(image_path, sheet, hemisphere, grid, threads);
  }
  std::string why_not;
  if (std::optional<ImageSource> source =
          FindImageSource(image_path, sheet, pixels.folder, &why_not)) {
    // The image's rectangle is the chart's imagery, checked as when the
    // chart is made from the image.
    const ImageFrame frame = ReadImageFrame(image_path);
    const ImagePlacement placement =
        PlaceSheetImage(image_path, frame, sheet, hemisphere, grid);
    // Where the image lacks part of the sheet's margin, the chart from it
    // continues its edge there; the source stands for that only where it
    // covers the whole margin.
    const EdgeExtension& missing = placement.missing;
    const bool whole =
        missing.left + missing.top + missing.right + missing.bottom == 0;
    const ImageRectangle image =
        ChartRectangle(frame, {placement.transform, placement.wkt, {}});
    std::optional<RgbImage> colour =
        WarpImageSource(*source, ChartRectangle(frame, placement),
                        whole ? nullptr : &image, grid, threads);
    if (colour) return std::move(*colour);
    why_not =
        "the source does not cover the part of the sheet's margin that the "
        "image lacks, where the chart continues the image's edge";
  }
  if (pixels.from == PixelsFrom::kSource) {
    throw Error(
        image_path +
        ": the chart cannot be resampled from the image's source: " + why_not);
  }
  CPLDebug("kapmake", "%s: the chart is resampled from the image: %s",
           image_path.c_str(), why_not.c_str());
  return WarpSheetImage(image_path, sheet, hemisphere, grid, threads);
}

}  // namespace

PaletteImage BuildChart(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const ChartHeader& header,
                        const std::string& header_path, unsigned threads,
                        const PixelChoice& pixels) {
  MercatorGrid grid = FitMercatorGrid(header, header_path);
  PaletteImage chart;
  chart.width = grid.width;
  chart.height = grid.height;
  {
    RgbImage colour =
        ChartColours(image_path, sheet, hemisphere, grid, threads, pixels);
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
                   unsigned threads, const PixelChoice& pixels) {
  ChartHeader header = ReadChartHeader(header_path);
  std::vector<std::string> lines =
      BuildHeaderLines(sheet, hemisphere, header, header_path, finish);
  CheckChartHeaderLines(lines, output_path);
  PaletteImage chart = BuildChart(image_path, sheet, hemisphere, header,
                                  header_path, threads, pixels);
  WriteBsb(output_path, lines, chart);
}

}  // namespace chartkit::kapmake
