// The tiles a warp of a sheet reads, fetched one at a time after a tile
// service failed: the overview level the warper names, and the blocks of
// that level under the sheet's image, held against GDAL's own warper.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_warp.h"
#include "common/source_view.h"
#include "common/spatial_ref.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "sheetfetch/seam_view.h"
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

// Writes the raster MEMORY (GDALDatasetH) to PATH as a tiled GeoTIFF of
// 64-pixel blocks with overviews of 2, 4 and 8, as a source with
// overviews to choose from.
void WriteTiledWithOverviews(void* memory, const std::string& path) {
  const char* options[] = {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64",
                           "COMPRESS=DEFLATE", nullptr};
  Dataset copy(GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(),
                              memory, FALSE, const_cast<char**>(options),
                              nullptr, nullptr));
  ASSERT_TRUE(copy);
  int factors[] = {2, 4, 8};
  ASSERT_EQ(GDALBuildOverviews(copy.get(), "AVERAGE", 3, factors, 0, nullptr,
                               nullptr, nullptr),
            CE_None);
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
  WriteTiledWithOverviews(memory.get(), path);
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

// A strip of a raster along the equator's direction, for the sheet across
// longitude 180 below: COLUMNS x ROWS pixels from LEFT, TOP, square of
// PIXEL, in compressed 64 x 64 blocks with internal overviews at 2, 4 and
// 8 (of which a VRT view of 512 rows shows the first two: GDAL 3.6 shows
// none of fewer than 128 rows).  A pixel's value follows its column counted
// from FIRST_COLUMN round a world of PERIOD columns, so that a strip that
// starts half a world on holds the same pixels, moved.
struct Strip {
  double left = 0;
  double top = 0;
  double pixel = 0;
  int columns = 0;
  int rows = 0;
  int first_column = 0;
  int period = 0;
};

void WriteStrip(const std::string& path, const Strip& strip) {
  Dataset memory = MemoryDataset(strip.columns, strip.rows, 3, "a test source");
  std::vector<unsigned char> row(static_cast<size_t>(strip.columns));
  for (int band = 1; band <= 3; ++band) {
    for (int line = 0; line < strip.rows; ++line) {
      for (int column = 0; column < strip.columns; ++column) {
        int world = (strip.first_column + column) % strip.period;
        row[static_cast<size_t>(column)] =
            static_cast<unsigned char>((world * band * 5 + line * 3) % 251);
      }
      ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(memory.get(), band), GF_Write, 0,
                             line, strip.columns, 1, row.data(), strip.columns,
                             1, GDT_Byte, 0, 0),
                CE_None);
    }
  }
  GDALSetGeoTransform(
      memory.get(), std::array<double, 6>{strip.left, strip.pixel, 0, strip.top,
                                          0, -strip.pixel}
                        .data());
  WriteTiledWithOverviews(memory.get(), path);
}

// The GeoTIFF PATH opened as a source in the coordinate system WKT.
SourceHandle OpenIn(const std::string& path, const std::string& wkt) {
  SourceHandle source;
  source.dataset = OpenRaster(path);
  EXPECT_TRUE(source.dataset) << path;
  GDALSetProjection(source.dataset.get(), wkt.c_str());
  source.view = ColourView(path, source.dataset.get());
  return source;
}

// The bands of a warped sheet.
std::vector<unsigned char> Pixels(void* warped) {
  const int width = GDALGetRasterXSize(warped);
  const int height = GDALGetRasterYSize(warped);
  const int bands = GDALGetRasterCount(warped);
  std::vector<unsigned char> pixels(
      static_cast<size_t>(width * height * bands));
  EXPECT_EQ(
      GDALDatasetRasterIO(warped, GF_Read, 0, 0, width, height, pixels.data(),
                          width, height, GDT_Byte, bands, nullptr, 0, 0, 0),
      CE_None);
  return pixels;
}

int MostApart(const std::vector<unsigned char>& a,
              const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// A "tb" sheet of zone 60 S across longitude 180 (near easting 834000 at
// the equator), of 30 x 20 pixels.
SheetTarget Across180Target() {
  SheetTarget target;
  target.name = "tbz";
  target.sheet = {"tbz.jpg", 60, 600000, 1050000, 9690000, 9990000};
  target.width = 30;
  target.height = 20;
  target.epsg = 32760;
  return target;
}

// A sheet of zone 60 south across longitude 180, 450 x 300 km in 30 x 20
// pixels of 15 km, from a strip of the world: read from the overview its
// own width picks (level 0, half the resolution), not from the coarsest
// that the world's width picks, and as from the same pixels in the
// source's system centred on 180, where the sheet is one window; its
// tiles are those at both ends of the source, and no others.  A sheet west
// of 180 is read from the source as it is, and so is the sheet from a
// strip a degree short of the world (no seam to join); from a world in a
// projection that is not cylindrical, the sheet fails, saying so.
TEST(SheetfetchTiles, ASheetAcross180ReadsTheZoomOfItsWidth) {
  SheetTarget target = Across180Target();
  SheetTarget west = target;
  west.sheet.east_min = 300000;
  west.sheet.east_max = 750000;

  enum class Seam { kJoined, kAsItIs, kFails };
  const double mercator = 2 * M_PI * 6378137 / 8192;
  const double mollweide = 2 * std::sqrt(2.0) * 6378137;
  const struct {
    const char* label;
    std::string wkt;      // the source's system
    std::string centred;  // the same, centred on 180
    Strip strip;          // the source
    Seam seam;
  } cases[] = {
      {"Web Mercator",
       CrsWkt(3857),
       SpatialRef::FromText("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 "
                            "+lon_0=180 +x_0=0 +y_0=0 +k=1 +units=m "
                            "+nadgrids=@null +no_defs")
           .Wkt(),
       {-4096 * mercator, 156 * mercator, mercator, 8192, 512, 0, 8192},
       Seam::kJoined},
      {"latitude and longitude",
       CrsWkt(4326),
       SpatialRef::FromText("+proj=longlat +datum=WGS84 +lon_0=180 +no_defs")
           .Wkt(),
       {-180, 11, 0.05, 7200, 512, 0, 7200},
       Seam::kJoined},
      {"a degree short of the world",
       CrsWkt(4326),
       "",
       {-180, 11, 0.05, 7180, 512, 0, 7200},
       Seam::kAsItIs},
      {"Mollweide",
       SpatialRef::FromText("+proj=moll +datum=WGS84 +no_defs").Wkt(),
       "",
       {-mollweide, 256 * mollweide / 4100, mollweide / 4100, 8200, 512, 0,
        8200},
       Seam::kFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempFolder folder;
    const std::string path = folder / "world.tif";
    WriteStrip(path, c.strip);
    SourceHandle source = OpenIn(path, c.wkt);
    EXPECT_FALSE(ViewAcrossSeam(source, west)) << "west of 180";
    if (c.seam == Seam::kAsItIs) {
      EXPECT_FALSE(ViewAcrossSeam(source, target));
      EXPECT_NO_THROW(WarpSheet(source, target));
      continue;
    }
    if (c.seam == Seam::kFails) {
      try {
        WarpSheet(source, target);
        ADD_FAILURE() << "the sheet is made";
      } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("across longitude 180"), std::string::npos)
            << message;
        EXPECT_NE(message.find("not cylindrical"), std::string::npos)
            << message;
      }
      continue;
    }
    // The same pixels, half a world on, in the system centred on 180.
    const std::string centred_path = folder / "centred.tif";
    Strip centred = c.strip;
    centred.first_column = c.strip.columns / 2;
    WriteStrip(centred_path, centred);
    std::vector<unsigned char> expected;
    {
      SourceHandle local = OpenIn(centred_path, c.centred);
      ASSERT_EQ(WarpedLevel(local, target, &expected), 0);
      expected = Pixels(WarpSheet(local, target).get());
    }

    {
      std::optional<SeamView> seam = ViewAcrossSeam(source, target);
      ASSERT_TRUE(seam);
      EXPECT_EQ(seam->level, 0);
    }
    std::vector<unsigned char> before = Pixels(WarpSheet(source, target).get());
    EXPECT_LE(MostApart(before, expected), 1);

    std::optional<SheetTileSet> tiles = SheetTiles(source, target, 0);
    ASSERT_TRUE(tiles);
    std::set<int> columns;
    for (const TileBlock& block : tiles->blocks) columns.insert(block.column);
    const int last_column = (c.strip.columns / 2 - 1) / 64;
    EXPECT_EQ(*columns.begin(), 0);
    EXPECT_EQ(*columns.rbegin(), last_column);
    EXPECT_LE(columns.size(), 8u) << "blocks of the world's width";
    source.view.reset();  // the view reads through the dataset
    source.dataset.reset();
    ASSERT_GT(SpoilBlocksBut(path, 0, tiles->blocks), 50);
    SourceHandle spoiled = OpenIn(path, c.wkt);
    EXPECT_EQ(Pixels(WarpSheet(spoiled, target).get()), before);
  }
}

// A world in latitude and longitude with a mask of the whole dataset (a
// GeoTIFF's internal mask) over its western hemisphere: a sheet across 180
// read through the seam keeps the mask, its part east of 180 uncovered.
TEST(SheetfetchTiles, AMaskAcross180StaysAMask) {
  SheetTarget target = Across180Target();
  test::TempFolder folder;
  const std::string path = folder / "world.tif";
  const Strip strip = {-180, 11, 0.05, 7200, 512, 0, 7200};
  WriteStrip(path, strip);
  {
    Dataset tiff(GDALOpen(path.c_str(), GA_Update));
    ASSERT_TRUE(tiff);
    ASSERT_EQ(GDALCreateDatasetMaskBand(tiff.get(), GMF_PER_DATASET), CE_None);
    GDALRasterBandH mask = GDALGetMaskBand(GDALGetRasterBand(tiff.get(), 1));
    std::vector<unsigned char> row(static_cast<size_t>(strip.columns), 255);
    std::fill(row.begin(), row.begin() + strip.columns / 2, 0);
    for (int line = 0; line < strip.rows; ++line) {
      ASSERT_EQ(GDALRasterIO(mask, GF_Write, 0, line, strip.columns, 1,
                             row.data(), strip.columns, 1, GDT_Byte, 0, 0),
                CE_None);
    }
    int factors[] = {2, 4, 8};
    ASSERT_EQ(GDALBuildOverviews(tiff.get(), "NEAREST", 3, factors, 0, nullptr,
                                 nullptr, nullptr),
              CE_None);
  }
  SourceHandle source = OpenIn(path, CrsWkt(4326));
  ASSERT_TRUE(ViewAcrossSeam(source, target));
  Dataset warped = WarpSheet(source, target);
  ASSERT_TRUE(warped);
  // The coverage band, the last, along the middle row.
  const int width = GDALGetRasterXSize(warped.get());
  std::vector<unsigned char> row(static_cast<size_t>(width));
  GDALRasterBandH coverage =
      GDALGetRasterBand(warped.get(), GDALGetRasterCount(warped.get()));
  ASSERT_EQ(
      GDALRasterIO(coverage, GF_Read, 0, GDALGetRasterYSize(warped.get()) / 2,
                   width, 1, row.data(), width, 1, GDT_Byte, 0, 0),
      CE_None);
  EXPECT_EQ(row.front(), 255) << "west of 180";
  EXPECT_EQ(row.back(), 0) << "east of 180, masked";
}

}  // namespace
}  // namespace chartkit::sheetfetch
