// A sheet's image resampled from the image source with GDAL's warper.
#ifndef CHARTKIT_SHEETFETCH_WARP_H_
#define CHARTKIT_SHEETFETCH_WARP_H_

#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// Working memory of one warp, in megabytes; one per job.  Small chunks
// keep the peak memory of several jobs low and cost no speed.
inline constexpr int kWarpMemoryMb = 16;

// Resamples SOURCE_VIEW (an open view from OpenSource, used by this thread
// alone) with cubic convolution onto TARGET's grid, in memory: red, green
// and blue, and a fourth band, the share of each pixel the source covers.
// The warper reads the source's overview nearest the sheet's resolution,
// so a tile service is asked for the zoom level that fits.  Throws Error
// with GDAL's reason (for a tile service, the HTTP status or the
// connection's failure) when the source cannot be read.
Dataset WarpSheet(void* source_view, const SheetTarget& target);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_WARP_H_
