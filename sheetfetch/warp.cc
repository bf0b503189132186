#include "sheetfetch/warp.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/gdal_warp.h"
#include "common/number_text.h"
#include "common/spatial_ref.h"
#include "cpl_error.h"
#include "gdal.h"
#include "sheetfetch/seam_view.h"
#include "sheetfetch/sheet_tiles.h"
#include "sheetfetch/tile_requests.h"

namespace chartkit::sheetfetch {

namespace {

constexpr int kBands = 4;  // red, green, blue, coverage

// GDAL's message on one line: the WMS driver's spans several (the block,
// the URL, the HTTP status) and ends with a hint on hiding such errors,
// which is not what a fetch of a whole sheet wants.
std::string OneLine(std::string message) {
  size_t hint =
      message.find("Add the HTTP status code to <ZeroBlockHttpCodes>");
  if (hint != std::string::npos) message.erase(hint);
  std::string line;
  bool space = false;
  for (char c : message) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !line.empty()) line += ' ';
    space = false;
    line += c;
  }
  return line;
}

// One warp of the whole sheet into a new dataset; null when the source
// could not be read (LOG says why).
Dataset WarpOnce(void* source_view, const SheetTarget& target,
                 const std::string& utm_wkt, const TileRequestLog& log) {
  CPLErrorReset();
  Dataset warped = MemoryDataset(ImageWidth(target), ImageHeight(target),
                                 kBands, "an image");
  SetGeoreference(warped.get(), SheetGeoTransform(target), utm_wkt);
  GDALSetRasterColorInterpretation(GDALGetRasterBand(warped.get(), kBands),
                                   GCI_AlphaBand);
  WarpSettings settings;
  settings.memory_mb = kWarpMemoryMb;
  settings.coverage_band = true;
  if (!WarpOntoGrid(source_view, warped.get(), settings) ||
      !log.errors().empty()) {
    return nullptr;
  }
  return warped;
}

// Drops SOURCE's blocks in memory when LOG holds a tile that came (status
// 200) but could not be read, its transfer broken off or its image
// undecodable: GDAL 3.6's WMS reader then leaves the blocks it made for
// the tile's other bands in its block cache, unfilled, and a later read
// of the tile would take them as they are (a band of zeros) rather than
// ask for the tile again.  Such a tile never enters GDAL's disk cache.
void ForgetUnreadTiles(const SourceHandle& source, const TileRequestLog& log) {
  for (const TileFailure& failure : log.failures()) {
    if (failure.status == 200) {
      DropCachedBlocks(source);
      return;
    }
  }
}

// Counts the failed tiles of LOG in TRIES (how often each tile has
// failed), after ForgetUnreadTiles; returns the most tries of one of
// them, 0 when none failed.  Throws Error naming a tile that failed for
// good or kTileTries times.
int CountTries(const SourceHandle& source, const TileRequestLog& log,
               std::map<std::string, int>* tries) {
  ForgetUnreadTiles(source, log);
  int most = 0;
  for (const TileFailure& failure : log.failures()) {
    int count = ++(*tries)[failure.url];
    if (!IsTransient(failure) || count >= kTileTries) {
      throw Error("cannot read the image source: " + TileFailureText(failure));
    }
    most = std::max(most, count);
  }
  return most;
}

// Reads the source's pixel at the sheet's centre, when it has one.  A tile
// service fetches its tiles two at a time, each request with its own
// timeout, so a server that never answers would hold the whole warp for
// half the tiles' timeouts; this one tile ends it after one.  Throws Error
// when that tile fails for good.
void ProbeSource(const SourceHandle& source, const SheetTarget& target,
                 const std::string& utm_wkt, const TileRequestLog& log) {
  void* source_view = source.view.get();
  double transform[6];
  if (GDALGetGeoTransform(source_view, transform) != CE_None ||
      transform[1] == 0 || transform[5] == 0) {
    return;
  }
  double x = (target.sheet.east_min + target.sheet.east_max) / 2;
  double y = (target.sheet.north_min + target.sheet.north_max) / 2;
  try {
    PointTransform change(
        SpatialRef::FromText(utm_wkt),
        SpatialRef::FromText(GDALGetProjectionRef(source_view)));
    if (!change.Transform(&x, &y, 1)) return;
  } catch (const Error&) {
    return;  // the warp says why the source cannot be placed
  }
  double column = (x - transform[0]) / transform[1];
  double row = (y - transform[3]) / transform[5];
  if (!(column >= 0 && row >= 0 && column < GDALGetRasterXSize(source_view) &&
        row < GDALGetRasterYSize(source_view))) {
    return;
  }
  unsigned char value = 0;
  bool read = GDALRasterIO(GDALGetRasterBand(source_view, 1), GF_Read,
                           static_cast<int>(column), static_cast<int>(row), 1,
                           1, &value, 1, 1, GDT_Byte, 0, 0) == CE_None;
  ForgetUnreadTiles(source, log);
  if (read) return;
  for (const TileFailure& failure : log.failures()) {
    if (!IsTransient(failure)) {
      throw Error("cannot read the image source: " + TileFailureText(failure));
    }
  }
}

// Reads the tiles of TARGET's image at LEVEL one at a time, then again
// those that failed after each wait, until every one came or one failed
// for good.  Returns early, leaving the rest to the warp, when the tiles
// are unknown or a read failed for another reason.
void FetchSheetTiles(const SourceHandle& source, const SheetTarget& target,
                     int level, TileRequestLog* log,
                     std::map<std::string, int>* tries) {
  std::optional<SheetTileSet> tiles = SheetTiles(source, target, level);
  if (!tiles) return;
  std::vector<TileBlock> pending = tiles->blocks;
  while (!pending.empty()) {
    log->Clear();
    pending = ReadTiles(*tiles, pending);
    int most = CountTries(source, *log, tries);
    if (pending.empty() || most == 0) return;
    std::this_thread::sleep_for(TileRetryDelay(most));
  }
}

}  // namespace

std::chrono::milliseconds TileRetryDelay(int tries) {
  return kFirstTileRetryDelay * (1 << std::min(tries - 1, 10));
}

Dataset WarpSheet(const SourceHandle& source, const SheetTarget& target) {
  void* source_view = source.view.get();
  const std::string utm_wkt = CrsWkt(target.epsg);
  // libjpeg's warnings are errors while the sheet's pixels are read: GDAL
  // reports a JPEG cut short ("Premature end of JPEG file") or corrupt as
  // a warning and fills the rows it lacks grey, which the image would
  // keep as if fetched.  As an error, it fails the tile's read, and the
  // WMS reader names the tile ("ReadBlockFromFile (URL) failed.").
  ThreadConfigOption jpeg_warnings("GDAL_ERROR_ON_LIBJPEG_WARNING", "TRUE");
  TileRequestLog log;
  // How often each tile has failed; a tile that failed kTileTries times,
  // or failed for good, fails the sheet.
  std::map<std::string, int> tries;
  ProbeSource(source, target, utm_wkt, log);
  while (true) {
    log.Clear();
    // A sheet across the seam of a world-wide source is read from the
    // source seen across it, at the overview its own width picks, made
    // anew for each warp so that it holds no block of a failed one.
    std::optional<SeamView> seam = ViewAcrossSeam(source, target);
    Dataset warped =
        WarpOnce(seam ? seam->view.get() : source_view, target, utm_wkt, log);
    if (warped) return warped;
    int level = seam ? seam->level : log.overview_level();
    int most = CountTries(source, log, &tries);
    if (most == 0) {
      throw Error("cannot read the image source: " +
                  OneLine(log.errors().empty()
                              ? GdalErrorMessage("unknown failure")
                              : log.errors().front()));
    }
    std::this_thread::sleep_for(TileRetryDelay(most));
    // The warp stopped at its first failed tile, and GDAL dropped the
    // tiles fetched with it.  The sheet's tiles are fetched one at a time
    // instead, into GDAL's block cache (and its disk cache), so that the
    // next warp asks only for what is still missing.
    FetchSheetTiles(source, target, level, &log, &tries);
  }
}

}  // namespace chartkit::sheetfetch
