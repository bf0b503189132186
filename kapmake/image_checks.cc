/*
 * Compares a sheet image with its sheet and throws Error when they do not fit. CheckImageSize
 * needs only pixel counts and the chart size that ChartPixelsOf picks. CheckImageGeoreference
 * places the image's four corners, converts them to the sheet's system, and measures in image
 * pixels how far each side reaches past the sheet. It returns those distances as margins, or
 * throws with both extents as LatLonExtent writes them. The functions share no state; corner
 * arrays run north-west, north-east, south-east, south-west throughout, and the side calculations
 * index them by that order.
 */
#include "kapmake/image_checks.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/spatial_ref.h"

namespace chartkit::kapmake {

namespace {

// Converts the four points in place from the system FROM to TO (WKT);
// false when they cannot be.
bool Convert(const std::string& from, const std::string& to,
             std::array<double, 4>* x, std::array<double, 4>* y) {
  // A system text that cannot be read and a transform that fails both end as false, so callers can
  // word the failure themselves.
  try {
    return PointTransform(SpatialRef::FromText(from), SpatialRef::FromText(to))
        .Transform(x->data(), y->data(), x->size());
  } catch (const Error&) {
    return false;
  }
}

// The casts drop any fraction, so 750.9 shows as 750; the checks compare the unrounded values.
std::string SizeText(double width, double height) {
  return IntegerText(static_cast<int64_t>(width)) + " x " +
         IntegerText(static_cast<int64_t>(height));
}

}  // namespace

ChartPixels ChartPixelsOf(const Sheet& sheet, const MercatorGrid& grid) {
  // A name shorter than two characters is looked up as it is, since substr from 0 does not throw.
  if (const ChartType* type = FindChartType(sheet.image_name.substr(0, 2))) {
    return {type->pixel_width, type->pixel_height,
            "chart type " + std::string(type->code)};
  }
  return {grid.width, grid.height, "the header's RA="};
}

void CheckImageSize(const std::string& path, int width, int height,
                    const Sheet& sheet, const ChartPixels& chart) {
  const double sheet_width = sheet.east_max - sheet.east_min;
  const double sheet_height = sheet.north_max - sheet.north_min;
  // Either side alone is enough to refuse: for a chart 12000 pixels wide, an image under 1200 wide
  // fails whatever its height. With a positive chart height this also keeps a zero height from the
  // division below.
  if (width < kMinImageFraction * chart.width ||
      height < kMinImageFraction * chart.height) {
    throw Error(path + ": the image is " + SizeText(width, height) +
                " pixels, smaller than a tenth of the " +
                SizeText(chart.width, chart.height) + " pixels of " +
                chart.what + "; a placeholder image makes no chart");
  }
  const double image_aspect = static_cast<double>(width) / height;
  const double sheet_aspect = sheet_width / sheet_height;
  // The difference is relative to the sheet's aspect. For a sheet of 750 x 500 m (1.5), an image
  // of 1510 x 1000 is off by 0.0067 and passes; 1520 x 1000 is off by 0.0133 and throws.
  if (std::fabs(image_aspect / sheet_aspect - 1) > kAspectTolerance) {
    throw Error(path + ": the image is " + SizeText(width, height) +
                " pixels (aspect " + FixedText(image_aspect, 3) +
                ") but the sheet is " + SizeText(sheet_width, sheet_height) +
                " m (aspect " + FixedText(sheet_aspect, 3) +
                "); the image would be stretched by more than 1 %");
  }
}

std::string LatLonExtent(const std::string& wkt, std::array<double, 4> x,
                         std::array<double, 4> y) {
  if (!Convert(wkt, CrsWkt(kWgs84), &x, &y))
    return "(cannot be placed on Earth)";
  // After the conversion x holds longitudes and y latitudes. Extremes are taken over all four
  // points, because a rectangle in UTM is generally tilted against the meridians and no single
  // corner need hold them.
  double north = *std::max_element(y.begin(), y.end());
  double south = *std::min_element(y.begin(), y.end());
  double west = *std::min_element(x.begin(), x.end());
  double east = *std::max_element(x.begin(), x.end());
  return "north-west " + FixedText(north, 6) + "," + FixedText(west, 6) +
         ", south-east " + FixedText(south, 6) + "," + FixedText(east, 6);
}

ImageMargins CheckImageGeoreference(const std::string& path, int width,
                                    int height,
                                    const std::array<double, 6>& transform,
                                    const std::string& wkt, const Sheet& sheet,
                                    const std::string& sheet_wkt) {
  // An image without a system of its own is taken to be in the sheet's.
  const std::string image_wkt = wkt.empty() ? sheet_wkt : wkt;
  const double w = width;
  const double h = height;
  // North-west, north-east, south-east, south-west.
  const double px[4] = {0, w, w, 0};
  // Rows count downwards, so h is the south edge of a north-up image.
  const double py[4] = {0, 0, h, h};
  std::array<double, 4> x;
  std::array<double, 4> y;
  for (size_t i = 0; i < 4; ++i) {
    // GDAL's geotransform order: origin, then the steps per column and per row. With {573000, 0.5,
    // 0, 4664500, 0, -0.5} and 1500 x 1000 pixels, the south-east corner is 573750, 4664000.
    x[i] = transform[0] + px[i] * transform[1] + py[i] * transform[2];
    y[i] = transform[3] + px[i] * transform[4] + py[i] * transform[5];
  }
  // Convert overwrites x and y, but the error text needs the corners in the image's own system.
  const std::array<double, 4> image_x = x;
  const std::array<double, 4> image_y = y;
  ImageMargins margins;
  std::string fault;
  if (!Convert(image_wkt, sheet_wkt, &x, &y)) {
    fault = "no common ground";
  } else {
    // Pixel size in the sheet's system, from the north and west edges: 750 m over 1500 pixels is
    // 0.5 m. Taken after the conversion, so an image in degrees is measured in the sheet's units
    // too.
    const double pixel_x = std::hypot(x[1] - x[0], y[1] - y[0]) / w;
    const double pixel_y = std::hypot(x[3] - x[0], y[3] - y[0]) / h;
    // Each side's reach past the sheet at its two corners, in pixels.
    const double reach[4][2] = {
        {(sheet.east_min - x[0]) / pixel_x, (sheet.east_min - x[3]) / pixel_x},
        {(y[0] - sheet.north_max) / pixel_y,
         (y[1] - sheet.north_max) / pixel_y},
        {(x[1] - sheet.east_max) / pixel_x, (x[2] - sheet.east_max) / pixel_x},
        {(sheet.north_min - y[3]) / pixel_y,
         (sheet.north_min - y[2]) / pixel_y}};
    // Sheet extent across each side, so west and east use the width. At 0.5 m a pixel, 750 m is
    // 1500 pixels, and a tenth allows a margin of 150.
    const double sheet_pixels[4] = {
        (sheet.east_max - sheet.east_min) / pixel_x,
        (sheet.north_max - sheet.north_min) / pixel_y,
        (sheet.east_max - sheet.east_min) / pixel_x,
        (sheet.north_max - sheet.north_min) / pixel_y};
    constexpr const char* kSides[4] = {"west", "north", "east", "south"};
    // Which way a side reaching less or more far moves it.
    constexpr const char* kInward[4] = {"east", "south", "west", "north"};
    constexpr const char* kOutward[4] = {"west", "north", "east", "south"};
    // Same order as reach, sheet_pixels and the name tables; one index serves them all.
    double* sides[4] = {&margins.left, &margins.top, &margins.right,
                        &margins.bottom};
    for (size_t side = 0; side < 4 && fault.empty(); ++side) {
      const double a = reach[side][0];
      const double b = reach[side][1];
      const double most = kMaxMarginFraction * sheet_pixels[side];
      // The negated comparisons make a NaN, as from a zero pixel size, count as a fault. The
      // turned edge is tested first, since the mean of two ends describes a side only when they
      // nearly agree.
      if (!(std::fabs(a - b) <= kGeoreferenceTolerance)) {
        fault = std::string("its ") + kSides[side] +
                " edge is turned against the sheet's (" +
                FixedText(std::fabs(a - b), 1) + " pixels from end to end)";
      } else if (!(std::min(a, b) >= -kGeoreferenceTolerance)) {
        fault = std::string("its ") + kSides[side] + " edge lies " +
                FixedText(-std::min(a, b), 1) + " pixels " + kInward[side] +
                " of the sheet's, so the image misses part of the sheet";
      } else if (!(std::max(a, b) <= most)) {
        fault = std::string("its ") + kSides[side] + " edge lies " +
                FixedText(std::max(a, b), 1) + " pixels " + kOutward[side] +
                " of the sheet's, more than a tenth of the sheet";
      }
      *sides[side] = std::max(0.0, (a + b) / 2);
    }
  }
  // Margins are returned only when all four sides passed; the mean of a side's two ends is raised
  // to 0 when slightly inside.
  if (fault.empty()) return margins;
  const std::array<double, 4> sheet_x = {sheet.east_min, sheet.east_max,
                                         sheet.east_max, sheet.east_min};
  const std::array<double, 4> sheet_y = {sheet.north_max, sheet.north_max,
                                         sheet.north_min, sheet.north_min};
  // LatLonExtent returns a text even when points cannot be converted, so this error is complete in
  // the "no common ground" case too.
  throw Error(path + ": the image's own georeferencing places it at " +
              LatLonExtent(image_wkt, image_x, image_y) + ", but the sheet " +
              SheetName(sheet) + " lies at " +
              LatLonExtent(sheet_wkt, sheet_x, sheet_y) + " (" + fault + ")");
}

}  // namespace chartkit::kapmake
