#include "gridplan/preview/antimeridian.h"

#include <algorithm>
#include <cmath>

namespace chartkit::gridplan::preview {

namespace {

// The part of the closed polygon RING on one side of the meridian LON
// (west of it when KEEP_WEST), clipped edge by edge.  Points on the
// meridian belong to both sides; crossing points are interpolated along
// the straight edge.  Returns an open ring.
std::vector<LonLat> ClipAtMeridian(std::span<const LonLat> ring, double lon,
                                   bool keep_west) {
  auto inside = [&](const LonLat& p) {
    return keep_west ? p.lon <= lon : p.lon >= lon;
  };
  std::vector<LonLat> clipped;
  for (size_t i = 0; i < ring.size(); ++i) {
    const LonLat& from = ring[i];
    const LonLat& to = ring[(i + 1) % ring.size()];
    if (inside(from)) clipped.push_back(from);
    bool strictly_across =
        (from.lon < lon && to.lon > lon) || (from.lon > lon && to.lon < lon);
    if (strictly_across) {
      double t = (lon - from.lon) / (to.lon - from.lon);
      clipped.push_back({lon, from.lat + t * (to.lat - from.lat)});
    }
  }
  return clipped;
}

std::vector<LonLat> Closed(std::vector<LonLat> ring, double shift) {
  for (LonLat& point : ring) point.lon += shift;
  if (!ring.empty()) ring.push_back(ring.front());
  return ring;
}

}  // namespace

std::vector<std::vector<LonLat>> CutAtAntimeridian(
    std::span<const LonLat> corners) {
  if (corners.empty()) return {};
  auto [west, east] = std::minmax_element(
      corners.begin(), corners.end(),
      [](const LonLat& a, const LonLat& b) { return a.lon < b.lon; });
  double west_lon = west->lon;
  double east_lon = east->lon;
  std::vector<LonLat> ring(corners.begin(), corners.end());
  if (!CrossesAntimeridian(west_lon, east_lon)) {
    return {Closed(std::move(ring), ShiftIntoRange(west_lon, east_lon))};
  }
  // The meridian crossed, and the turn that brings each side into range.
  double meridian = east_lon > 180 ? 180 : -180;
  double west_shift = meridian == 180 ? 0 : 360;
  double east_shift = meridian == 180 ? -360 : 0;
  return {Closed(ClipAtMeridian(ring, meridian, true), west_shift),
          Closed(ClipAtMeridian(ring, meridian, false), east_shift)};
}

}  // namespace chartkit::gridplan::preview
