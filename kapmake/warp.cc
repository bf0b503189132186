#include "kapmake/warp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/gdal_warp.h"
#include "common/geo_transform.h"
#include "common/number_text.h"
#include "common/sheet_margin.h"
#include "common/spatial_ref.h"
#include "cpl_error.h"
#include "kapmake/image_checks.h"

namespace chartkit::kapmake {

namespace {

// Working memory of the warper, in megabytes: the sheet is warped in
// chunks that fit.
constexpr int kWarpMemoryMb = 64;

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(path + ": " + what);
}

// The corners of the WIDTH x HEIGHT image under TRANSFORM, clockwise from
// the north-west.
void Corners(const GeoTransform& transform, double width, double height,
             std::array<double, 4>* x, std::array<double, 4>* y) {
  const double px[4] = {0, width, width, 0};
  const double py[4] = {0, 0, height, height};
  for (size_t i = 0; i < 4; ++i) {
    auto corner = PixelCornerAt(transform, px[i], py[i]);
    (*x)[i] = corner[0];
    (*y)[i] = corner[1];
  }
}

// Throws Error naming IMAGE_PATH when no part of the WIDTH x HEIGHT image,
// placed by IMAGE_TRANSFORM in the system IMAGE_WKT, falls on the chart
// GRID (in CHART_WKT): the chart would be all fill colour.
void CheckChartMeetsImage(const std::string& image_path, int width, int height,
                          const GeoTransform& image_transform,
                          const std::string& image_wkt,
                          const MercatorGrid& grid,
                          const std::string& chart_wkt) {
  // The image's outline, sampled along its edges.
  constexpr int kSteps = 16;
  std::vector<double> x;
  std::vector<double> y;
  PixelOutline(width, height, kSteps, &x, &y);
  for (size_t i = 0; i < x.size(); ++i) {
    const std::array<double, 2> at = PixelCornerAt(image_transform, x[i], y[i]);
    x[i] = at[0];
    y[i] = at[1];
  }
  // Points that cannot be converted come back infinite and are left out.
  PointTransform(SpatialRef::FromText(image_wkt),
                 SpatialRef::FromText(chart_wkt))
      .Transform(&x, &y);
  double left = HUGE_VAL;
  double right = -HUGE_VAL;
  double top = HUGE_VAL;
  double bottom = -HUGE_VAL;
  for (size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    const double column = (x[i] - grid.left) / grid.pixel_width;
    const double row = (grid.top - y[i]) / grid.pixel_height;
    left = std::min(left, column);
    right = std::max(right, column);
    top = std::min(top, row);
    bottom = std::max(bottom, row);
  }
  if (left < grid.width && right > 0 && top < grid.height && bottom > 0) {
    return;
  }
  std::array<double, 4> ix, iy, cx, cy;
  Corners(image_transform, width, height, &ix, &iy);
  Corners(ChartGeoTransform(grid), grid.width, grid.height, &cx, &cy);
  Fail(image_path,
       "the chart's corners fall outside the image entirely: the image lies "
       "at " +
           LatLonExtent(image_wkt, ix, iy) + ", the chart at " +
           LatLonExtent(chart_wkt, cx, cy) +
           "; the usual cause is a wrong hemisphere (--hemisphere=S for a "
           "southern UTM zone) or zone");
}

}  // namespace

ImagePlacement PlaceSheetImage(const std::string& image_path,
                               const ImageFrame& frame, const Sheet& sheet,
                               Hemisphere hemisphere,
                               const MercatorGrid& grid) {
  const std::string sheet_wkt =
      CrsWkt(UtmEpsgCode(SheetZone(sheet, hemisphere)));
  // An image that carries its own georeferencing must hold the sheet, and
  // may reach past it (a fetched margin); then it is warped by its own.
  // One without is taken to cover the sheet exactly.
  ImageMargins have;
  ImagePlacement placement;
  placement.transform = SheetGeoTransform(sheet, frame.width, frame.height);
  placement.wkt = sheet_wkt;
  if (frame.georeferenced) {
    have = CheckImageGeoreference(image_path, frame.width, frame.height,
                                  frame.transform, frame.wkt, sheet, sheet_wkt);
    placement.transform = frame.transform;
    if (!frame.wkt.empty()) placement.wkt = frame.wkt;
  }
  const double sheet_columns = frame.width - have.left - have.right;
  const double sheet_rows = frame.height - have.top - have.bottom;
  CheckImageSize(image_path, static_cast<int>(std::lround(sheet_columns)),
                 static_cast<int>(std::lround(sheet_rows)), sheet,
                 ChartPixelsOf(sheet, grid));
  CheckChartMeetsImage(image_path, frame.width, frame.height,
                       placement.transform, placement.wkt, grid,
                       CrsWkt(kWorldMercator));
  // The chart shows the sheet's margin: where the image stops short of it,
  // its edge pixels are continued.
  const double margin = SheetMarginMetres(sheet) * sheet_columns /
                        (sheet.east_max - sheet.east_min);
  placement.missing =
      MissingMargin(have.left, have.top, have.right, have.bottom, margin);
  return placement;
}

RgbImage WarpSheetImage(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const MercatorGrid& grid,
                        unsigned threads) {
  CPLErrorReset();
  SheetRaster raster = ReadSheetRaster(image_path, kFillColour);
  const int bands = raster.bands;
  ImagePlacement placement =
      PlaceSheetImage(image_path, raster.frame, sheet, hemisphere, grid);
  GeoTransform source_transform = placement.transform;
  const std::string& source_wkt = placement.wkt;
  const EdgeExtension& missing = placement.missing;
  if (missing.left + missing.top + missing.right + missing.bottom > 0) {
    raster = ExtendEdges(raster, missing, &source_transform);
  }
  const std::string chart_wkt = CrsWkt(kWorldMercator);
  Dataset source =
      MemoryView(raster.pixels.data(), raster.frame.width, raster.frame.height,
                 bands, bands, "the sheet image");
  SetGeoreference(source.get(), source_transform, source_wkt);

  // The warper writes straight into the chart's pixels; a grey image
  // fills the red samples, copied to green and blue after.
  RgbImage image;
  image.width = grid.width;
  image.height = grid.height;
  image.pixels.resize(3 * image.pixel_count());
  Dataset chart = MemoryView(image.pixels.data(), grid.width, grid.height,
                             bands, 3, "a chart");
  SetGeoreference(chart.get(), ChartGeoTransform(grid), chart_wkt);

  WarpSettings settings;
  settings.memory_mb = kWarpMemoryMb;
  settings.threads = threads;
  // Built with append: g++ 12 warns falsely (-Wrestrict) about operator+
  // with a literal on the left at -O3.
  settings.init_dest = IntegerText(kFillColour.r);
  if (bands == 3) {
    settings.init_dest.append(",").append(IntegerText(kFillColour.g));
    settings.init_dest.append(",").append(IntegerText(kFillColour.b));
  }
  CPLErrorReset();
  if (!WarpOntoGrid(source.get(), chart.get(), settings)) {
    Fail(image_path, "cannot resample the sheet image: " +
                         GdalErrorMessage("unknown failure"));
  }
  chart.reset();
  if (bands == 1) {
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
      image.pixels[i + 1] = image.pixels[i];
      image.pixels[i + 2] = image.pixels[i];
    }
  }
  return image;
}

}  // namespace chartkit::kapmake
