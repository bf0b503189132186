#include "examples/sheetimage/jpeg_file.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cerrno>
#include <cstdio>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/number_text.h"

namespace chartkit::sheetimage {

namespace {

[[noreturn]] void FailGdal(const std::string& path, const std::string& what) {
  std::string detail = GdalErrorMessage("");
  throw Error(path + ": " + what + (detail.empty() ? "" : ": " + detail));
}

}  // namespace

void WriteJpeg(const Picture& picture, const std::string& path, int quality) {
  CPLErrorReset();
  GDALDriverH jpeg = GDALGetDriverByName("JPEG");
  if (jpeg == nullptr) FailGdal(path, "GDAL has no JPEG driver");
  // The driver reads the bands straight from the interleaved rows.
  Dataset source =
      MemoryView(const_cast<uint8_t*>(picture.rgb.data()), picture.width,
                 picture.height, 3, 3, "the picture for " + path);

  std::string temp = path + ".tmp";
  char** options =
      CSLSetNameValue(nullptr, "QUALITY", IntegerText(quality).c_str());
  Dataset written(GDALCreateCopy(jpeg, temp.c_str(), source.get(), FALSE,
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
