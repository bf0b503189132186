// The image source as the programs that resample it see it: its dataset
// name from the name a user gives, a view of it as 8-bit red, green and
// blue (and alpha), and the identity of its files.  The image fetcher cuts
// sheet images from it; the chart maker resamples charts straight from it
// when its files are still those a sheet image was cut from.
#ifndef CHARTKIT_COMMON_SOURCE_VIEW_H_
#define CHARTKIT_COMMON_SOURCE_VIEW_H_

#include <string>

#include "common/gdal_dataset.h"

namespace chartkit {

// The dataset name for GDAL when NAME is given in a program working in
// FOLDER: a relative file path is taken from FOLDER, as WorkPath is, and
// so is a relative archive path after "/vsizip/" and the like
// ("/vsizip/data.zip/ortho.tif"); an absolute path, inline XML
// ("<GDAL_WMS>..."), a URL or a connection string with a driver prefix
// ("WMS:...", "WMTS:...", "/vsicurl/...") is left as it is
// (LocalPathStart tells them apart).
std::string ResolveSource(const std::string& folder, const std::string& name);

// A view (a VRT) of the open DATASET of the source NAME that shows it as
// red, green and blue, followed by its alpha band when it has one; a grey
// band is shown as all three, a colour table expanded.  It reads through
// DATASET, which must outlive it.  Throws Error naming NAME when the
// source has no bands or samples other than 8-bit ones.
Dataset ColourView(const std::string& name, void* dataset);

// Files up to this size are identified by their content too: a VRT, a
// tile service's XML file.
inline constexpr long long kDigestedSourceFileSize = 1 << 20;

// The files of the open DATASET as GDAL lists them (a VRT's members, a
// GeoTIFF's overviews and sidecars), one line each:
// "PATH IDENTITY" (FileIdentityText), followed by the content's digest for
// a file of at most kDigestedSourceFileSize bytes.  When GDAL lists none
// and NAME, the name the source was given by, is a regular local file (a
// tile service's WMS file, opened as its adjusted XML text), NAME's line.
// Where GDAL lists files, NAME changes nothing, so the text is the same
// with or without it.  No file is read otherwise.
std::string SourceFilesText(void* dataset, const std::string& name = {});

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SOURCE_VIEW_H_
