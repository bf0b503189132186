#include "examples/sheetimage/jpeg_file.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"

namespace chartkit::sheetimage {

namespace {

struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

[[noreturn]] void FailGdal(const std::string& path, const std::string& what) {
  std::string detail = GdalErrorMessage("");
  throw Error(path + ": " + what + (detail.empty() ? "" : ": " + detail));
}

}  // namespace

void WriteJpeg(const Picture& picture, const std::string& path, int quality) {
  CPLErrorReset();
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDriver* jpeg = GetGDALDriverManager()->GetDriverByName("JPEG");
  if (memory == nullptr || jpeg == nullptr) {
    FailGdal(path, "GDAL has no MEM or JPEG driver");
  }
  DatasetPtr source(
      memory->Create("", picture.width, picture.height, 3, GDT_Byte, nullptr));
  if (!source) FailGdal(path, "cannot hold the picture");
  // The bands read straight from the interleaved rows.
  auto* data = const_cast<uint8_t*>(picture.rgb.data());
  int band_map[3] = {1, 2, 3};
  if (source->RasterIO(GF_Write, 0, 0, picture.width, picture.height, data,
                       picture.width, picture.height, GDT_Byte, 3, band_map, 3,
                       static_cast<GSpacing>(picture.width) * 3, 1,
                       nullptr) != CE_None) {
    FailGdal(path, "cannot hold the picture");
  }

  std::string temp = path + ".tmp";
  char** options =
      CSLSetNameValue(nullptr, "QUALITY", IntegerText(quality).c_str());
  DatasetPtr written(jpeg->CreateCopy(temp.c_str(), source.get(), FALSE,
                                      options, nullptr, nullptr));
  CSLDestroy(options);
  bool complete = written && CPLGetLastErrorType() < CE_Failure;
  written.reset();  // closes and flushes the file
  if (!complete || CPLGetLastErrorType() >= CE_Failure) {
    std::remove(temp.c_str());
    FailGdal(path, "cannot write the JPEG");
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    int error_number = errno;
    std::remove(temp.c_str());
    throw Error(SystemErrorMessage(path, "cannot rename " + temp + " to it",
                                   error_number));
  }
}

}  // namespace chartkit::sheetimage
