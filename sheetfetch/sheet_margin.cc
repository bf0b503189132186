#include "sheetfetch/sheet_margin.h"

#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_utils.h"

namespace chartkit::sheetfetch {

namespace {

// As for the sheet itself: a pixel counts as covered when the source holds
// data for at least half of what the cubic kernel reads for it.
constexpr unsigned char kCovered = 128;

}  // namespace

bool MarginCovered(void* warped, const SheetTarget& target) {
  const int width = ImageWidth(target);
  std::vector<unsigned char> row(static_cast<size_t>(width));
  // The coverage is the last band.
  GDALRasterBandH band = GDALGetRasterBand(warped, GDALGetRasterCount(warped));
  for (int y = 0; y < ImageHeight(target); ++y) {
    if (GDALRasterIO(band, GF_Read, 0, y, width, 1, row.data(), width, 1,
                     GDT_Byte, 0, 0) != CE_None) {
      throw Error("cannot read the warped sheet back: " +
                  GdalErrorMessage("unknown failure"));
    }
    for (unsigned char value : row) {
      if (value < kCovered) return false;
    }
  }
  return true;
}

SheetTarget WithoutMargin(const SheetTarget& target) {
  SheetTarget plain = target;
  plain.margin = 0;
  return plain;
}

Dataset SheetPart(void* warped, const SheetTarget& target) {
  std::string left = IntegerText(target.margin);
  std::string width = IntegerText(target.width);
  std::string height = IntegerText(target.height);
  const char* args[] = {"-of",          "MEM",        "-srcwin",
                        left.c_str(),   left.c_str(), width.c_str(),
                        height.c_str(), nullptr};
  GDALTranslateOptions* options =
      GDALTranslateOptionsNew(const_cast<char**>(args), nullptr);
  CPLErrorReset();
  Dataset part(GDALTranslate("", warped, options, nullptr));
  GDALTranslateOptionsFree(options);
  if (!part) {
    throw Error("cannot cut the sheet out of its margin: " +
                GdalErrorMessage("unknown failure"));
  }
  return part;
}

}  // namespace chartkit::sheetfetch
