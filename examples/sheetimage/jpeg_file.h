// Writing a picture as a JPEG file through GDAL.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_JPEG_FILE_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_JPEG_FILE_H_

#include <string>

#include "examples/sheetimage/picture.h"

namespace chartkit::sheetimage {

// Writes PICTURE to PATH as a baseline JPEG of the given QUALITY (1 to
// 100), through a temporary file beside PATH that is renamed over it once
// complete.  Throws Error naming PATH when GDAL or the rename fails; no
// temporary file is left then.  GDAL must be set up (a GdalSession) while
// it runs.
void WriteJpeg(const Picture& picture, const std::string& path, int quality);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_JPEG_FILE_H_
