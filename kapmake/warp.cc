#include "kapmake/warp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "common/sheet_margin.h"
#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal.h"
#include "gdal_alg.h"
#include "gdal_utils.h"
#include "gdalwarper.h"
#include "kapmake/edge_extend.h"
#include "kapmake/image_checks.h"
#include "kapmake/projection.h"
#include "kapmake/sheet_image.h"

namespace chartkit::kapmake {

namespace {

// The largest error, in chart pixels, of the piecewise-linear stand-in for
// the exact UTM-to-Mercator transform; what gdalwarp allows by default.
constexpr double kApproximationError = 0.125;
// Working memory of the warper, in bytes: the sheet is warped in chunks
// that fit.
constexpr double kWarpMemory = 64.0 * 1024 * 1024;
struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct TransformerDestroyer {
  void operator()(void* transformer) const {
    GDALDestroyTransformer(transformer);
  }
};
using Transformer = std::unique_ptr<void, TransformerDestroyer>;

struct WarpOptionsDestroyer {
  void operator()(GDALWarpOptions* options) const {
    GDALDestroyWarpOptions(options);
  }
};

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(path + ": " + what);
}

// RASTER as a dataset of GDAL's in-memory driver that reads its pixels in
// place; RASTER must outlive it.
Dataset MemoryView(const SheetRaster& raster) {
  Dataset view(GDALCreate(GDALGetDriverByName("MEM"), "", raster.width,
                          raster.height, 0, GDT_Byte, nullptr));
  if (!view) {
    throw Error("cannot hold the sheet image in memory: " +
                GdalErrorMessage("unknown failure"));
  }
  const GSpacing line = static_cast<GSpacing>(raster.bands) * raster.width;
  for (int band = 0; band < raster.bands; ++band) {
    char pointer[64];
    std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p",
                  static_cast<const void*>(raster.pixels.data() + band));
    std::string pixel_offset = "PIXELOFFSET=" + IntegerText(raster.bands);
    std::string line_offset = "LINEOFFSET=" + IntegerText(line);
    const char* options[] = {pointer, pixel_offset.c_str(), line_offset.c_str(),
                             nullptr};
    if (GDALAddBand(view.get(), GDT_Byte, const_cast<char**>(options)) !=
        CE_None) {
      throw Error("cannot hold the sheet image in memory: " +
                  GdalErrorMessage("unknown failure"));
    }
  }
  return view;
}

// Throws Error naming IMAGE_PATH when no part of the WIDTH x HEIGHT image
// falls on the chart GRID, through TRANSFORMER (image pixels to chart
// pixels): the chart would be all fill colour.
void CheckChartMeetsImage(const std::string& image_path, int width, int height,
                          void* transformer, const MercatorGrid& grid,
                          const std::array<double, 6>& image_transform,
                          const std::string& image_wkt,
                          const std::string& chart_wkt) {
  // The image's outline, sampled along its edges.
  constexpr int kSteps = 16;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> z;
  for (int i = 0; i <= kSteps; ++i) {
    double u = static_cast<double>(i) / kSteps;
    for (auto [px, py] : {std::pair{u * width, 0.0},
                          std::pair{u * width, static_cast<double>(height)},
                          std::pair{0.0, u * height},
                          std::pair{static_cast<double>(width), u * height}}) {
      x.push_back(px);
      y.push_back(py);
      z.push_back(0);
    }
  }
  std::vector<int> ok(x.size(), 0);
  GDALGenImgProjTransform(transformer, FALSE, static_cast<int>(x.size()),
                          x.data(), y.data(), z.data(), ok.data());
  double left = HUGE_VAL;
  double right = -HUGE_VAL;
  double top = HUGE_VAL;
  double bottom = -HUGE_VAL;
  for (size_t i = 0; i < x.size(); ++i) {
    if (!ok[i]) continue;
    left = std::min(left, x[i]);
    right = std::max(right, x[i]);
    top = std::min(top, y[i]);
    bottom = std::max(bottom, y[i]);
  }
  if (left < grid.width && right > 0 && top < grid.height && bottom > 0) {
    return;
  }
  auto corners = [](const std::array<double, 6>& t, double w, double h,
                    std::array<double, 4>* cx, std::array<double, 4>* cy) {
    const double px[4] = {0, w, w, 0};
    const double py[4] = {0, 0, h, h};
    for (size_t i = 0; i < 4; ++i) {
      (*cx)[i] = t[0] + px[i] * t[1] + py[i] * t[2];
      (*cy)[i] = t[3] + px[i] * t[4] + py[i] * t[5];
    }
  };
  std::array<double, 4> ix, iy, cx, cy;
  corners(image_transform, width, height, &ix, &iy);
  corners({grid.left, grid.pixel_width, 0, grid.top, 0, -grid.pixel_height},
          grid.width, grid.height, &cx, &cy);
  Fail(image_path,
       "the chart's corners fall outside the image entirely: the image lies "
       "at " +
           LatLonExtent(image_wkt, ix, iy) + ", the chart at " +
           LatLonExtent(chart_wkt, cx, cy) +
           "; the usual cause is a wrong hemisphere (--hemisphere=S for a "
           "southern UTM zone) or zone");
}

}  // namespace

RgbImage WarpSheetImage(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const MercatorGrid& grid,
                        unsigned threads) {
  CPLErrorReset();
  SheetRaster raster = ReadSheetRaster(image_path, kFillColour);
  const int bands = raster.bands;
  const std::string sheet_wkt =
      CrsWkt(UtmEpsgCode(SheetZone(sheet, hemisphere)));
  // An image that carries its own georeferencing must hold the sheet, and
  // may reach past it (a fetched margin); then it is warped by its own.
  // One without is taken to cover the sheet exactly.
  ImageMargins have;
  std::array<double, 6> source_transform =
      SheetTransform(sheet, raster.width, raster.height);
  std::string source_wkt = sheet_wkt;
  if (raster.georeferenced) {
    have =
        CheckImageGeoreference(image_path, raster.width, raster.height,
                               raster.transform, raster.wkt, sheet, sheet_wkt);
    source_transform = raster.transform;
    if (!raster.wkt.empty()) source_wkt = raster.wkt;
  }
  const double sheet_columns = raster.width - have.left - have.right;
  const double sheet_rows = raster.height - have.top - have.bottom;
  CheckImageSize(image_path, static_cast<int>(std::lround(sheet_columns)),
                 static_cast<int>(std::lround(sheet_rows)), sheet,
                 ChartPixelsOf(sheet, grid));
  // The chart shows the sheet's margin: where the image stops short of it,
  // its edge pixels are continued.
  const double margin = SheetMarginMetres(sheet) * sheet_columns /
                        (sheet.east_max - sheet.east_min);
  const EdgeExtension missing =
      MissingMargin(have.left, have.top, have.right, have.bottom, margin);
  const int image_width = raster.width;
  const int image_height = raster.height;
  const std::array<double, 6> image_transform = source_transform;
  if (missing.left + missing.top + missing.right + missing.bottom > 0) {
    raster = ExtendEdges(raster, missing, &source_transform);
  }
  Dataset source = MemoryView(raster);
  double chart_transform[6] = {grid.left, grid.pixel_width,  0, grid.top,
                               0,         -grid.pixel_height};
  std::string chart_wkt = CrsWkt(kWorldMercator);

  GDALDriverH memory = GDALGetDriverByName("MEM");
  Dataset chart(GDALCreate(memory, "", grid.width, grid.height, bands, GDT_Byte,
                           nullptr));
  if (!chart) {
    throw Error("cannot hold a chart of " + IntegerText(grid.width) + "x" +
                IntegerText(grid.height) + " pixels in memory");
  }
  GDALSetGeoTransform(chart.get(), chart_transform);
  GDALSetProjection(chart.get(), chart_wkt.c_str());

  Transformer exact(GDALCreateGenImgProjTransformer3(
      source_wkt.c_str(), source_transform.data(), chart_wkt.c_str(),
      chart_transform));
  if (!exact) {
    throw Error("cannot convert from UTM zone " + IntegerText(sheet.zone) +
                " to the chart's Mercator grid: " +
                GdalErrorMessage("unknown failure"));
  }
  {
    // The image as it is, without its continued edges.
    Transformer image(GDALCreateGenImgProjTransformer3(
        source_wkt.c_str(), image_transform.data(), chart_wkt.c_str(),
        chart_transform));
    if (image) {
      CheckChartMeetsImage(image_path, image_width, image_height, image.get(),
                           grid, image_transform, source_wkt, chart_wkt);
    }
  }
  Transformer approximate(GDALCreateApproxTransformer(
      GDALGenImgProjTransform, exact.get(), kApproximationError));

  std::unique_ptr<GDALWarpOptions, WarpOptionsDestroyer> options(
      GDALCreateWarpOptions());
  options->hSrcDS = source.get();
  options->hDstDS = chart.get();
  options->nBandCount = bands;
  options->panSrcBands =
      static_cast<int*>(CPLMalloc(sizeof(int) * static_cast<size_t>(bands)));
  options->panDstBands =
      static_cast<int*>(CPLMalloc(sizeof(int) * static_cast<size_t>(bands)));
  for (int band = 0; band < bands; ++band) {
    options->panSrcBands[band] = band + 1;
    options->panDstBands[band] = band + 1;
  }
  options->eResampleAlg = GRA_Cubic;
  options->dfWarpMemoryLimit = kWarpMemory;
  options->pfnTransformer = GDALApproxTransform;
  options->pTransformerArg = approximate.get();
  // Built with append: g++ 12 warns falsely (-Wrestrict) about operator+
  // with a literal on the left at -O3.
  std::string fill = IntegerText(kFillColour.r);
  if (bands == 3) {
    fill.append(",").append(IntegerText(kFillColour.g));
    fill.append(",").append(IntegerText(kFillColour.b));
  }
  options->papszWarpOptions =
      CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", fill.c_str());
  // The chunks of the chart are resampled on THREADS threads (the GDAL
  // session's count in a kapmake run), all processors when 0.
  std::string thread_count =
      threads > 0 ? IntegerText(static_cast<int64_t>(threads)) : "ALL_CPUS";
  options->papszWarpOptions = CSLSetNameValue(
      options->papszWarpOptions, "NUM_THREADS", thread_count.c_str());

  GDALWarpOperationH warp = GDALCreateWarpOperation(options.get());
  bool warped =
      warp != nullptr &&
      GDALChunkAndWarpImage(warp, 0, 0, grid.width, grid.height) == CE_None;
  if (warp != nullptr) GDALDestroyWarpOperation(warp);
  if (!warped) {
    Fail(image_path, "cannot resample the sheet image: " +
                         GdalErrorMessage("unknown failure"));
  }

  RgbImage image;
  image.width = grid.width;
  image.height = grid.height;
  image.pixels.resize(3 * image.pixel_count());
  int band_map[3] = {1, bands == 3 ? 2 : 1, bands == 3 ? 3 : 1};
  if (GDALDatasetRasterIO(chart.get(), GF_Read, 0, 0, grid.width, grid.height,
                          image.pixels.data(), grid.width, grid.height,
                          GDT_Byte, 3, band_map, 3, 3 * grid.width,
                          1) != CE_None) {
    Fail(image_path, "cannot read the resampled chart back: " +
                         GdalErrorMessage("unknown failure"));
  }
  return image;
}

}  // namespace chartkit::kapmake
