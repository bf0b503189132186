// A fetched sheet image: NAME.jpg in WorkPath, exactly the chart type's
// pixel size, covering exactly the sheet's UTM rectangle, and its sidecar
// NAME.jpg.aux.xml that records the georeferencing (the UTM coordinate
// system and the geotransform) and the source it was fetched from.  The
// writer and the reader that decides whether an image is up to date are
// both here.
#ifndef CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_
#define CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_

#include <array>
#include <ctime>
#include <string>

#include "common/tile_list.h"

namespace chartkit::sheetfetch {

// The sidecar's name beside the image, and the metadata item in it that
// names the source.
inline constexpr char kSidecarExtension[] = ".aux.xml";
inline constexpr char kSourceItem[] = "SHEETFETCH_SOURCE";
// JPEG quality of the sheet images.
inline constexpr int kJpegQuality = 90;

// One sheet image to fetch.
struct SheetTarget {
  Sheet sheet;
  std::string name;  // "psq4024864"
  std::string path;  // "WORK/psq4024864.jpg"
  int width = 0;     // pixels, from the chart type
  int height = 0;
  int epsg = 0;        // the UTM zone in the plan's hemisphere
  std::string source;  // the source's name, recorded in the sidecar
};

// The geotransform of the image: its top-left corner at the sheet's west
// and north bounds, its bottom-right at the east and south bounds.
std::array<double, 6> SheetGeoTransform(const SheetTarget& target);

// The sidecar's path for the image at PATH.
std::string SidecarPath(const std::string& path);

// Writes the first three bands of WARPED (a dataset of TARGET's size and
// georeferencing) as the JPEG TARGET.path with its sidecar: both go to
// temporary files beside the targets, removed on a signal or a failure,
// and are renamed once complete, the sidecar first.  Throws Error naming
// the path with GDAL's reason.
void WriteSheetImage(void* warped, const SheetTarget& target);

// Whether TARGET.path is a complete image (its JPEG end marker is there)
// of TARGET's size and georeferencing, fetched from TARGET.source, and not
// older than SOURCE_MODIFIED (0: not known).  Anything missing or
// different, or a file GDAL cannot read, means no.
bool ImageUpToDate(const SheetTarget& target, std::time_t source_modified);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SHEET_IMAGE_H_
