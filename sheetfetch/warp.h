// A sheet's image resampled from the image source with GDAL's warper.
#ifndef CHARTKIT_SHEETFETCH_WARP_H_
#define CHARTKIT_SHEETFETCH_WARP_H_

#include <chrono>

#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// Working memory of one warp, in megabytes; one per job.  Small chunks
// keep the peak memory of several jobs low and cost no speed.
inline constexpr int kWarpMemoryMb = 16;

// How often a tile is asked for before its transient failure (HTTP 5xx or
// 429, a connection reset, a transfer broken off) fails the sheet, and
// the wait before the second try; each further wait is twice the one
// before.
inline constexpr int kTileTries = 4;
inline constexpr std::chrono::milliseconds kFirstTileRetryDelay{500};

// The wait before another try of a tile that failed TRIES times.
std::chrono::milliseconds TileRetryDelay(int tries);

// Resamples SOURCE's view (an open handle from OpenSource, used by this
// thread alone) with cubic convolution onto TARGET's grid, in memory: red,
// green and blue, and a fourth band, the share of each pixel the source covers.
// The warper reads the source's overview nearest the sheet's resolution,
// so a tile service is asked for the zoom level that fits; a sheet across
// the seam of a world-wide source is read from the source seen across it
// (seam_view.h), which throws Error when it cannot be.  A tile
// service's transient failures are tried again, with a wait, up to
// kTileTries times per tile; after a failure, the sheet's tiles are
// fetched one at a time (sheet_tiles.h) before the next warp.  A JPEG that
// libjpeg finds cut short or corrupt fails the read, never grey rows in
// the image (a tile that comes so fails for good).  Throws Error
// with GDAL's reason when the source cannot be read; for a tile service, the
// tile's URL, the HTTP status and an excerpt of the answer, or the connection's
// failure.
Dataset WarpSheet(const SourceHandle& source, const SheetTarget& target);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_WARP_H_
