// A fetched sheet image: NAME.jpg in WorkPath, at the chart type's pixel
// size, covering the sheet's UTM rectangle and a margin of whole pixels
// beyond it on every side (common/sheet_margin.h), and its sidecar
// NAME.jpg.aux.xml that records the georeferencing (the UTM coordinate
// system and the geotransform) and the source it was fetched from; and what
// its build record keeps of it.
#ifndef CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_
#define CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_

#include <array>
#include <string>

#include "common/build_record.h"
#include "common/geo_transform.h"
#include "common/image_sidecar.h"
#include "common/tile_list.h"

namespace chartkit::sheetfetch {

// JPEG quality of the sheet images.
inline constexpr int kJpegQuality = 90;

// One sheet image to fetch.
struct SheetTarget {
  Sheet sheet;
  std::string name;  // "psq4024864"
  std::string path;  // "WORK/psq4024864.jpg"
  int width = 0;     // pixels of the sheet, from the chart type
  int height = 0;
  int margin = 0;      // pixels beyond the sheet on every side
  int epsg = 0;        // the UTM zone in the plan's hemisphere
  std::string source;  // the source's name, recorded in the sidecar
  std::string line;    // the sheet's tile-list line
};

// The image's size in pixels: the sheet's and the margin on both sides.
inline int ImageWidth(const SheetTarget& target) {
  return target.width + 2 * target.margin;
}
inline int ImageHeight(const SheetTarget& target) {
  return target.height + 2 * target.margin;
}

// The geotransform of the image: the sheet's west and north bounds lie
// TARGET.margin pixels right of and below its top-left corner, the east
// and south bounds as far from its bottom-right one.
inline GeoTransform SheetGeoTransform(const SheetTarget& target) {
  return chartkit::SheetGeoTransform(target.sheet, target.width, target.height,
                                     target.margin);
}

// Writes the first three bands of WARPED (a dataset of TARGET's size and
// georeferencing) as the JPEG TARGET.path with its sidecar: both go to
// temporary files beside the targets, removed on a signal or a failure,
// and are committed as a pair once complete (image_commit.h).  Throws Error
// naming the path with GDAL's reason.
void WriteSheetImage(void* warped, const SheetTarget& target);

// The identity of the image and its sidecar (FileIdentityText of each,
// joined by '+'), which the image's build record keeps.
std::string ImageIdentity(const SheetTarget& target);

// What every image of a run is made from besides its own sheet.
struct ImageFacts {
  std::string plan;          // PlanIdentity of the run folder
  std::string hemisphere;    // "N" or "S"
  std::string source_files;  // SourceFilesText of the source
  std::string coverage;      // the fill colour and the coverage rule
  std::string version;       // of the toolkit
};

// The inputs of TARGET's image, as its build record keeps them: the plan,
// the sheet's tile-list line, the hemisphere, the pixel grid and UTM zone,
// the source's name and files, the fill and coverage rule, the program's
// version.
BuildInputs ImageInputs(const SheetTarget& target, const ImageFacts& facts);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_
