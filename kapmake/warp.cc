#include "kapmake/warp.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal.h"
#include "gdal_alg.h"
#include "gdal_utils.h"
#include "gdalwarper.h"
#include "kapmake/projection.h"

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

// The sheet image as 8-bit grey (one band) or red, green and blue (three).
// An image with a colour table is seen through a view that expands it to
// red, green and blue; the view reads through the file, which stays open
// as long as the view does.
struct SheetImage {
  Dataset file;
  Dataset expanded;
  int bands = 0;

  GDALDatasetH get() const { return expanded ? expanded.get() : file.get(); }
};

SheetImage OpenSheetImage(const std::string& path) {
  // A missing file, a folder or a FIFO is refused here, in the words used
  // for every other input, before GDAL (which would wait on a FIFO) sees
  // it.
  {
    InputFile probe;
    probe.OpenOrThrow(path);
  }
  SheetImage image;
  image.file.reset(GDALOpenEx(
      path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
      nullptr, nullptr, nullptr));
  if (!image.file) {
    Fail(path, "cannot read the sheet image: " +
                   GdalErrorMessage("not a raster GDAL reads"));
  }
  int count = GDALGetRasterCount(image.file.get());
  if (count < 1) Fail(path, "the sheet image has no bands");
  for (int band = 1; band <= count && band <= 3; ++band) {
    GDALRasterBandH handle = GDALGetRasterBand(image.file.get(), band);
    if (GDALGetRasterDataType(handle) != GDT_Byte) {
      Fail(path, std::string("band ") + IntegerText(band) + " holds " +
                     GDALGetDataTypeName(GDALGetRasterDataType(handle)) +
                     " samples; the sheet image needs 8-bit samples");
    }
  }
  image.bands = count >= 3 ? 3 : 1;
  GDALRasterBandH first = GDALGetRasterBand(image.file.get(), 1);
  if (GDALGetRasterColorTable(first) != nullptr) {
    const char* argv[] = {"-of", "VRT", "-expand", "rgb", nullptr};
    GDALTranslateOptions* options =
        GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
    image.expanded.reset(GDALTranslate("", image.file.get(), options, nullptr));
    GDALTranslateOptionsFree(options);
    if (!image.expanded) {
      Fail(path, "cannot expand the colour table: " +
                     GdalErrorMessage("unknown failure"));
    }
    image.bands = 3;
  }
  return image;
}

}  // namespace

RgbImage WarpSheetImage(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const MercatorGrid& grid,
                        size_t threads) {
  CPLErrorReset();
  SheetImage source = OpenSheetImage(image_path);
  int bands = source.bands;
  int source_width = GDALGetRasterXSize(source.get());
  int source_height = GDALGetRasterYSize(source.get());

  double source_transform[6] = {
      sheet.east_min,
      (sheet.east_max - sheet.east_min) / source_width,
      0,
      sheet.north_max,
      0,
      -(sheet.north_max - sheet.north_min) / source_height};
  double chart_transform[6] = {grid.left, grid.pixel_width,  0, grid.top,
                               0,         -grid.pixel_height};
  std::string source_wkt = CrsWkt(UtmEpsgCode(SheetZone(sheet, hemisphere)));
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

  Transformer exact(
      GDALCreateGenImgProjTransformer3(source_wkt.c_str(), source_transform,
                                       chart_wkt.c_str(), chart_transform));
  if (!exact) {
    throw Error("cannot convert from UTM zone " + IntegerText(sheet.zone) +
                " to the chart's Mercator grid: " +
                GdalErrorMessage("unknown failure"));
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
  // The chunks of the chart are resampled on the threads the run may use.
  std::string thread_count =
      IntegerText(static_cast<int64_t>(std::max<size_t>(threads, 1)));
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
