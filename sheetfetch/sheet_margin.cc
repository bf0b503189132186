#include "sheetfetch/sheet_margin.h"

#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"

namespace chartkit::sheetfetch {

namespace {

// As for the sheet itself: a pixel counts as covered when the source holds
// data for at least half of what the cubic kernel reads for it.
constexpr unsigned char kCovered = 128;

// Whether every value of ROW from FROM up to (not including) TO is
// covered.
bool AllCovered(const std::vector<unsigned char>& row, int from, int to) {
  for (int x = from; x < to; ++x) {
    if (row[static_cast<size_t>(x)] < kCovered) return false;
  }
  return true;
}

}  // namespace

bool MarginCovered(void* warped, const SheetTarget& target) {
  const int width = ImageWidth(target);
  const int right = target.margin + target.width;
  std::vector<unsigned char> row(static_cast<size_t>(width));
  // The coverage is the last band.
  GDALRasterBandH band = GDALGetRasterBand(warped, GDALGetRasterCount(warped));
  for (int y = 0; y < ImageHeight(target); ++y) {
    if (GDALRasterIO(band, GF_Read, 0, y, width, 1, row.data(), width, 1,
                     GDT_Byte, 0, 0) != CE_None) {
      throw Error("cannot read the warped sheet back: " +
                  GdalErrorMessage("unknown failure"));
    }
    // Only the ring around the sheet counts: a hole inside the sheet is
    // painted in the fill colour like any other and leaves the margin as
    // good as it is.  In the sheet's rows, that is the stretch left of the
    // sheet and the one right of it.
    const bool sheet_row =
        y >= target.margin && y < target.margin + target.height;
    if (sheet_row ? !AllCovered(row, 0, target.margin) ||
                        !AllCovered(row, right, width)
                  : !AllCovered(row, 0, width)) {
      return false;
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
  CPLErrorReset();
  Dataset part = TranslateDataset(
      warped, {"-of", "MEM", "-srcwin", left, left, IntegerText(target.width),
               IntegerText(target.height)});
  if (!part) {
    throw Error("cannot cut the sheet out of its margin: " +
                GdalErrorMessage("unknown failure"));
  }
  return part;
}

}  // namespace chartkit::sheetfetch
