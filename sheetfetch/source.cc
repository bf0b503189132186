/*
 * Opens an image source, works out where it lies, and lends open handles of it to threads.
 * OpenSource makes the dataset and then the colour view on top of it; DescribeSource reads the
 * position from the dataset and refuses a source in which sheets could not be placed. SourcePool
 * starts with one open handle and calls OpenSource again when none is free.
 */
#include "sheetfetch/source.h"

#include <string_view>

#include "common/error.h"
#include "common/gdal_session.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_utils.h"
#include "ogr_srs_api.h"

namespace chartkit::sheetfetch {

namespace {

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw Error("image source " + name + ": " + what);
}

}  // namespace

SourceHandle OpenSource(const std::string& name,
                        const TileServiceSettings& service) {
  // Keeps an older error on this thread from being given as the reason for a failure here.
  CPLErrorReset();
  SourceHandle handle;
  std::string dataset = ServiceDataset(name, service);
  handle.dataset = OpenRaster(dataset);
  if (!handle.dataset) {
    Fail(name,
         "cannot open it: " + GdalErrorMessage("not a raster GDAL reads"));
  }
  // The view reads through the dataset; as the later member of the handle it is destroyed first.
  handle.view = ColourView(name, handle.dataset.get());
  return handle;
}

SourceInfo DescribeSource(const std::string& name, const SourceHandle& handle) {
  GDALDatasetH dataset = handle.dataset.get();
  SourceInfo info;
  info.name = name;
  const char* wkt = GDALGetProjectionRef(dataset);
  if (wkt == nullptr || *wkt == '\0') {
    Fail(name,
         "it has no coordinate system, so the sheets cannot be found "
         "in it");
  }
  info.wkt = wkt;
  double transform[6];
  if (GDALGetGeoTransform(dataset, transform) != CE_None) {
    Fail(name, "it has no geotransform, so the sheets cannot be found in it");
  }
  // With both rotation terms zero, two opposite corners are enough to give the rectangle below.
  if (transform[2] != 0 || transform[4] != 0) {
    Fail(name,
         "it is rotated against its coordinate system; warp it north "
         "up first (gdalwarp -of VRT)");
  }
  double x0 = transform[0];
  double x1 = x0 + transform[1] * GDALGetRasterXSize(dataset);
  double y0 = transform[3];
  double y1 = y0 + transform[5] * GDALGetRasterYSize(dataset);
  // Pixel heights are negative in a north-up raster: 200 rows of -10 from y0 = 4000000 give y1 =
  // 3998000, which becomes min_y.
  info.min_x = std::min(x0, x1);
  info.max_x = std::max(x0, x1);
  info.min_y = std::min(y0, y1);
  info.max_y = std::max(y0, y1);
  info.files = SourceFilesText(dataset, name);
  GDALDriverH driver = GDALGetDatasetDriver(dataset);
  info.tile_service = driver != nullptr &&
                      std::string_view(GDALGetDriverShortName(driver)) == "WMS";
  return info;
}

SourcePool::SourcePool(std::string name, SourceHandle first,
                       TileServiceSettings service)
    : name_(std::move(name)), service_(service) {
  free_.push_back(std::move(first));
}

void SourcePool::Use(
    const std::function<void(const SourceHandle& handle)>& work) {
  SourceHandle handle;
  {
    // The lock covers the list alone, so a slow open or WORK does not hold up other threads.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      handle = std::move(free_.back());
      free_.pop_back();
    }
  }
  // No view means that the list was empty. A throw here comes before GiveBack exists, so no empty
  // handle enters the pool.
  if (!handle.view) handle = OpenSource(name_, service_);
  // Its destructor returns the handle when WORK throws, too; declared after the handle, it runs
  // while that still exists.
  struct GiveBack {
    SourcePool* pool;
    SourceHandle* handle;
    ~GiveBack() {
      std::lock_guard<std::mutex> lock(pool->mutex_);
      pool->free_.push_back(std::move(*handle));
    }
  } give_back{this, &handle};
  work(handle);
}

}  // namespace chartkit::sheetfetch
