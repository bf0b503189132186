#include "kapmake/sheet_outline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/sheet_edges.h"
#include "common/sheet_margin.h"
#include "common/spatial_ref.h"

namespace chartkit::kapmake {

namespace {

// Steps along each edge in which the curve is followed; as for the corner
// positions, the curve departs from each step's chord by far less than a
// pixel.
constexpr int kStepsPerEdge = 1024;

struct Pixel {
  double x = 0;
  double y = 0;
};

double DistanceToChord(const Pixel& p, const Pixel& a, const Pixel& b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// Marks in KEEP the points of PIXELS[FIRST..LAST] that a polyline through
// them needs to stay within kOutlineTolerance of all of them: the farthest
// point from the chord, then the same on each side (Douglas and Peucker).
void KeepFarPoints(const std::vector<Pixel>& pixels, size_t first, size_t last,
                   std::vector<bool>* keep) {
  if (last <= first + 1) return;
  size_t farthest = first;
  double distance = 0;
  for (size_t i = first + 1; i < last; ++i) {
    double d = DistanceToChord(pixels[i], pixels[first], pixels[last]);
    if (d > distance) {
      distance = d;
      farthest = i;
    }
  }
  if (distance <= kOutlineTolerance) return;
  (*keep)[farthest] = true;
  KeepFarPoints(pixels, first, farthest, keep);
  KeepFarPoints(pixels, farthest, last, keep);
}

}  // namespace

std::vector<LatLon> SheetOutline(const Sheet& sheet, Hemisphere hemisphere,
                                 const MercatorGrid& grid) {
  // Clockwise from the north-west corner, which closes the ring.
  EdgePoints edges = SheetEdgePoints(sheet, kStepsPerEdge);
  std::vector<double> lon = std::move(edges.x);
  std::vector<double> lat = std::move(edges.y);
  lon.push_back(lon.front());
  lat.push_back(lat.front());
  TransformPoints(UtmEpsgCode(SheetZone(sheet, hemisphere)), kWgs84, &lon,
                  &lat);
  std::vector<double> x = lon;
  std::vector<double> y = lat;
  TransformPoints(kWgs84, kWorldMercator, &x, &y);
  std::vector<Pixel> pixels(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    pixels[i] = {(x[i] - grid.left) / grid.pixel_width,
                 (grid.top - y[i]) / grid.pixel_height};
  }

  std::vector<bool> keep(pixels.size(), false);
  for (size_t edge = 0; edge < 4; ++edge) {
    size_t first = edge * kStepsPerEdge;
    keep[first] = true;
    KeepFarPoints(pixels, first, first + kStepsPerEdge, &keep);
  }

  std::vector<LatLon> outline;
  std::vector<double> moved_x;
  std::vector<double> moved_y;
  std::vector<size_t> moved;
  for (size_t i = 0; i + 1 < pixels.size(); ++i) {
    if (!keep[i]) continue;
    Pixel inside{
        std::clamp(pixels[i].x, 0.0, static_cast<double>(grid.width)),
        std::clamp(pixels[i].y, 0.0, static_cast<double>(grid.height))};
    if (inside.x != pixels[i].x || inside.y != pixels[i].y) {
      moved.push_back(outline.size());
      moved_x.push_back(grid.left + inside.x * grid.pixel_width);
      moved_y.push_back(grid.top - inside.y * grid.pixel_height);
    }
    outline.push_back({lat[i], lon[i]});
  }
  if (!moved.empty()) {
    TransformPoints(kWorldMercator, kWgs84, &moved_x, &moved_y);
    for (size_t i = 0; i < moved.size(); ++i) {
      outline[moved[i]] = {moved_y[i], moved_x[i]};
    }
  }
  return outline;
}

std::vector<LatLon> ChartOutline(const Sheet& sheet, Hemisphere hemisphere,
                                 const MercatorGrid& grid) {
  return SheetOutline(GrownSheet(sheet, SheetMarginMetres(sheet) / 2),
                      hemisphere, grid);
}

}  // namespace chartkit::kapmake
