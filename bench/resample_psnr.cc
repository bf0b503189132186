// The charts of one sheet as kapmake makes them from the sheet image and
// straight from its source (--pixels-from=image and =source), each against
// a one-step full-colour warp of the source onto the chart's Mercator
// grid.  Prints the chart's grid, the PSNR of each chart over its pixels
// inside the sheet (the margins differ in what each path has of the
// source) and the processor time (user and system, all threads) of the
// reference warp.
//
// usage: resample_psnr SOURCE HEADER 'TILE-LIST LINE' FROM-IMAGE.kap
//                      FROM-SOURCE.kap [N|S]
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
#include "gdal.h"
#include "kapmake/chart_grid.h"
#include "kapmake/chart_header.h"
#include "kapmake/rgb_image.h"

namespace {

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

// The chart PATH in full colour, its palette looked up, as GDAL's BSB
// driver reads it.
RgbImage ReadChart(const std::string& path) {
  chartkit::Dataset chart = chartkit::OpenRaster(path);
  if (!chart) throw chartkit::Error(path + ": cannot open it");
  GDALRasterBandH band = GDALGetRasterBand(chart.get(), 1);
  GDALColorTableH table = GDALGetRasterColorTable(band);
  if (table == nullptr) throw chartkit::Error(path + ": no colour table");
  RgbImage image;
  image.width = GDALGetRasterXSize(chart.get());
  image.height = GDALGetRasterYSize(chart.get());
  std::vector<uint8_t> values(image.pixel_count());
  if (GDALRasterIO(band, GF_Read, 0, 0, image.width, image.height,
                   values.data(), image.width, image.height, GDT_Byte, 0,
                   0) != CE_None) {
    throw chartkit::Error(path + ": cannot read it");
  }
  image.pixels.resize(3 * image.pixel_count());
  for (size_t i = 0; i < values.size(); ++i) {
    const GDALColorEntry* entry = GDALGetColorEntry(table, values[i]);
    if (entry == nullptr)
      throw chartkit::Error(path + ": a value off the table");
    image.pixels[3 * i] = static_cast<uint8_t>(entry->c1);
    image.pixels[3 * i + 1] = static_cast<uint8_t>(entry->c2);
    image.pixels[3 * i + 2] = static_cast<uint8_t>(entry->c3);
  }
  return image;
}

// IMAGE against REFERENCE over the pixels where INSIDE is 255.
double Psnr(const RgbImage& image, const RgbImage& reference,
            const std::vector<uint8_t>& inside) {
  if (image.pixel_count() != reference.pixel_count()) {
    throw chartkit::Error("a chart of another size than its header's");
  }
  double sum = 0;
  double counted = 0;
  for (size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != 255) continue;
    counted += 1;
    for (size_t c = 0; c < 3; ++c) {
      double d = static_cast<double>(image.pixels[3 * i + c]) -
                 reference.pixels[3 * i + c];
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
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr,
                 "usage: resample_psnr SOURCE HEADER 'TILE-LIST LINE' "
                 "FROM-IMAGE.kap FROM-SOURCE.kap [N|S]\n");
    return 2;
  }
  chartkit::GdalSession gdal;
  try {
    const auto hemisphere = argc == 7 && std::string(argv[6]) == "S"
                                ? chartkit::Hemisphere::kSouth
                                : chartkit::Hemisphere::kNorth;
    const unsigned threads = static_cast<unsigned>(gdal.threads());
    const chartkit::Sheet sheet = chartkit::ParseSheetLine(argv[3]);
    const chartkit::kapmake::MercatorGrid grid =
        chartkit::kapmake::FitMercatorGrid(
            chartkit::kapmake::ReadChartHeader(argv[2]), argv[2]);
    const std::vector<uint8_t> inside = SheetMask(sheet, hemisphere, grid);
    RgbImage reference;
    double warp =
        Timed([&] { reference = WarpSource(argv[1], grid, threads); });
    const double from_image = Psnr(ReadChart(argv[4]), reference, inside);
    const double from_source = Psnr(ReadChart(argv[5]), reference, inside);
    std::printf("grid %d %d %.17g %.17g %.17g %.17g\n", grid.width, grid.height,
                grid.left, grid.top, grid.pixel_width, grid.pixel_height);
    std::printf(
        "PSNR against one full-colour warp of the source (%.2f s): "
        "chart from the image %.2f dB, from the source %.2f dB\n",
        warp, from_image, from_source);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "resample_psnr: error: %s\n", error.what());
    return 1;
  }
  return 0;
}
