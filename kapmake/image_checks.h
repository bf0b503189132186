// Whether a sheet image can stand for its sheet: its size and aspect, its
// own georeferencing, and whether the chart falls on it at all.  Each
// check throws Error naming the image and giving both sides.
#ifndef CHARTKIT_KAPMAKE_IMAGE_CHECKS_H_
#define CHARTKIT_KAPMAKE_IMAGE_CHECKS_H_

#include <array>
#include <string>

#include "common/tile_list.h"
#include "kapmake/chart_grid.h"

namespace chartkit::kapmake {

// How far an image's aspect may differ from its sheet's, as a fraction.
inline constexpr double kAspectTolerance = 0.01;
// An image must have at least this fraction of the chart's pixels each
// way: a smaller one is a placeholder, not a photograph of the sheet.
inline constexpr double kMinImageFraction = 0.1;
// How far an image's own georeferencing may lie from its sheet, in the
// image's pixels.
inline constexpr double kGeoreferenceTolerance = 0.5;

// The chart's size in pixels for SHEET: its chart type's (the image name's
// first two letters) when that is known, else GRID's (the header's RA=).
struct ChartPixels {
  int width = 0;
  int height = 0;
  std::string what;  // "chart type us", "the header's RA="
};
ChartPixels ChartPixelsOf(const Sheet& sheet, const MercatorGrid& grid);

// Throws Error naming PATH when the WIDTH x HEIGHT image's aspect differs
// from SHEET's by more than kAspectTolerance, or when it is smaller than
// kMinImageFraction of CHART either way.
void CheckImageSize(const std::string& path, int width, int height,
                    const Sheet& sheet, const ChartPixels& chart);

// How far an image reaches past its sheet on each side, in the image's
// pixels: 0 for an image that covers exactly its sheet.
struct ImageMargins {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// The most an image may reach past its sheet on a side, as a fraction of
// the sheet's pixels that way: more is no image of this sheet.
inline constexpr double kMaxMarginFraction = 0.1;

// How far the WIDTH x HEIGHT image reaches past SHEET by its own
// georeferencing (TRANSFORM in the system WKT, the sheet's UTM zone
// SHEET_WKT when empty).  Throws Error naming PATH, with both extents in
// latitude and longitude, when the image's corners cannot be placed in the
// sheet's system, when a side of the image lies inside the sheet's by more
// than kGeoreferenceTolerance pixels or reaches past it by more than
// kMaxMarginFraction, or when its two corners on a side lie more than
// kGeoreferenceTolerance pixels apart across that side (a turned or
// stretched image).
ImageMargins CheckImageGeoreference(const std::string& path, int width,
                                    int height,
                                    const std::array<double, 6>& transform,
                                    const std::string& wkt, const Sheet& sheet,
                                    const std::string& sheet_wkt);

// "north-west 42.129211,-80.116822, south-east 42.124638,-80.107686": the
// corners of the box that holds the points (X[i], Y[i]) of the system WKT,
// or "(cannot be placed: ...)" when they cannot be converted.
std::string LatLonExtent(const std::string& wkt, std::array<double, 4> x,
                         std::array<double, 4> y);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_IMAGE_CHECKS_H_
