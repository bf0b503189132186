/*
 * Wraps GDAL's C calls so that each dataset made here is owned by a Dataset, which closes it even
 * when an exception passes. MemoryView starts from an empty MemoryDataset and adds bands that
 * point at the caller's pixels. The in-memory makers throw on failure, whereas OpenRaster and
 * TranslateDataset return null, which the caller must check.
 */
#include "common/gdal_dataset.h"

#include <cstdio>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "gdal.h"
#include "gdal_utils.h"

namespace chartkit {

void DatasetCloser::operator()(void* dataset) const { GDALClose(dataset); }

Dataset OpenRaster(const std::string& path, const char* const* drivers) {
  return Dataset(GDALOpenEx(
      path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
      drivers, nullptr, nullptr));
}

Dataset MemoryDataset(int width, int height, int bands,
                      const std::string& what) {
  Dataset dataset(GDALCreate(GDALGetDriverByName("MEM"), "", width, height,
                             bands, GDT_Byte, nullptr));
  if (!dataset) {
    throw Error("cannot hold " + what + " of " + IntegerText(width) + "x" +
                IntegerText(height) +
                " pixels in memory: " + GdalErrorMessage("unknown failure"));
  }
  return dataset;
}

Dataset MemoryView(uint8_t* pixels, int width, int height, int bands,
                   int pixel_stride, const std::string& what) {
  // Made with no bands, because bands created here would get memory of their own instead of
  // PIXELS.
  Dataset view = MemoryDataset(width, height, 0, what);
  // Widened before multiplying, so a long row cannot overflow int.
  const GSpacing line = static_cast<GSpacing>(pixel_stride) * width;
  const std::string pixel_offset = "PIXELOFFSET=" + IntegerText(pixel_stride);
  const std::string line_offset = "LINEOFFSET=" + IntegerText(line);
  for (int band = 0; band < bands; ++band) {
    char pointer[64];
    // Each band starts at its own byte of the first pixel: with a stride of 3, band index 1 of
    // column x lies at byte 3 * x + 1 of its row.
    std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p",
                  static_cast<void*>(pixels + band));
    const char* options[] = {pointer, pixel_offset.c_str(), line_offset.c_str(),
                             nullptr};
    if (GDALAddBand(view.get(), GDT_Byte, const_cast<char**>(options)) !=
        CE_None) {
      throw Error("cannot hold " + what +
                  " in memory: " + GdalErrorMessage("unknown failure"));
    }
  }
  return view;
}

void SetGeoreference(void* dataset, const GeoTransform& transform,
                     const std::string& wkt) {
  GeoTransform copy = transform;
  GDALSetGeoTransform(dataset, copy.data());
  GDALSetProjection(dataset, wkt.c_str());
}

Dataset TranslateDataset(void* dataset, const std::vector<std::string>& args,
                         const std::string& output) {
  // Holds pointers into the strings of ARGS, not copies, and ends with the null that GDAL's
  // argument lists need.
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
  // Null means the arguments were refused, and there are no options to free yet.
  if (options == nullptr) return nullptr;
  Dataset result(GDALTranslate(output.c_str(), dataset, options, nullptr));
  // Freed whether or not the translation succeeded, since the result is already held.
  GDALTranslateOptionsFree(options);
  return result;
}

}  // namespace chartkit
