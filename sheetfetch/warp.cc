#include "sheetfetch/warp.h"

#include <array>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_utils.h"
#include "ogr_srs_api.h"

namespace chartkit::sheetfetch {

namespace {

constexpr int kBands = 4;  // red, green, blue, coverage

std::string UtmWkt(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  char* wkt = nullptr;
  std::string text;
  if (OSRImportFromEPSG(srs, epsg) == OGRERR_NONE &&
      OSRExportToWkt(srs, &wkt) == OGRERR_NONE) {
    text = wkt;
  }
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  if (text.empty()) {
    throw Error("PROJ does not know EPSG:" + IntegerText(epsg) + ": " +
                GdalErrorMessage("no reason given"));
  }
  return text;
}

// GDAL's message on one line: the WMS driver's spans several (the block,
// the URL, the HTTP status) and ends with a hint on hiding such errors,
// which is not what a fetch of a whole sheet wants.
std::string OneLine(std::string message) {
  size_t hint =
      message.find("Add the HTTP status code to <ZeroBlockHttpCodes>");
  if (hint != std::string::npos) message.erase(hint);
  std::string line;
  bool space = false;
  for (char c : message) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !line.empty()) line += ' ';
    space = false;
    line += c;
  }
  return line;
}

}  // namespace

Dataset WarpSheet(void* source_view, const SheetTarget& target) {
  CPLErrorReset();
  GDALDriverH memory = GDALGetDriverByName("MEM");
  Dataset warped(GDALCreate(memory, "", target.width, target.height, kBands,
                            GDT_Byte, nullptr));
  if (!warped) {
    throw Error("cannot hold an image of " + IntegerText(target.width) + "x" +
                IntegerText(target.height) + " pixels in memory");
  }
  std::array<double, 6> transform = SheetGeoTransform(target);
  GDALSetGeoTransform(warped.get(), transform.data());
  GDALSetProjection(warped.get(), UtmWkt(target.epsg).c_str());
  GDALSetRasterColorInterpretation(GDALGetRasterBand(warped.get(), kBands),
                                   GCI_AlphaBand);

  std::string memory_mb = IntegerText(kWarpMemoryMb);
  // The source's alpha band, when its view has one, is found by the
  // warper itself; the coverage goes to the last band.
  const char* args[] = {"-r",          "cubic", "-dstalpha",       "-wo",
                        "INIT_DEST=0", "-wm",   memory_mb.c_str(), nullptr};
  GDALWarpAppOptions* options =
      GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  GDALDatasetH sources[1] = {source_view};
  int usage_error = 0;
  GDALDatasetH result =
      GDALWarp(nullptr, warped.get(), 1, sources, options, &usage_error);
  GDALWarpAppOptionsFree(options);
  if (result == nullptr || CPLGetLastErrorType() >= CE_Failure) {
    throw Error("cannot read the image source: " +
                OneLine(GdalErrorMessage("unknown failure")));
  }
  return warped;
}

}  // namespace chartkit::sheetfetch
