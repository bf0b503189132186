#include "sheetfetch/seam_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "common/error.h"
#include "common/gdal_warp.h"
#include "common/number_text.h"
#include "common/spatial_ref.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "gdal_vrt.h"
#include "ogr_srs_api.h"

namespace chartkit::sheetfetch {

namespace {

// Points a side of the grid over the image that the warper carries into
// the source to measure the window it reads, edges included.
constexpr int kRatioGridSteps = 10;

// How far, in source pixels, a world-wide source's far edge may miss its
// near one, and the image carried into the seam view may lie from where
// the source's own view puts it: a tile service's data window rounded to
// the centimetre misses by millimetres; a map projection that is not
// cylindrical, turned half round, by far more.
constexpr double kSeamTolerance = 0.5;

[[noreturn]] void CannotJoin(const std::string& why) {
  throw Error(
      "the sheet lies across longitude 180, at both ends of the world-wide "
      "image source, which cannot be read across 180 here (" +
      why +
      "), and read as it is would give the sheet from its coarsest "
      "overview; make a GeoTIFF or VRT of the area in a coordinate system "
      "centred near 180 (gdalwarp -t_srs) and fetch from that");
}

// The grid of kRatioGridSteps x kRatioGridSteps points over an image of
// WIDTH x HEIGHT pixels, edges included, and last its centre.
void RatioGrid(int width, int height, std::vector<double>* x,
               std::vector<double>* y) {
  x->clear();
  y->clear();
  for (int i = 0; i < kRatioGridSteps; ++i) {
    for (int j = 0; j < kRatioGridSteps; ++j) {
      x->push_back(width * static_cast<double>(i) / (kRatioGridSteps - 1));
      y->push_back(height * static_cast<double>(j) / (kRatioGridSteps - 1));
    }
  }
  x->push_back(width / 2.0);
  y->push_back(height / 2.0);
}

// The band of the view at LEVEL (-1: the band itself).
GDALRasterBandH LevelBand(GDALRasterBandH band, int level) {
  return level < 0 ? band : GDALGetOverview(band, level);
}

// The VRT of the view's pixels at LEVEL with its halves swapped, in the
// system WKT, placed where the view's first column would lie at LEFT: its
// eastern half from LEFT plus half its width on, its western half beyond
// that, from LEFT plus its width.  Halves, not two whole copies side by
// side: a tile service's deepest zoom may be near GDAL's largest raster
// width.
Dataset SwappedHalves(GDALDatasetH view, int level, double left,
                      const std::string& wkt) {
  double transform[6];
  GDALGetGeoTransform(view, transform);
  GDALRasterBandH first = LevelBand(GDALGetRasterBand(view, 1), level);
  const int width = GDALGetRasterBandXSize(first);
  const int height = GDALGetRasterBandYSize(first);
  const int half = width / 2;
  Dataset swapped(VRTCreate(width, height));
  if (!swapped) CannotJoin("GDAL cannot make a view of it there");
  // A band of SWAPPED that reads PIXELS with its halves swapped.
  auto add_swapped = [&](GDALRasterBandH pixels) {
    GDALAddBand(swapped.get(), GDT_Byte, nullptr);
    auto joined = static_cast<VRTSourcedRasterBandH>(
        GDALGetRasterBand(swapped.get(), GDALGetRasterCount(swapped.get())));
    VRTAddSimpleSource(joined, pixels, half, 0, width - half, height, 0, 0,
                       width - half, height, nullptr, VRT_NODATA_UNSET);
    VRTAddSimpleSource(joined, pixels, 0, 0, half, height, width - half, 0,
                       half, height, nullptr, VRT_NODATA_UNSET);
    return joined;
  };
  for (int number = 1; number <= GDALGetRasterCount(view); ++number) {
    GDALRasterBandH band = GDALGetRasterBand(view, number);
    VRTSourcedRasterBandH joined = add_swapped(LevelBand(band, level));
    GDALSetRasterColorInterpretation(joined,
                                     GDALGetRasterColorInterpretation(band));
    int has_nodata = 0;
    double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
    if (has_nodata) GDALSetRasterNoDataValue(joined, nodata);
  }
  // A mask of the whole dataset (a GeoTIFF's internal mask), which a VRT
  // made band by band would lose, comes along as an alpha band: the
  // warper then leaves the masked pixels uncovered, as it does reading
  // the view itself.
  GDALRasterBandH band = GDALGetRasterBand(view, 1);
  if (GDALGetMaskFlags(band) == GMF_PER_DATASET) {
    GDALSetRasterColorInterpretation(
        add_swapped(GDALGetMaskBand(LevelBand(band, level))), GCI_AlphaBand);
  }
  const double x_scale = static_cast<double>(GDALGetRasterXSize(view)) / width;
  const double y_scale = static_cast<double>(GDALGetRasterYSize(view)) / height;
  SetGeoreference(swapped.get(),
                  {left + half * transform[1] * x_scale, transform[1] * x_scale,
                   0, transform[3], 0, transform[5] * y_scale},
                  wkt);
  return swapped;
}

}  // namespace

bool SpansTheWorld(void* view) {
  double transform[6];
  if (GDALGetGeoTransform(view, transform) != CE_None) return false;
  const int columns = GDALGetRasterXSize(view);
  const double middle =
      transform[3] + transform[5] * GDALGetRasterYSize(view) / 2;
  // The middles of the first and last columns.
  double x[2] = {transform[0] + transform[1] / 2,
                 transform[0] + transform[1] * (columns - 0.5)};
  double y[2] = {middle, middle};
  try {
    PointTransform to_lonlat(SpatialRef::FromText(GDALGetProjectionRef(view)),
                             SpatialRef::FromEpsg(kWgs84));
    if (!to_lonlat.Transform(x, y, 2)) return false;
  } catch (const Error&) {
    return false;
  }
  // Eastward from the last column to the first, once round the world.
  const double step = std::fmod(x[0] - x[1] + 720, 360);
  const double column = 360.0 / columns;
  return std::fabs(step - column) <= kSeamTolerance * column;
}

bool AtBothEnds(const std::vector<double>& x, double width) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (double column : x) {
    if (std::isnan(column)) continue;
    low = std::min(low, column);
    high = std::max(high, column);
  }
  return high - low > width / 2;
}

void JoinAtSeam(std::vector<double>* x, double width) {
  for (double& column : *x) {
    if (column < width / 2) column += width;
  }
}

int WarperOverview(void* band, double ratio) {
  auto handle = static_cast<GDALRasterBandH>(band);
  const int count = GDALGetOverviewCount(handle);
  if (!(ratio > 1) || count == 0) return -1;
  const double width = GDALGetRasterBandXSize(handle);
  auto reduction = [&](int level) {
    return level < 0
               ? 1.0
               : width / GDALGetRasterBandXSize(GDALGetOverview(handle, level));
  };
  int level = -1;
  for (; level < count - 1; ++level) {
    const double here = reduction(level);
    if (std::fabs(here - ratio) < 0.1 ||
        (here < ratio && ratio < reduction(level + 1))) {
      break;
    }
  }
  return level;
}

std::optional<std::string> TurnedHalfRound(const std::string& wkt) {
  SpatialRef system = SpatialRef::FromText(wkt);
  char* definition = nullptr;
  if (OSRExportToProj4(system.handle(), &definition) != OGRERR_NONE ||
      definition == nullptr) {
    CPLFree(definition);
    return std::nullopt;
  }
  std::istringstream words{std::string(definition)};
  CPLFree(definition);
  // The central meridian, 0 when the definition names none.
  double meridian = 0;
  std::string turned;
  std::string word;
  while (words >> word) {
    if (word.rfind("+lon_0=", 0) == 0) {
      std::optional<double> value = PlainDecimal(word.substr(7));
      if (!value) return std::nullopt;
      meridian = *value;
      continue;
    }
    turned += word + " ";
  }
  meridian += 180;
  if (meridian > 180) meridian -= 360;
  turned += "+lon_0=";
  AppendShortestFixed(turned, meridian);
  return SpatialRef::FromText(turned).Wkt();
}

std::optional<SeamView> ViewAcrossSeam(const SourceHandle& source,
                                       const SheetTarget& target) {
  GDALDatasetH view = source.view.get();
  double transform[6];
  if (GDALGetGeoTransform(view, transform) != CE_None || transform[2] != 0 ||
      transform[4] != 0) {
    return std::nullopt;
  }
  const int width = ImageWidth(target);
  const int height = ImageHeight(target);
  Dataset image = MemoryDataset(width, height, 0, "a sheet's grid");
  const GeoTransform image_transform = SheetGeoTransform(target);
  const std::string utm_wkt = CrsWkt(target.epsg);
  SetGeoreference(image.get(), image_transform, utm_wkt);
  std::vector<double> x;
  std::vector<double> y;
  RatioGrid(width, height, &x, &y);
  if (!TargetToSourcePixels(view, image.get(), &x, &y)) return std::nullopt;
  const double columns = GDALGetRasterXSize(view);
  if (!AtBothEnds(x, columns) || !SpansTheWorld(view)) return std::nullopt;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(x[i])) CannotJoin("part of it cannot be placed there");
  }
  JoinAtSeam(&x, columns);

  // The overview the warper would pick for the source window the sheet
  // reads once its ends are joined: the width of the grid's columns.
  auto [low, high] = std::minmax_element(x.begin(), x.end() - 1);
  SeamView seam;
  seam.level = WarperOverview(GDALGetRasterBand(view, 1),
                              (*high - *low) / static_cast<double>(width));

  // The view turned half round, its left edge placed so that the image's
  // centre lies at its joined column.
  std::optional<std::string> turned =
      TurnedHalfRound(GDALGetProjectionRef(view));
  if (!turned) {
    CannotJoin("its coordinate system has no central meridian to move");
  }
  double centre_x = image_transform[0] + image_transform[1] * width / 2;
  double centre_y = image_transform[3] + image_transform[5] * height / 2;
  PointTransform to_turned(SpatialRef::FromText(utm_wkt),
                           SpatialRef::FromText(*turned));
  if (!to_turned.Transform(&centre_x, &centre_y, 1)) {
    CannotJoin("its centre cannot be placed there");
  }
  const double left = centre_x - x.back() * transform[1];
  seam.view = SwappedHalves(view, seam.level, left, *turned);

  // The grid in the joined view lies where the joined columns put it: so
  // the source spans the world, its system turned half round shifts it
  // along the equator, and its far edge meets its near one.
  std::vector<double> joined_x;
  std::vector<double> joined_y;
  RatioGrid(width, height, &joined_x, &joined_y);
  if (!TargetToSourcePixels(seam.view.get(), image.get(), &joined_x,
                            &joined_y)) {
    CannotJoin("it cannot be placed in the source's system turned half round");
  }
  GDALRasterBandH pixels = LevelBand(GDALGetRasterBand(view, 1), seam.level);
  const double x_scale = GDALGetRasterBandXSize(pixels) / columns;
  const int half = GDALGetRasterBandXSize(pixels) / 2;
  const double y_scale = static_cast<double>(GDALGetRasterBandYSize(pixels)) /
                         GDALGetRasterYSize(view);
  for (size_t i = 0; i < x.size(); ++i) {
    if (!(std::fabs(joined_x[i] + half - x[i] * x_scale) <= kSeamTolerance &&
          std::fabs(joined_y[i] - y[i] * y_scale) <= kSeamTolerance)) {
      CannotJoin(
          "its pixels do not line up there when its central meridian is "
          "moved (its map projection is not cylindrical)");
    }
  }
  return seam;
}

}  // namespace chartkit::sheetfetch
