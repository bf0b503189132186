// Where a chart's pixels come from: the sheet image, or, for an image the
// image fetcher cut from a source of local files, that source itself, so
// that the chart is resampled once (source to chart) rather than twice
// (source to sheet image to chart) and keeps the finer detail.  The source
// is used only when the image's build record (in the image's folder) says
// the image, as it is on disk with its sidecar, was made from that source,
// and the source's files are still the ones recorded: otherwise the chart
// would mix a changed source with an image made before.
#ifndef CHARTKIT_KAPMAKE_IMAGE_SOURCE_H_
#define CHARTKIT_KAPMAKE_IMAGE_SOURCE_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/coverage_rule.h"
#include "common/gdal_dataset.h"
#include "common/tile_list.h"

namespace chartkit::kapmake {

// --pixels-from: the source when it can be used, else the image (auto);
// always the image; the source or an error saying why not.
enum class PixelsFrom { kAuto, kImage, kSource };

// "auto", "image" or "source"; nullopt for anything else.
std::optional<PixelsFrom> ParsePixelsFrom(std::string_view text);

// The source a sheet image was cut from, open, and the fill colour the
// image fetcher blended its uncovered part into.
struct ImageSource {
  std::string name;  // as GDAL opens it
  Dataset dataset;
  FillRgb fill;
};

// Why the source NAME, as GDAL opens it, is not read from local files
// only: "" when NAME is a plain path (IsPlainSourcePath) of a regular file
// that GDAL reads through a driver of local files (GeoTIFF, COG, VRT,
// MBTiles, GeoPackage, PNG, JPEG) and, when it is a VRT, every member its
// XML names (VrtMembers: inline XML, a "WMS:" string or a /vsicurl/ URL is
// none) is such a file too, in nested VRTs in turn; otherwise a reason
// naming the file or member that is not.  Opens no dataset.
std::string WhyNotLocalSource(const std::string& name);

// The source of the image IMAGE_PATH of SHEET, when the sidecar names one,
// the image's build record (ReadRecordFiles of the image's folder) holds a
// record of SHEET's image made from it whose product is the image and
// sidecar as they are now, the source is read from local files only (a
// GeoTIFF, a VRT of them, an MBTiles file: never a tile service, which
// would be asked for every tile again, nor a VRT of one; WhyNotLocalSource
// before the source is opened, the same rule for each file GDAL lists
// after), and GDAL lists the same files with the same identity
// (SourceFilesText) as when the image was made.  A relative source name is
// taken from FOLDER, as the fetcher took it from its run folder.
// Otherwise nullopt, with *WHY_NOT saying why.  Opens the source only
// after the record and sidecar agree; reads no pixels.
std::optional<ImageSource> FindImageSource(const std::string& image_path,
                                           const Sheet& sheet,
                                           const std::string& folder,
                                           std::string* why_not);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_IMAGE_SOURCE_H_
