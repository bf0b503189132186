#include "sheetfetch/sheet_tiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/gdal_dataset.h"
#include "common/gdal_warp.h"
#include "common/geo_transform.h"
#include "common/spatial_ref.h"
#include "gdal.h"
#include "sheetfetch/seam_view.h"

namespace chartkit::sheetfetch {

namespace {

// Points on each edge of the image carried into the source; the image's
// outline bounds the source pixels the warp reads, as the transformation
// between two map projections is smooth over a sheet.
constexpr int kEdgeSteps = 16;
// The source pixels cubic convolution reads beyond a point's own.
constexpr int kKernelReach = 2;

// The band of DATASET at LEVEL, or null when it has no such overview.
GDALRasterBandH LevelBand(GDALDatasetH dataset, int level) {
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  if (band == nullptr || level < 0) return band;
  if (level >= GDALGetOverviewCount(band)) return nullptr;
  return GDALGetOverview(band, level);
}

bool SameSize(GDALRasterBandH a, GDALRasterBandH b) {
  return GDALGetRasterBandXSize(a) == GDALGetRasterBandXSize(b) &&
         GDALGetRasterBandYSize(a) == GDALGetRasterBandYSize(b);
}

}  // namespace

std::optional<SheetTileSet> SheetTiles(const SourceHandle& source,
                                       const SheetTarget& target, int level) {
  GDALDatasetH view = source.view.get();
  GDALDatasetH dataset = source.dataset.get();
  GDALRasterBandH view_band = LevelBand(view, level);
  GDALRasterBandH band = LevelBand(dataset, level);
  if (view_band == nullptr || band == nullptr ||
      !SameSize(GDALGetRasterBand(view, 1), GDALGetRasterBand(dataset, 1)) ||
      !SameSize(view_band, band)) {
    return std::nullopt;
  }

  // The image's outline, in its own pixels, carried into the source's
  // pixels as the warper carries them.
  Dataset image = MemoryDataset(ImageWidth(target), ImageHeight(target), 0,
                                "a sheet's grid");
  SetGeoreference(image.get(), SheetGeoTransform(target), CrsWkt(target.epsg));
  std::vector<double> x;
  std::vector<double> y;
  PixelOutline(ImageWidth(target), ImageHeight(target), kEdgeSteps, &x, &y);
  if (!TargetToSourcePixels(view, image.get(), &x, &y)) return std::nullopt;
  // A sheet across the seam of a world-wide source reads the pixels at
  // both of its ends, as one window of the source seen across its seam
  // (seam_view.h): its columns past the eastern edge are the western
  // ones.
  const bool across_seam =
      AtBothEnds(x, GDALGetRasterXSize(dataset)) && SpansTheWorld(view);
  if (across_seam) JoinAtSeam(&x, GDALGetRasterXSize(dataset));

  // The source pixels under the outline, at LEVEL.
  double x_scale = static_cast<double>(GDALGetRasterBandXSize(band)) /
                   GDALGetRasterXSize(dataset);
  double y_scale = static_cast<double>(GDALGetRasterBandYSize(band)) /
                   GDALGetRasterYSize(dataset);
  double low_x = std::numeric_limits<double>::infinity();
  double high_x = -low_x;
  double low_y = low_x;
  double high_y = -low_x;
  for (size_t i = 0; i < x.size(); ++i) {
    // A point the warper cannot carry leaves the blocks unknown.
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return std::nullopt;
    low_x = std::min(low_x, x[i] * x_scale);
    high_x = std::max(high_x, x[i] * x_scale);
    low_y = std::min(low_y, y[i] * y_scale);
    high_y = std::max(high_y, y[i] * y_scale);
  }
  double width = GDALGetRasterBandXSize(band);
  double height = GDALGetRasterBandYSize(band);
  double first_x = std::max(0.0, std::floor(low_x) - kKernelReach);
  double last_x = std::min(across_seam ? 2 * width - 1 : width - 1,
                           std::ceil(high_x) + kKernelReach);
  double first_y = std::max(0.0, std::floor(low_y) - kKernelReach);
  double last_y = std::min(height - 1, std::ceil(high_y) + kKernelReach);
  if (!(first_x <= last_x && first_y <= last_y)) return std::nullopt;

  int block_width = 0;
  int block_height = 0;
  GDALGetBlockSize(band, &block_width, &block_height);
  if (block_width <= 0 || block_height <= 0) return std::nullopt;
  // The columns of blocks in each row: those of the window, or, across
  // the seam, those of its part west of it and of its part east of it.
  std::vector<int> block_columns;
  auto add_columns = [&](double first, double last) {
    if (first > last) return;
    for (int column = static_cast<int>(first) / block_width;
         column <= static_cast<int>(last) / block_width; ++column) {
      block_columns.push_back(column);
    }
  };
  add_columns(first_x, std::min(last_x, width - 1));
  add_columns(std::max(first_x, width) - width, last_x - width);
  int first_row = static_cast<int>(first_y) / block_height;
  int last_row = static_cast<int>(last_y) / block_height;
  size_t count =
      block_columns.size() * static_cast<size_t>(last_row - first_row + 1);
  if (count > kMostSheetTiles) return std::nullopt;
  SheetTileSet tiles;
  tiles.band = band;
  for (int row = first_row; row <= last_row; ++row) {
    for (int column : block_columns) tiles.blocks.push_back({column, row});
  }
  return tiles;
}

std::vector<TileBlock> ReadTiles(const SheetTileSet& tiles,
                                 const std::vector<TileBlock>& which) {
  auto band = static_cast<GDALRasterBandH>(tiles.band);
  int block_width = 0;
  int block_height = 0;
  GDALGetBlockSize(band, &block_width, &block_height);
  int width = GDALGetRasterBandXSize(band);
  int height = GDALGetRasterBandYSize(band);
  std::vector<unsigned char> buffer(static_cast<size_t>(block_width) *
                                    static_cast<size_t>(block_height));
  std::vector<TileBlock> failed;
  for (const TileBlock& block : which) {
    // A read of the block's window, which goes through GDAL's block cache
    // and leaves the block there for the warp.
    int x = block.column * block_width;
    int y = block.row * block_height;
    int columns = std::min(block_width, width - x);
    int rows = std::min(block_height, height - y);
    if (GDALRasterIO(band, GF_Read, x, y, columns, rows, buffer.data(), columns,
                     rows, GDT_Byte, 0, 0) != CE_None) {
      failed.push_back(block);
    }
  }
  return failed;
}

void DropCachedBlocks(const SourceHandle& source) {
  for (GDALDatasetH dataset : {source.dataset.get(), source.view.get()}) {
    if (dataset == nullptr) continue;
    for (int number = 1; number <= GDALGetRasterCount(dataset); ++number) {
      GDALRasterBandH band = GDALGetRasterBand(dataset, number);
      GDALFlushRasterCache(band);
      for (int level = 0; level < GDALGetOverviewCount(band); ++level) {
        GDALFlushRasterCache(GDALGetOverview(band, level));
      }
    }
  }
}

}  // namespace chartkit::sheetfetch
