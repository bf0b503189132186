// The tiles of a tile service that the warp of one sheet reads, so that
// they can be fetched one at a time.  GDAL 3.6's WMS reader fetches the
// tiles of a read together and, when one of them fails, drops every tile
// fetched with it; a warp then stops at its first failed tile.  Reading
// the tiles one by one keeps each tile that came.
#ifndef CHARTKIT_SHEETFETCH_SHEET_TILES_H_
#define CHARTKIT_SHEETFETCH_SHEET_TILES_H_

#include <optional>
#include <vector>

#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

struct TileBlock {
  int column = 0;
  int row = 0;
  bool operator==(const TileBlock&) const = default;
};

// The blocks of one band of the source's dataset (GDALRasterBandH) that a
// warp reads.
struct SheetTileSet {
  void* band = nullptr;
  std::vector<TileBlock> blocks;  // row by row
};

// The blocks of SOURCE's dataset, at overview LEVEL (-1: the full
// resolution), under the source pixels that TARGET's image covers, with
// the two pixels of cubic convolution's reach on every side; for an image
// at both ends of a world-wide source (seam_view.h), those at its eastern
// end and those at its western one.  The warper
// reads SOURCE's view, whose pixels and overviews are the dataset's;
// nullopt when they are not (then the blocks are unknown), when the
// sheet cannot be placed in the source, or when it would take more than
// kMostSheetTiles blocks.  SOURCE must outlive the result; both are used
// by the calling thread alone.
std::optional<SheetTileSet> SheetTiles(const SourceHandle& source,
                                       const SheetTarget& target, int level);

// The most blocks SheetTiles gives: far more than any sheet's image needs
// at the overview the warper picks.
inline constexpr size_t kMostSheetTiles = 4096;

// Reads the blocks WHICH of TILES.band, each on its own; returns those
// whose read failed.  GDAL keeps each block read in its caches.
std::vector<TileBlock> ReadTiles(const SheetTileSet& tiles,
                                 const std::vector<TileBlock>& which);

// Drops every block GDAL holds in memory of SOURCE's dataset and view, of
// every band and overview, so that the next read asks the source again
// (a tile service: its disk cache, or the server).  Not thread-safe: SOURCE
// is used by the calling thread alone.
void DropCachedBlocks(const SourceHandle& source);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SHEET_TILES_H_
