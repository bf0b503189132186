// The tiles a warp of a sheet reads, fetched one at a time after a tile
// service failed: the overview level the warper names, and the blocks of
// that level under the sheet's image, held against GDAL's own warper.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/gdal_dataset.h"
#include "common/gdal_warp.h"
#include "common/spatial_ref.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "sheetfetch/sheet_tiles.h"
#include "sheetfetch/source.h"
#include "sheetfetch/tile_requests.h"
#include "sheetfetch/warp.h"
#include "tests/test_support.h"

namespace chartkit::sheetfetch {
namespace {

TEST(SheetfetchTileRequests, OverviewChoiceParsed) {
  const struct {
    const char* message;
    std::optional<int> level;
  } cases[] = {
      {"WARP: Selecting overview level 3 for /data/a.tif", 3},
      {"WARP: Selecting overview level 0 for <GDAL_WMS>", 0},
      {"WARP: Selecting overview level 12", 12},
      {"WARP: Selecting overview level -1 for a.tif", std::nullopt},
      {"WARP: Selecting overview level for a.tif", std::nullopt},
      {"GDAL: Selecting overview level 2 for a.tif", std::nullopt},
      {"HTTP: Request [0] http://h/a : status = 503", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseOverviewChoice(c.message), c.level) << c.message;
  }
}

// The sheet of these tests, 150 x 100 pixels of 5 m with a margin.
SheetTarget TestSheet() {
  SheetTarget target;
  target.name = "usk";
  target.sheet = {"usk.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.width = 150;
  target.height = 100;
  target.margin = 4;
  target.epsg = 32617;
  return target;
}

// Writes PATH, a GeoTIFF in Web Mercator of 2.5 m pixels, 4 km square
// round the test sheet, in compressed 64 x 64 blocks with internal
// overviews at 2, 4 and 8: a warp onto the sheet reads the first.
void WriteTiledSource(const std::string& path) {
  std::vector<double> x = {573375};
  std::vector<double> y = {4664250};
  TransformPoints(32617, 3857, &x, &y);
  constexpr int kSize = 1600;
  constexpr double kPixel = 2.5;
  Dataset memory = MemoryDataset(kSize, kSize, 3, "a test source");
  SetGeoreference(memory.get(),
                  {x[0] - kSize * kPixel / 2, kPixel, 0,
                   y[0] + kSize * kPixel / 2, 0, -kPixel},
                  CrsWkt(3857));
  std::vector<unsigned char> row(kSize);
  for (int band = 1; band <= 3; ++band) {
    for (int line = 0; line < kSize; ++line) {
      for (int column = 0; column < kSize; ++column) {
        row[static_cast<size_t>(column)] =
            static_cast<unsigned char>((column * band + line * 3) % 251);
      }
      ASSERT_EQ(
          GDALRasterIO(GDALGetRasterBand(memory.get(), band), GF_Write, 0, line,
                       kSize, 1, row.data(), kSize, 1, GDT_Byte, 0, 0),
          CE_None);
    }
  }
  const char* options[] = {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64",
                           "COMPRESS=DEFLATE", nullptr};
  Dataset copy(GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(),
                              memory.get(), FALSE, const_cast<char**>(options),
                              nullptr, nullptr));
  ASSERT_TRUE(copy);
  int factors[] = {2, 4, 8};
  ASSERT_EQ(GDALBuildOverviews(copy.get(), "AVERAGE", 3, factors, 0, nullptr,
                               nullptr, nullptr),
            CE_None);
}

// The overview level a warp of TARGET from SOURCE reads, as the warper
// names it, and the warped image's pixels.
int WarpedLevel(const SourceHandle& source, const SheetTarget& target,
                std::vector<unsigned char>* pixels) {
  TileRequestLog log;
  Dataset warped =
      MemoryDataset(ImageWidth(target), ImageHeight(target), 3, "a test image");
  SetGeoreference(warped.get(), SheetGeoTransform(target), CrsWkt(target.epsg));
  EXPECT_TRUE(WarpOntoGrid(source.view.get(), warped.get(), {}));
  pixels->resize(static_cast<size_t>(ImageWidth(target)) *
                 static_cast<size_t>(ImageHeight(target)) * 3);
  EXPECT_EQ(GDALDatasetRasterIO(warped.get(), GF_Read, 0, 0, ImageWidth(target),
                                ImageHeight(target), pixels->data(),
                                ImageWidth(target), ImageHeight(target),
                                GDT_Byte, 3, nullptr, 0, 0, 0),
            CE_None);
  return log.overview_level();
}

// Overwrites, in the GeoTIFF PATH, every block of overview LEVEL that is
// not in KEEP, so that reading it fails.  Returns how many it spoiled.
int SpoilBlocksBut(const std::string& path, int level,
                   const std::vector<TileBlock>& keep) {
  std::set<std::pair<int, int>> kept;
  for (const TileBlock& block : keep) kept.insert({block.column, block.row});
  std::vector<std::pair<long long, long long>> spans;
  {
    Dataset dataset = OpenRaster(path);
    GDALRasterBandH band =
        GDALGetOverview(GDALGetRasterBand(dataset.get(), 1), level);
    int block_width = 0;
    int block_height = 0;
    GDALGetBlockSize(band, &block_width, &block_height);
    int columns =
        (GDALGetRasterBandXSize(band) + block_width - 1) / block_width;
    int rows = (GDALGetRasterBandYSize(band) + block_height - 1) / block_height;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        if (kept.count({column, row}) != 0) continue;
        std::string cell = std::to_string(column) + "_" + std::to_string(row);
        const char* offset =
            GDALGetMetadataItem(band, ("BLOCK_OFFSET_" + cell).c_str(), "TIFF");
        const char* size =
            GDALGetMetadataItem(band, ("BLOCK_SIZE_" + cell).c_str(), "TIFF");
        if (offset != nullptr && size != nullptr) {
          spans.emplace_back(std::stoll(offset), std::stoll(size));
        }
      }
    }
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  for (auto [offset, size] : spans) {
    file.seekp(offset);
    file << std::string(static_cast<size_t>(size), '\xff');
  }
  return static_cast<int>(spans.size());
}

// The blocks SheetTiles names are every block the warp reads: with all the
// others of that level spoiled, the sheet warps as before.
TEST(SheetfetchTiles, AWarpReadsNoBlockButTheSheetTiles) {
  test::TempFolder folder;
  const std::string path = folder / "source.tif";
  WriteTiledSource(path);
  SheetTarget target = TestSheet();

  std::vector<unsigned char> before;
  std::optional<SheetTileSet> tiles;
  int level = -1;
  {
    SourceHandle source = OpenSource(path);
    level = WarpedLevel(source, target, &before);
    ASSERT_EQ(level, 0) << "the warper reads another overview than planned";
    tiles = SheetTiles(source, target, level);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(ReadTiles(*tiles, tiles->blocks), std::vector<TileBlock>());
  }
  // 800 x 800 pixels of 5 m at this level: 169 blocks, of which the
  // sheet's image (790 x 540 m, some 215 x 150 pixels in Web Mercator at
  // this latitude) needs 4 x 3 to 5 x 4.
  EXPECT_GE(tiles->blocks.size(), 12u);
  EXPECT_LE(tiles->blocks.size(), 20u);
  ASSERT_GT(SpoilBlocksBut(path, level, tiles->blocks), 100);

  SourceHandle spoiled = OpenSource(path);
  // A spoiled block does not read, so the warp below would fail on one.
  std::optional<SheetTileSet> all = SheetTiles(spoiled, target, level);
  ASSERT_TRUE(all);
  GDALRasterBandH band = static_cast<GDALRasterBandH>(all->band);
  unsigned char value = 0;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  EXPECT_NE(
      GDALRasterIO(band, GF_Read, 0, 0, 1, 1, &value, 1, 1, GDT_Byte, 0, 0),
      CE_None);
  CPLPopErrorHandler();
  std::vector<unsigned char> after;
  EXPECT_EQ(WarpedLevel(spoiled, target, &after), level);
  EXPECT_TRUE(after == before) << "the warp gives other pixels";
  EXPECT_NO_THROW(WarpSheet(spoiled, target));
}

// A view whose pixels are not the dataset's gives no tiles.
TEST(SheetfetchTiles, UnknownWhereTheViewIsNotTheDataset) {
  test::TempFolder folder;
  const std::string path = folder / "source.tif";
  WriteTiledSource(path);
  SourceHandle source = OpenSource(path);
  EXPECT_FALSE(SheetTiles(source, TestSheet(), 5)) << "no overview 5";
  source.view = TranslateDataset(source.dataset.get(),
                                 {"-of", "VRT", "-outsize", "50%", "50%"});
  ASSERT_TRUE(source.view);
  EXPECT_FALSE(SheetTiles(source, TestSheet(), 0));
}

}  // namespace
}  // namespace chartkit::sheetfetch
