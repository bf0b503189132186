#include "kapmake/image_source.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/build_record.h"
#include "common/error.h"
#include "common/image_sidecar.h"
#include "common/source_view.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal.h"

namespace chartkit::kapmake {

namespace {

// The drivers of raster files on a local disk that a source (or a VRT's
// member) may be read through; any other (a tile service's WMS or WMTS
// file among them) sends the chart to the image.
constexpr std::array<std::string_view, 7> kLocalDrivers = {
    "GTiff", "COG", "VRT", "MBTiles", "GPKG", "PNG", "JPEG"};

bool IsLocalDriver(GDALDriverH driver) {
  if (driver == nullptr) return false;
  std::string_view name = GDALGetDriverShortName(driver);
  return std::find(kLocalDrivers.begin(), kLocalDrivers.end(), name) !=
         kLocalDrivers.end();
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "."
         : slash == 0               ? "/"
                                    : path.substr(0, slash);
}

std::string_view InputOf(const BuildRecord& record, std::string_view key) {
  for (const auto& [k, v] : record.inputs) {
    if (k == key) return v;
  }
  return {};
}

// The source's name as the sidecar of the image DATASET gives it; empty
// when it names none.
std::string SidecarSource(const std::string& image_path) {
  Dataset image = OpenRaster(image_path);
  if (!image) return "";
  const char* name =
      GDALGetMetadataItem(image.get(), kImageSourceItem, nullptr);
  return name == nullptr ? "" : name;
}

// Whether every file GDAL lists for DATASET is a regular local file and,
// where GDAL reads it as a raster, one of kLocalDrivers'; sets *WHY_NOT.
bool AllFilesLocal(void* dataset, std::string* why_not) {
  char** files = GDALGetFileList(dataset);
  bool local = files != nullptr && *files != nullptr;
  if (!local) *why_not = "GDAL lists no files of the source";
  for (char** file = files; local && *file != nullptr; ++file) {
    if (FileIdentityText(*file) == "none") {
      *why_not =
          std::string("the source reads ") + *file + ", which is no local file";
      local = false;
      break;
    }
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDriverH driver = GDALIdentifyDriver(*file, nullptr);
    CPLPopErrorHandler();
    if (driver != nullptr && !IsLocalDriver(driver)) {
      *why_not = std::string("the source reads ") + *file + " through " +
                 GDALGetDriverShortName(driver) + ", not from local files";
      local = false;
    }
  }
  CSLDestroy(files);
  return local;
}

}  // namespace

std::optional<PixelsFrom> ParsePixelsFrom(std::string_view text) {
  if (text == "auto") return PixelsFrom::kAuto;
  if (text == "image") return PixelsFrom::kImage;
  if (text == "source") return PixelsFrom::kSource;
  return std::nullopt;
}

std::optional<ImageSource> FindImageSource(const std::string& image_path,
                                           const Sheet& sheet,
                                           const std::string& folder,
                                           std::string* why_not) {
  const std::string sidecar = ImageSidecarPath(image_path);
  if (FileIdentityText(sidecar) == "none") {
    *why_not = "the image has no sidecar " + sidecar;
    return std::nullopt;
  }
  const std::string named = SidecarSource(image_path);
  if (named.empty()) {
    *why_not = "the sidecar " + sidecar + " names no source";
    return std::nullopt;
  }
  BuildRecords records;
  try {
    records =
        ReadRecordFiles(FolderOf(image_path), std::string(kImageRecordStem));
  } catch (const Error& error) {
    *why_not = error.what();
    return std::nullopt;
  }
  auto found = records.find(SheetName(sheet));
  if (found == records.end() || found->second.failed) {
    *why_not = "the image's folder holds no record of its making";
    return std::nullopt;
  }
  const BuildRecord& record = found->second;
  if (!SameFileIdentity(record.product, ImagePairIdentity(image_path))) {
    *why_not = "the image or its sidecar is not the one the record names";
    return std::nullopt;
  }
  if (InputOf(record, kImageSourceInput) != named) {
    *why_not = "the record names another source than the sidecar";
    return std::nullopt;
  }
  std::optional<FillRgb> fill =
      FillOfCoverageRuleText(InputOf(record, kImageCoverageInput));
  if (!fill) {
    *why_not = "the record holds no fill colour";
    return std::nullopt;
  }
  // A tile service is recognised before it is opened: its name, or the
  // driver of the file it names.
  ImageSource source;
  source.name = ResolveSource(folder, named);
  source.fill = *fill;
  if (source.name.starts_with("/vsi") ||
      FileIdentityText(source.name) == "none") {
    *why_not = "the source " + source.name + " is no local file";
    return std::nullopt;
  }
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDriverH driver = GDALIdentifyDriver(source.name.c_str(), nullptr);
  CPLPopErrorHandler();
  if (!IsLocalDriver(driver)) {
    *why_not = "the source " + source.name + " is read through " +
               (driver == nullptr ? std::string("no driver")
                                  : GDALGetDriverShortName(driver)) +
               ", not from local files";
    return std::nullopt;
  }
  CPLPushErrorHandler(CPLQuietErrorHandler);
  source.dataset = OpenRaster(source.name);
  CPLPopErrorHandler();
  if (!source.dataset) {
    *why_not = "the source " + source.name + " cannot be opened";
    return std::nullopt;
  }
  if (!AllFilesLocal(source.dataset.get(), why_not)) return std::nullopt;
  if (ContentDigest(SourceFilesText(source.dataset.get())) !=
      InputOf(record, kImageSourceFilesInput)) {
    *why_not = "the source's files changed since the image was made";
    return std::nullopt;
  }
  return source;
}

}  // namespace chartkit::kapmake
