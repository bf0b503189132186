#include "kapmake/image_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "common/build_record.h"
#include "common/error.h"
#include "common/image_sidecar.h"
#include "common/source_name.h"
#include "common/source_view.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal.h"
#include "kapmake/vrt_members.h"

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

// NAME for a reason: whitespace runs as one space, and at most 80
// characters, so that a member given as inline XML stays readable.
std::string Shortened(std::string_view name) {
  std::string text;
  for (char c : name) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space) {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text.size() <= 80 ? text : text.substr(0, 77) + "...";
}

std::string WhyNotLocal(const std::string& label, const std::string& path,
                        bool any_file, std::set<std::string>* vrts);

// Why a member of the VRT file PATH (VrtMembers) is not a local file, by
// WhyNotLocal: GDAL's list of a VRT's files cannot tell, as it leaves out
// the members that are no files (a tile service as inline XML or a "WMS:"
// string, a URL).  VRTS holds the VRTs checked so far, by their real
// paths, so that each is read once and one naming itself ends the walk.
std::string WhyNotLocalMembers(const std::string& path,
                               std::set<std::string>* vrts) {
  std::error_code failed;
  const std::string real = std::filesystem::canonical(path, failed).string();
  if (!vrts->insert(failed ? path : real).second) return "";
  std::optional<std::vector<std::string>> members = VrtMembers(path);
  if (!members) return "the VRT " + path + " cannot be read";
  for (const std::string& member : *members) {
    std::string why = WhyNotLocal(
        "the member " + Shortened(member) + " (in the VRT " + path + ")",
        member, false, vrts);
    if (!why.empty()) return why;
  }
  return "";
}

// Why GDAL would read the file PATH (LABEL in the reason) other than from
// a local disk: "" when PATH is a plain path (IsPlainSourcePath) of a
// regular file that GDAL reads through one of kLocalDrivers (or, when
// ANY_FILE, reads as no raster at all: a GeoTIFF's sidecar) and, when it
// is a VRT, so is each of its members (WhyNotLocalMembers, with VRTS).
std::string WhyNotLocal(const std::string& label, const std::string& path,
                        bool any_file, std::set<std::string>* vrts) {
  if (!IsPlainSourcePath(path) || FileIdentityText(path) == "none") {
    return label + " is no local file";
  }
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDriverH driver = GDALIdentifyDriver(path.c_str(), nullptr);
  CPLPopErrorHandler();
  if (driver == nullptr) {
    return any_file ? "" : label + " is read through no driver";
  }
  const std::string_view name = GDALGetDriverShortName(driver);
  if (!IsLocalDriver(driver)) {
    return label + " is read through " + std::string(name) +
           ", not from local files";
  }
  return name == "VRT" ? WhyNotLocalMembers(path, vrts) : "";
}

// Why the files GDAL lists for the open DATASET (a GeoTIFF's overviews and
// sidecars, the members of a VRT that are files) are not all local files
// (WhyNotLocal); "" when they are.
std::string WhyNotAllFilesLocal(void* dataset) {
  std::set<std::string> vrts;
  char** files = GDALGetFileList(dataset);
  std::string why = files == nullptr || *files == nullptr
                        ? "GDAL lists no files of the source"
                        : "";
  for (char** file = files; why.empty() && *file != nullptr; ++file) {
    why = WhyNotLocal(std::string("the source's file ") + *file, *file, true,
                      &vrts);
  }
  CSLDestroy(files);
  return why;
}

}  // namespace

std::string WhyNotLocalSource(const std::string& name) {
  std::set<std::string> vrts;
  return WhyNotLocal("the source " + name, name, false, &vrts);
}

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
  // A tile service is recognised before it is opened: its name, the
  // driver of the file it names, or a VRT's member.
  ImageSource source;
  source.name = ResolveSource(folder, named);
  source.fill = *fill;
  *why_not = WhyNotLocalSource(source.name);
  if (!why_not->empty()) return std::nullopt;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  source.dataset = OpenRaster(source.name);
  CPLPopErrorHandler();
  if (!source.dataset) {
    *why_not = "the source " + source.name + " cannot be opened";
    return std::nullopt;
  }
  *why_not = WhyNotAllFilesLocal(source.dataset.get());
  if (!why_not->empty()) return std::nullopt;
  if (ContentDigest(SourceFilesText(source.dataset.get())) !=
      InputOf(record, kImageSourceFilesInput)) {
    *why_not = "the source's files changed since the image was made";
    return std::nullopt;
  }
  return source;
}

}  // namespace chartkit::kapmake
