#include "sheetfetch/sheet_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "common/signal_cleanup.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_utils.h"
#include "ogr_srs_api.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

namespace {

// Two temporary files beside the image, registered for removal on a
// signal from before they exist until they are renamed or removed.
class TemporaryPair {
 public:
  explicit TemporaryPair(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder =
        slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base =
        slash == std::string::npos ? path : path.substr(slash + 1);
    image_ = folder + "." + base + "." + IntegerText(getpid()) + ".tmp";
    sidecar_ = SidecarPath(image_);
    SignalBlock block;
    image_slot_ = RegisterTemporary(image_);
    sidecar_slot_ = RegisterTemporary(sidecar_);
  }
  TemporaryPair(const TemporaryPair&) = delete;
  TemporaryPair& operator=(const TemporaryPair&) = delete;
  ~TemporaryPair() {
    SignalBlock block;
    unlink(image_.c_str());
    unlink(sidecar_.c_str());
    UnregisterTemporary(image_slot_);
    UnregisterTemporary(sidecar_slot_);
  }

  const std::string& image() const { return image_; }
  const std::string& sidecar() const { return sidecar_; }

 private:
  std::string image_;
  std::string sidecar_;
  int image_slot_ = -1;
  int sidecar_slot_ = -1;
};

void RenameOrThrow(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw Error(
        SystemErrorMessage(to, "cannot rename " + from + " to it", errno));
  }
}

// Whether the file at PATH ends with the JPEG end-of-image marker, which
// a file cut short lacks.
bool EndsWithJpegMarker(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char end[2] = {0, 0};
  off_t size = lseek(fd, 0, SEEK_END);
  bool read_ok = size >= 2 && pread(fd, end, 2, size - 2) == 2;
  close(fd);
  return read_ok && end[0] == 0xff && end[1] == 0xd9;
}

bool SameCoordinateSystem(const char* wkt, int epsg) {
  if (wkt == nullptr || *wkt == '\0') return false;
  OGRSpatialReferenceH found = OSRNewSpatialReference(wkt);
  OGRSpatialReferenceH expected = OSRNewSpatialReference(nullptr);
  bool same = found != nullptr &&
              OSRImportFromEPSG(expected, epsg) == OGRERR_NONE &&
              OSRIsSame(found, expected) != 0;
  if (found != nullptr) OSRDestroySpatialReference(found);
  OSRDestroySpatialReference(expected);
  return same;
}

}  // namespace

std::array<double, 6> SheetGeoTransform(const SheetTarget& target) {
  const Sheet& s = target.sheet;
  return {s.east_min, (s.east_max - s.east_min) / target.width,
          0,          s.north_max,
          0,          -(s.north_max - s.north_min) / target.height};
}

std::string SidecarPath(const std::string& path) {
  return path + kSidecarExtension;
}

void WriteSheetImage(void* warped, const SheetTarget& target) {
  GDALSetMetadataItem(warped, kSourceItem, target.source.c_str(), nullptr);
  TemporaryPair temp(target.path);
  std::string quality = "QUALITY=" + IntegerText(kJpegQuality);
  const char* args[] = {"-of",  "JPEG", "-b", "1",   "-b",
                        "2",    "-b",   "3",  "-co", quality.c_str(),
                        nullptr};
  GDALTranslateOptions* options =
      GDALTranslateOptionsNew(const_cast<char**>(args), nullptr);
  CPLErrorReset();
  Dataset written(
      GDALTranslate(temp.image().c_str(), warped, options, nullptr));
  GDALTranslateOptionsFree(options);
  bool complete = written != nullptr;
  written.reset();  // closes the file and writes the sidecar
  if (!complete || CPLGetLastErrorType() >= CE_Failure) {
    throw Error(target.path + ": cannot write the sheet image: " +
                GdalErrorMessage("unknown failure"));
  }
  struct stat status;
  if (stat(temp.sidecar().c_str(), &status) != 0) {
    throw Error(SidecarPath(target.path) +
                ": GDAL wrote no sidecar with the georeferencing");
  }
  SignalBlock block;
  RenameOrThrow(temp.sidecar(), SidecarPath(target.path));
  RenameOrThrow(temp.image(), target.path);
}

bool ImageUpToDate(const SheetTarget& target, std::time_t source_modified) {
  struct stat image;
  if (stat(target.path.c_str(), &image) != 0 || !S_ISREG(image.st_mode)) {
    return false;
  }
  if (source_modified != 0 && image.st_mtime < source_modified) return false;
  if (!EndsWithJpegMarker(target.path)) return false;
  const char* drivers[] = {"JPEG", nullptr};
  Dataset dataset(GDALOpenEx(target.path.c_str(),
                             GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                             nullptr, nullptr));
  if (!dataset) return false;
  GDALDatasetH d = dataset.get();
  if (GDALGetRasterXSize(d) != target.width ||
      GDALGetRasterYSize(d) != target.height || GDALGetRasterCount(d) != 3) {
    return false;
  }
  const char* source = GDALGetMetadataItem(d, kSourceItem, nullptr);
  if (source == nullptr || target.source != source) return false;
  if (!SameCoordinateSystem(GDALGetProjectionRef(d), target.epsg)) {
    return false;
  }
  double found[6];
  if (GDALGetGeoTransform(d, found) != CE_None) return false;
  std::array<double, 6> expected = SheetGeoTransform(target);
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::fabs(found[i] - expected[i]) >
        1e-9 * (1 + std::fabs(expected[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace chartkit::sheetfetch
