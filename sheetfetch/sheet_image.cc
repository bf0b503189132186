#include "sheetfetch/sheet_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/build_record.h"
#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "common/signal_cleanup.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_utils.h"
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

}  // namespace

std::array<double, 6> SheetGeoTransform(const SheetTarget& target) {
  const Sheet& s = target.sheet;
  const double pixel_width = (s.east_max - s.east_min) / target.width;
  const double pixel_height = (s.north_max - s.north_min) / target.height;
  return {
      s.east_min - target.margin * pixel_width,   pixel_width, 0,
      s.north_max + target.margin * pixel_height, 0,           -pixel_height};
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

std::string ImageIdentity(const SheetTarget& target) {
  return FileIdentityText(target.path) + "+" +
         FileIdentityText(SidecarPath(target.path));
}

BuildInputs ImageInputs(const SheetTarget& target, const ImageFacts& facts) {
  return {
      {std::string(kPlanInput), facts.plan},
      {"line", target.line},
      {"hemisphere", facts.hemisphere},
      {"grid", IntegerText(target.width) + "x" + IntegerText(target.height) +
                   (target.margin > 0 ? "+" + IntegerText(target.margin) : "") +
                   " EPSG:" + IntegerText(target.epsg)},
      {"source", target.source},
      {"source-files", ContentDigest(facts.source_files)},
      {"version", facts.version}};
}

}  // namespace chartkit::sheetfetch
