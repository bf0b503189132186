// The image source: any raster GDAL opens (a GeoTIFF or VRT mosaic, a GDAL
// WMS XML file for an XYZ, TMS or WMS tile service, an MBTiles file, a
// connection string), seen as 8-bit red, green and blue with, where the
// source has one, its alpha band.
#ifndef CHARTKIT_SHEETFETCH_SOURCE_H_
#define CHARTKIT_SHEETFETCH_SOURCE_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/gdal_dataset.h"
#include "common/source_view.h"
#include "sheetfetch/tile_service.h"

namespace chartkit::sheetfetch {

// The dataset name, the colour view and the files' identity are
// common/source_view.h's.
using chartkit::ResolveSource;
using chartkit::SourceFilesText;

// One open handle of the source: the dataset and the view of it that the
// warper reads.  The view reads through the dataset, so both live
// together.  A handle is used by one thread at a time: GDAL datasets are
// not thread-safe.
struct SourceHandle {
  Dataset dataset;
  Dataset view;  // red, green, blue (and alpha when the source has one)
};

// Opens NAME (as ResolveSource gives it; a tile service's WMS file as
// ServiceDataset adjusts it for SERVICE).  Throws Error naming NAME with
// GDAL's reason when it cannot be opened, or when it is no raster of 8-bit
// samples with a coordinate system and a geotransform.
SourceHandle OpenSource(const std::string& name,
                        const TileServiceSettings& service = {});

// Where the source lies: its coordinate system and the rectangle its
// pixels cover in it.
struct SourceInfo {
  std::string name;
  std::string wkt;
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  // The source's files (SourceFilesText), empty for a connection string.
  std::string files;
  // Read through GDAL's tile service driver (XYZ, TMS, WMS): an empty tile
  // there may as well come from a wrong address as from the sea.
  bool tile_service = false;
};

SourceInfo DescribeSource(const std::string& name, const SourceHandle& handle);

// Handles of one source shared among worker threads: each Use gets a
// handle no other thread is using, opening a new one when all are taken,
// so there are at most as many as threads that use them at once.  Safe to
// call from several threads; the pool must outlive every call.
class SourcePool {
 public:
  // FIRST, already open, is the first handle lent; the others are opened
  // as OpenSource(NAME, SERVICE).
  SourcePool(std::string name, SourceHandle first,
             TileServiceSettings service = {});
  SourcePool(const SourcePool&) = delete;
  SourcePool& operator=(const SourcePool&) = delete;

  // Calls WORK with a handle.  Throws what OpenSource or WORK throws; the
  // handle goes back to the pool either way.
  void Use(const std::function<void(const SourceHandle& handle)>& work);

 private:
  const std::string name_;
  const TileServiceSettings service_;
  std::mutex mutex_;
  std::vector<SourceHandle> free_;
};

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SOURCE_H_
