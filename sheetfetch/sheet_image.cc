/*
 * Writes a warped dataset as a JPEG with its sidecar, and gives the texts by which a build record
 * knows that image. The write goes to temporary files, is checked once the file is closed, and is
 * then committed as a pair; a throw before that skips the commit. The record side works from the
 * same SheetTarget: one function identifies the files at its path, the other lists the inputs they
 * are made from.
 */
#include "sheetfetch/sheet_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/build_record.h"
#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"
#include "sheetfetch/image_commit.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

void WriteSheetImage(void* warped, const SheetTarget& target) {
  // Set before the translation, which copies the dataset's metadata to the image and so to its
  // sidecar.
  GDALSetMetadataItem(warped, kImageSourceItem, target.source.c_str(), nullptr);
  ImagePairCommit temp(target.path, kImageSidecarExtension);
  CPLErrorReset();
  Dataset written =
      TranslateDataset(warped,
                       {"-of", "JPEG", "-b", "1", "-b", "2", "-b", "3", "-co",
                        "QUALITY=" + IntegerText(kJpegQuality)},
                       temp.temporary_image());
  // Noted before reset(), which leaves WRITTEN null either way.
  bool complete = written != nullptr;
  written.reset();  // closes the file and writes the sidecar
  // Closing returns no result, so a failure there shows in GDAL's last error, which was cleared
  // before the translation.
  if (!complete || CPLGetLastErrorType() >= CE_Failure) {
    throw Error(target.path + ": cannot write the sheet image: " +
                GdalErrorMessage("unknown failure"));
  }
  struct stat status;
  if (stat(temp.temporary_sidecar().c_str(), &status) != 0) {
    throw Error(ImageSidecarPath(target.path) +
                ": GDAL wrote no sidecar with the georeferencing");
  }
  temp.Commit();
}

std::string ImageIdentity(const SheetTarget& target) {
  return ImagePairIdentity(target.path);
}

namespace {

// TARGET's pixel grid as the record keeps it, "300x200+8 EPSG:32617" (the
// margin only when there is one).  Appended piece by piece: GCC 12 warns
// wrongly (-Wrestrict) of "+" + a temporary string.
std::string GridText(const SheetTarget& target) {
  // The size is the sheet's own, without the margin: a margin of 0 gives "300x200 EPSG:32617".
  std::string text = IntegerText(target.width);
  text.append("x").append(IntegerText(target.height));
  if (target.margin > 0) text.append("+").append(IntegerText(target.margin));
  return text.append(" EPSG:").append(IntegerText(target.epsg));
}

}  // namespace

BuildInputs ImageInputs(const SheetTarget& target, const ImageFacts& facts) {
  // The source's files go in as a digest of their text, the facts beside them as they stand.
  return {{std::string(kPlanInput), facts.plan},
          {"line", target.line},
          {"hemisphere", facts.hemisphere},
          {"grid", GridText(target)},
          {kImageSourceInput, target.source},
          {kImageSourceFilesInput, ContentDigest(facts.source_files)},
          {kImageCoverageInput, facts.coverage},
          {"version", facts.version}};
}

}  // namespace chartkit::sheetfetch
