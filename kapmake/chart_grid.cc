/*
 * Turns the REF/ points of a parsed chart header into a north-up Mercator pixel grid, or throws
 * when they do not describe one. FitMercatorGrid checks the header, projects the points to metres,
 * then fits easting against column and northing against row as two independent lines. Their
 * offsets and slopes become the grid's corner and pixel size, against which the points are
 * measured in turn. ChartGeoTransform repacks a finished grid.
 */
#include "kapmake/chart_grid.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "common/spatial_ref.h"

namespace chartkit::kapmake {

GeoTransform ChartGeoTransform(const MercatorGrid& grid) {
  // The zeros are the rotation terms, which a north-up grid does not have; the row step is
  // negative because northing falls as rows go down.
  return {grid.left, grid.pixel_width, 0, grid.top, 0, -grid.pixel_height};
}

namespace {

// Points farther than this from the fitted grid, in pixels, make the REF/
// lines describe no single grid.
constexpr double kTolerancePixels = 0.5;

// V = offset + slope * T. With T in pixels, the offset is the metre value at pixel 0 and the slope
// the metres per pixel.
struct Line {
  double offset = 0;
  double slope = 0;
};

// Least-squares line through (T[i], V[i]); false when the T are all equal.
bool FitLine(const std::vector<double>& t, const std::vector<double>& v,
             Line* line) {
  // T must not be empty, or the means divide by zero; the caller's kMinRefPoints check ensures
  // that.
  double n = static_cast<double>(t.size());
  double mean_t = 0;
  double mean_v = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    mean_t += t[i];
    mean_v += v[i];
  }
  mean_t /= n;
  mean_v /= n;
  double stt = 0;
  double stv = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    stt += (t[i] - mean_t) * (t[i] - mean_t);
    stv += (t[i] - mean_t) * (v[i] - mean_v);
  }
  if (stt == 0) return false;
  // For T 0, 100, 200 and V 1000, 1500, 2000 the means are 100 and 1500, stt is 20000 and stv
  // 100000, so the slope is 5 and the offset 1000.
  line->slope = stv / stt;
  line->offset = mean_v - line->slope * mean_t;
  return true;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

MercatorGrid FitMercatorGrid(const ChartHeader& header,
                             const std::string& path) {
  if (header.projection != "MERCATOR") {
    throw Error(path + ": projection PR=" + header.projection +
                " is not supported; only PR=MERCATOR is");
  }
  // The positions are taken on WGS 84; another datum would shift the chart
  // by up to hundreds of metres.
  if (!header.datum.empty() && header.datum != "WGS84" &&
      header.datum != "WGS 84") {
    throw Error(path + ": datum GD=" + header.datum +
                " is not supported; only GD=WGS84 is");
  }
  if (header.refs.size() < kMinRefPoints) {
    throw Error(path + ": " +
                IntegerText(static_cast<int64_t>(header.refs.size())) +
                " REF/ point(s); at least " + IntegerText(kMinRefPoints) +
                " are needed to fix and check the chart's grid");
  }
  // A point beyond the raster means RA= and the REF/ lines disagree.
  for (size_t i = 0; i < header.refs.size(); ++i) {
    const RefPoint& ref = header.refs[i];
    if (ref.x < -kTolerancePixels || ref.x > header.width + kTolerancePixels ||
        ref.y < -kTolerancePixels || ref.y > header.height + kTolerancePixels) {
      throw Error(path + ": REF/ point " +
                  IntegerText(static_cast<int64_t>(i + 1)) + " (" +
                  Number(ref.x) + "," + Number(ref.y) +
                  ") lies outside the chart's " + IntegerText(header.width) +
                  " x " + IntegerText(header.height) + " pixels of RA=");
    }
  }
  std::vector<double> columns;
  std::vector<double> rows;
  std::vector<double> eastings;
  std::vector<double> northings;
  for (const RefPoint& ref : header.refs) {
    columns.push_back(ref.x);
    rows.push_back(ref.y);
    eastings.push_back(ref.lon);
    northings.push_back(ref.lat);
  }
  // Converts in place: up to here the vectors hold longitude and latitude in degrees, from here on
  // metres.
  TransformPoints(kWgs84, kWorldMercator, &eastings, &northings);
  Line east;
  Line north;
  // Both fits must succeed before the slopes are read. Refusing a zero slope also keeps the
  // divisions by pixel size below defined.
  if (!FitLine(columns, eastings, &east) || !FitLine(rows, northings, &north) ||
      east.slope <= 0 || north.slope >= 0) {
    throw Error(path +
                ": the REF/ points do not span a north-up grid: they need "
                "two pixel columns with west left of east and two rows with "
                "north above south");
  }
  MercatorGrid grid;
  grid.width = header.width;
  grid.height = header.height;
  grid.left = east.offset;
  grid.top = north.offset;
  grid.pixel_width = east.slope;
  grid.pixel_height = -north.slope;
  for (size_t i = 0; i < header.refs.size(); ++i) {
    // Runs the grid backwards, from metres to pixels, so the error is in pixels at any scale: with
    // left 1000 and pixel_width 5, easting 1510 at column 100 gives dx 2, which is refused.
    double dx = (eastings[i] - grid.left) / grid.pixel_width - columns[i];
    double dy = (grid.top - northings[i]) / grid.pixel_height - rows[i];
    if (std::hypot(dx, dy) > kTolerancePixels) {
      const RefPoint& ref = header.refs[i];
      throw Error(path + ": REF/ point " +
                  IntegerText(static_cast<int64_t>(i + 1)) + " (" +
                  Number(ref.x) + "," + Number(ref.y) + " at " +
                  FixedText(ref.lat, 6) + "," + FixedText(ref.lon, 6) +
                  ") lies " + Number(std::hypot(dx, dy)) +
                  " pixels from the Mercator grid fitted to all REF/ points; "
                  "at most " +
                  Number(kTolerancePixels) + " is allowed");
    }
  }
  return grid;
}

}  // namespace chartkit::kapmake
