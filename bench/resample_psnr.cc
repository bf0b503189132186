// The chart of one sheet made two ways, each against a one-step
// full-colour warp of the source onto the chart's Mercator grid: the chain
// of today (the sheet image, itself warped from the source, resampled onto
// the chart's grid and reduced to the palette) and a one-step path (the
// source warped onto the chart's grid, then reduced to the palette).
// Prints the PSNR of each over the chart's pixels inside the sheet (the
// margins differ in what each path has of the source) and the processor
// time (user and system, all
// threads) of each step in this process.
//
// usage: resample_psnr SOURCE SHEET-IMAGE HEADER 'TILE-LIST LINE' [N|S]
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/gdal_warp.h"
#include "common/geo_transform.h"
#include "common/spatial_ref.h"
#include "common/tile_list.h"
#include "kapmake/chart_grid.h"
#include "kapmake/chart_header.h"
#include "kapmake/palette.h"
#include "kapmake/palette_map.h"
#include "kapmake/warp.h"

namespace {

using chartkit::kapmake::Rgb;
using chartkit::kapmake::RgbImage;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds that STEP takes.
double Timed(const std::function<void()>& step) {
  double start = ProcessorSeconds();
  step();
  return ProcessorSeconds() - start;
}

// The palette image of IMAGE as kapmake makes it, against REFERENCE, over
// the pixels where INSIDE is 255.
double PalettePsnr(const RgbImage& image, const RgbImage& reference,
                   const std::vector<uint8_t>& inside, unsigned threads) {
  std::vector<Rgb> palette = chartkit::kapmake::ChoosePalette(
      image, chartkit::kapmake::kMaxPaletteColours);
  std::vector<uint8_t> indices =
      chartkit::kapmake::MapToPalette(image, palette, threads);
  double sum = 0;
  double counted = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (inside[i] != 255) continue;
    counted += 1;
    const Rgb& colour = palette[indices[i] - 1u];
    const uint8_t* p = reference.pixels.data() + 3 * i;
    for (auto [a, b] : {std::pair{colour.r, p[0]}, std::pair{colour.g, p[1]},
                        std::pair{colour.b, p[2]}}) {
      double d = static_cast<double>(a) - b;
      sum += d * d;
    }
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * 3.0 * counted / sum);
}

// SOURCE warped straight onto GRID, in full colour.
RgbImage WarpSource(const std::string& source,
                    const chartkit::kapmake::MercatorGrid& grid,
                    unsigned threads) {
  chartkit::Dataset input = chartkit::OpenRaster(source);
  if (!input) throw chartkit::Error(source + ": cannot open it");
  RgbImage image;
  image.width = grid.width;
  image.height = grid.height;
  image.pixels.resize(3 * image.pixel_count());
  chartkit::Dataset chart = chartkit::MemoryView(
      image.pixels.data(), grid.width, grid.height, 3, 3, "the reference");
  chartkit::SetGeoreference(chart.get(),
                            chartkit::kapmake::ChartGeoTransform(grid),
                            chartkit::CrsWkt(chartkit::kWorldMercator));
  chartkit::WarpSettings settings;
  settings.threads = threads;
  settings.init_dest = "255";
  if (!chartkit::WarpOntoGrid(input.get(), chart.get(), settings)) {
    throw chartkit::Error(source + ": " +
                          chartkit::GdalErrorMessage("cannot warp"));
  }
  return image;
}

// 255 for each pixel of GRID that lies wholly inside SHEET (not its
// margin), where every path has imagery of its own; less elsewhere.
std::vector<uint8_t> SheetMask(const chartkit::Sheet& sheet,
                               chartkit::Hemisphere hemisphere,
                               const chartkit::kapmake::MercatorGrid& grid) {
  constexpr int kSide = 64;
  std::vector<uint8_t> full(kSide * kSide, 255);
  chartkit::Dataset source =
      chartkit::MemoryView(full.data(), kSide, kSide, 1, 1, "the sheet's mask");
  chartkit::SetGeoreference(
      source.get(), chartkit::SheetGeoTransform(sheet, kSide, kSide),
      chartkit::CrsWkt(chartkit::UtmEpsgCode(SheetZone(sheet, hemisphere))));
  std::vector<uint8_t> mask(static_cast<size_t>(grid.width) *
                            static_cast<size_t>(grid.height));
  chartkit::Dataset chart = chartkit::MemoryView(
      mask.data(), grid.width, grid.height, 1, 1, "the chart's mask");
  chartkit::SetGeoreference(chart.get(),
                            chartkit::kapmake::ChartGeoTransform(grid),
                            chartkit::CrsWkt(chartkit::kWorldMercator));
  if (!chartkit::WarpOntoGrid(source.get(), chart.get(), {})) {
    throw chartkit::Error(chartkit::GdalErrorMessage("cannot warp the mask"));
  }
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr,
                 "usage: resample_psnr SOURCE SHEET-IMAGE HEADER "
                 "'TILE-LIST LINE' [N|S]\n");
    return 2;
  }
  chartkit::GdalSession gdal;
  try {
    const auto hemisphere = argc == 6 && std::string(argv[5]) == "S"
                                ? chartkit::Hemisphere::kSouth
                                : chartkit::Hemisphere::kNorth;
    const unsigned threads = static_cast<unsigned>(gdal.threads());
    const chartkit::Sheet sheet = chartkit::ParseSheetLine(argv[4]);
    const chartkit::kapmake::MercatorGrid grid =
        chartkit::kapmake::FitMercatorGrid(
            chartkit::kapmake::ReadChartHeader(argv[3]), argv[3]);
    const std::vector<uint8_t> inside = SheetMask(sheet, hemisphere, grid);
    RgbImage reference;
    double one_step_warp =
        Timed([&] { reference = WarpSource(argv[1], grid, threads); });
    RgbImage two_step;
    double two_step_warp = Timed([&] {
      two_step = chartkit::kapmake::WarpSheetImage(argv[2], sheet, hemisphere,
                                                   grid, threads);
    });
    double two_step_psnr = 0;
    double two_step_palette = Timed([&] {
      two_step_psnr = PalettePsnr(two_step, reference, inside, threads);
    });
    double one_step_psnr = 0;
    double one_step_palette = Timed([&] {
      one_step_psnr = PalettePsnr(reference, reference, inside, threads);
    });
    std::printf("grid %d %d %.17g %.17g %.17g %.17g\n", grid.width, grid.height,
                grid.left, grid.top, grid.pixel_width, grid.pixel_height);
    std::printf(
        "two-step chart: PSNR %.2f dB; kapmake's warp %.2f s, palette %.2f s\n",
        two_step_psnr, two_step_warp, two_step_palette);
    std::printf(
        "one-step chart: PSNR %.2f dB; warp from the source %.2f s, palette "
        "%.2f s\n",
        one_step_psnr, one_step_warp, one_step_palette);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "resample_psnr: error: %s\n", error.what());
    return 1;
  }
  return 0;
}
