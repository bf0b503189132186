// GDAL datasets held by their owners, and datasets of GDAL's in-memory
// driver for images the programs hold themselves.
#ifndef CHARTKIT_COMMON_GDAL_DATASET_H_
#define CHARTKIT_COMMON_GDAL_DATASET_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/geo_transform.h"

namespace chartkit {

// Closes a GDAL dataset (GDALDatasetH); closing a dataset written to a file
// finishes the file.
struct DatasetCloser {
  void operator()(void* dataset) const;
};
// One open dataset.  GDAL datasets are not thread-safe: a dataset is used
// by one thread at a time.
using Dataset = std::unique_ptr<void, DatasetCloser>;

// Opens the raster PATH for reading with GDAL_OF_VERBOSE_ERROR; null when
// GDAL cannot (GdalErrorMessage says why).  DRIVERS, when given, is a
// null-terminated list of the drivers to try.
Dataset OpenRaster(const std::string& path,
                   const char* const* drivers = nullptr);

// A new in-memory dataset of WIDTH x HEIGHT pixels and BANDS bands of
// bytes.  Throws Error saying WHAT cannot be held when GDAL cannot make
// it.
Dataset MemoryDataset(int width, int height, int bands,
                      const std::string& what);

// An in-memory dataset of BANDS bands whose pixels are the WIDTH x HEIGHT
// pixels at PIXELS, rows top to bottom, PIXEL_STRIDE bytes a pixel, band
// B at byte B of each pixel: GDAL reads and writes them in place, so
// PIXELS must outlive the dataset.  Throws Error saying WHAT cannot be
// held when GDAL cannot make it.
Dataset MemoryView(uint8_t* pixels, int width, int height, int bands,
                   int pixel_stride, const std::string& what);

// DATASET translated as gdal_translate's ARGS say ({"-of", "MEM",
// "-srcwin", ...}) into the file OUTPUT, or into no file ("") for the MEM
// and VRT formats; null when GDAL cannot (GdalErrorMessage says why).  A
// VRT or MEM result may read through DATASET, which must then outlive it.
Dataset TranslateDataset(void* dataset, const std::vector<std::string>& args,
                         const std::string& output = "");

// Sets DATASET's geotransform and coordinate system (WKT).
void SetGeoreference(void* dataset, const GeoTransform& transform,
                     const std::string& wkt);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_GDAL_DATASET_H_
