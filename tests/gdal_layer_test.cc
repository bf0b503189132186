// The GDAL layer: systems from EPSG codes and WKT, the point transform
// against the preview's PROJ-only route, the sheet's geotransform, and the
// warp onto a given grid read back pixel by pixel.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_warp.h"
#include "common/geo_transform.h"
#include "common/spatial_ref.h"
#include "common/utm_projection.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(PointTransformTest, AgreesWithTheProjOnlyRouteToANanodegree) {
  // Both hemispheres, the zones' east and west edges at the equator and
  // near the poles, past the edges, and the first and last zones.
  const struct {
    int zone;
    Hemisphere hemisphere;
    double easting;
    double northing;
  } cases[] = {
      {17, Hemisphere::kNorth, 573000, 4664000},
      {17, Hemisphere::kNorth, 166021, 0},
      {17, Hemisphere::kNorth, 833979, 1},
      {1, Hemisphere::kNorth, 166021, 9329005},
      {60, Hemisphere::kNorth, 833979, 9329005},
      {32, Hemisphere::kNorth, 700000, 8000000},
      {31, Hemisphere::kNorth, 100000, 6000000},
      {33, Hemisphere::kSouth, 500000, 1116915},
      {56, Hemisphere::kSouth, 334000, 6250000},
      {1, Hemisphere::kSouth, 166021, 9999999},
      {60, Hemisphere::kSouth, 900000, 2000000},
      {10, Hemisphere::kSouth, 300000, 5000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.zone << (c.hemisphere == Hemisphere::kSouth ? "S " : "N ")
                 << c.easting << " " << c.northing);
    const UtmZone zone = MakeUtmZone(c.zone, c.hemisphere);
    double proj_x = c.easting;
    double proj_y = c.northing;
    UtmToLonLat proj_only(zone);
    ASSERT_EQ(proj_only.Transform(&proj_x, &proj_y, 1), 1U);
    double gdal_x = c.easting;
    double gdal_y = c.northing;
    PointTransform gdal(SpatialRef::FromEpsg(UtmEpsgCode(zone)),
                        SpatialRef::FromEpsg(kWgs84));
    ASSERT_TRUE(gdal.Transform(&gdal_x, &gdal_y, 1));
    EXPECT_NEAR(gdal_x, proj_x, 1e-9);
    EXPECT_NEAR(gdal_y, proj_y, 1e-9);
    // Longitude first on both routes, in the right hemisphere.
    EXPECT_EQ(gdal_y < 0, c.hemisphere == Hemisphere::kSouth && c.northing > 0);
    EXPECT_LE(std::fabs(gdal_x), 180);
  }
}

TEST(SpatialRefTest, UnknownCodeAndUnreadableTextNameWhatFailed) {
  try {
    SpatialRef::FromEpsg(999999);
    FAIL() << "EPSG:999999 was accepted";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("EPSG:999999"), std::string::npos)
        << error.what();
  }
  try {
    SpatialRef::FromText("PROJCS[broken");
    FAIL() << "a broken WKT was accepted";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("PROJCS[broken"),
              std::string::npos)
        << error.what();
  }
  // A WKT written by one system reads back as the same system.
  std::string wkt = CrsWkt(32617);
  PointTransform same(SpatialRef::FromText(wkt), SpatialRef::FromEpsg(32617));
  std::vector<double> x = {573000.25};
  std::vector<double> y = {4664000.75};
  ASSERT_TRUE(same.Transform(&x, &y));
  EXPECT_NEAR(x[0], 573000.25, 1e-6);
  EXPECT_NEAR(y[0], 4664000.75, 1e-6);
}

TEST(TransformPointsTest, FailsForAPointOutsideTheDomain) {
  std::vector<double> x = {0, 10};
  std::vector<double> y = {89.999999, 95};  // beyond the pole
  EXPECT_THROW(TransformPoints(kWgs84, kWorldMercator, &x, &y), Error);
}

TEST(PixelOutlineTest, ClockwiseFromTheTopLeftEachCornerOnce) {
  std::vector<double> x = {7};
  std::vector<double> y = {7};
  PixelOutline(4, 2, 2, &x, &y);
  EXPECT_EQ(x, (std::vector<double>{0, 2, 4, 4, 4, 2, 0, 0}));
  EXPECT_EQ(y, (std::vector<double>{0, 0, 0, 1, 2, 2, 2, 1}));
}

TEST(SheetGeoTransformTest, SheetBoundsLieOnPixelCornersInsideTheMargin) {
  Sheet sheet;
  sheet.zone = 17;
  sheet.east_min = 573000;
  sheet.east_max = 573750;
  sheet.north_min = 4664000;
  sheet.north_max = 4664500;
  const struct {
    int width;
    int height;
    int margin;
  } cases[] = {{3000, 2000, 0}, {3000, 2000, 40}, {750, 500, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.margin);
    GeoTransform t = SheetGeoTransform(sheet, c.width, c.height, c.margin);
    auto north_west = PixelCornerAt(t, c.margin, c.margin);
    auto south_east = PixelCornerAt(t, c.margin + c.width, c.margin + c.height);
    EXPECT_DOUBLE_EQ(north_west[0], sheet.east_min);
    EXPECT_DOUBLE_EQ(north_west[1], sheet.north_max);
    EXPECT_DOUBLE_EQ(south_east[0], sheet.east_max);
    EXPECT_DOUBLE_EQ(south_east[1], sheet.north_min);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(t[4], 0);
  }
}

// A 12 x 8 picture of distinct values in UTM zone 17, warped onto a grid
// of the same system shifted by whole pixels: cubic convolution at pixel
// centres returns the samples themselves, so every target pixel is the
// source pixel it lies on, or the fill beyond the source.
TEST(WarpOntoGridTest, WholePixelShiftCopiesSamplesAndFillsTheRest) {
  constexpr int kWidth = 12;
  constexpr int kHeight = 8;
  constexpr double kPixel = 2;
  // The first byte of pixel (X, Y) of an image of BANDS bytes a pixel.
  auto at = [](int x, int y, int bands) {
    return static_cast<size_t>((y * kWidth + x) * bands);
  };
  std::vector<uint8_t> source_pixels(at(0, kHeight, 3));
  for (size_t i = 0; i < source_pixels.size() / 3; ++i) {
    source_pixels[3 * i] = static_cast<uint8_t>(i);
    source_pixels[3 * i + 1] = static_cast<uint8_t>(100 + i);
    source_pixels[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  const std::string wkt = CrsWkt(32617);
  Dataset source =
      MemoryView(source_pixels.data(), kWidth, kHeight, 3, 3, "the source");
  SetGeoreference(source.get(), {500000, kPixel, 0, 4000000, 0, -kPixel}, wkt);

  // The target starts 3 pixels east and 2 south of the source's corner
  // and reaches past its east and south edges.
  constexpr int kShiftX = 3;
  constexpr int kShiftY = 2;
  for (bool coverage : {false, true}) {
    SCOPED_TRACE(coverage ? "with coverage band" : "colour only");
    const int bands = coverage ? 4 : 3;
    std::vector<uint8_t> target_pixels(at(0, kHeight, bands), 7);
    Dataset target = MemoryView(target_pixels.data(), kWidth, kHeight, bands,
                                bands, "the target");
    SetGeoreference(target.get(),
                    {500000 + kShiftX * kPixel, kPixel, 0,
                     4000000 - kShiftY * kPixel, 0, -kPixel},
                    wkt);
    WarpSettings settings;
    settings.init_dest = coverage ? "0" : "255,254,253";
    settings.coverage_band = coverage;
    settings.threads = 2;
    ASSERT_TRUE(WarpOntoGrid(source.get(), target.get(), settings));
    target.reset();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* got = &target_pixels[at(x, y, bands)];
        const int sx = x + kShiftX;
        const int sy = y + kShiftY;
        SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
        if (sx < kWidth && sy < kHeight) {
          const uint8_t* want = &source_pixels[at(sx, sy, 3)];
          EXPECT_EQ(got[0], want[0]);
          EXPECT_EQ(got[1], want[1]);
          EXPECT_EQ(got[2], want[2]);
          if (coverage) {
            EXPECT_EQ(got[3], 255);
          }
        } else if (coverage) {
          EXPECT_EQ(got[3], 0);
        } else {
          EXPECT_EQ(got[0], 255);
          EXPECT_EQ(got[1], 254);
          EXPECT_EQ(got[2], 253);
        }
      }
    }
  }
}

TEST(WarpOntoGridTest, SourceWithoutGeoreferencingFailsWithAReason) {
  std::vector<uint8_t> pixels(4 * 4 * 3, 0);
  Dataset source = MemoryView(pixels.data(), 4, 4, 3, 3, "the source");
  Dataset target = MemoryDataset(4, 4, 3, "the target");
  SetGeoreference(target.get(), {500000, 1, 0, 4000000, 0, -1}, CrsWkt(32617));
  CPLErrorReset();
  EXPECT_FALSE(WarpOntoGrid(source.get(), target.get(), WarpSettings{}));
  EXPECT_NE(std::string(CPLGetLastErrorMsg()), "");
}

// The warper's own carrying of target pixels into source pixels agrees
// with the point transform through both geotransforms; without
// georeferencing there is nothing to carry.
TEST(TargetToSourcePixelsTest, AgreesWithThePointTransform) {
  const GeoTransform source_transform = {500000, 2, 0, 4000000, 0, -2};
  Dataset source = MemoryDataset(100, 80, 3, "the source");
  SetGeoreference(source.get(), source_transform, CrsWkt(32617));
  // A World Mercator grid over the source's middle, 3 m a pixel.
  std::vector<double> corner_x = {500050};
  std::vector<double> corner_y = {3999950};
  TransformPoints(32617, kWorldMercator, &corner_x, &corner_y);
  const GeoTransform target_transform = {corner_x[0], 3, 0, corner_y[0], 0, -3};
  Dataset target = MemoryDataset(40, 30, 3, "the target");
  SetGeoreference(target.get(), target_transform, CrsWkt(kWorldMercator));

  const std::vector<double> columns = {0, 0.5, 17.25, 39.5, -10, 60};
  const std::vector<double> rows = {0, 0.5, 11.75, 29.5, -4, 45};
  std::vector<double> x = columns;
  std::vector<double> y = rows;
  ASSERT_TRUE(TargetToSourcePixels(source.get(), target.get(), &x, &y));
  std::vector<double> want_x;
  std::vector<double> want_y;
  for (size_t i = 0; i < columns.size(); ++i) {
    want_x.push_back(target_transform[0] + columns[i] * target_transform[1]);
    want_y.push_back(target_transform[3] + rows[i] * target_transform[5]);
  }
  TransformPoints(kWorldMercator, 32617, &want_x, &want_y);
  for (size_t i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(::testing::Message()
                 << "target pixel " << columns[i] << "," << rows[i]);
    EXPECT_NEAR(x[i], (want_x[i] - source_transform[0]) / source_transform[1],
                1e-6);
    EXPECT_NEAR(y[i], (want_y[i] - source_transform[3]) / source_transform[5],
                1e-6);
  }

  std::vector<uint8_t> pixels(4 * 4 * 3, 0);
  Dataset plain = MemoryView(pixels.data(), 4, 4, 3, 3, "the plain image");
  x = {1};
  y = {1};
  CPLErrorReset();
  EXPECT_FALSE(TargetToSourcePixels(plain.get(), target.get(), &x, &y));
}

}  // namespace
}  // namespace chartkit
