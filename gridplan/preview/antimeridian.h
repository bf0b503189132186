// Outlines that cross longitude 180: a ring whose longitudes run past +-180
// is cut there into two rings that each stay within [-180, 180], so that
// readers of GeoJSON do not draw it across the whole world.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_ANTIMERIDIAN_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_ANTIMERIDIAN_H_

#include <span>
#include <vector>

namespace chartkit::gridplan::preview {

struct LonLat {
  double lon = 0;
  double lat = 0;
  bool operator==(const LonLat&) const = default;
};

// Whether a ring whose unwrapped longitudes run from WEST to EAST crosses
// longitude 180 or -180 (touching it is no crossing).
inline bool CrossesAntimeridian(double west, double east) {
  return (west < 180 && east > 180) || (west < -180 && east > -180);
}

// The whole turn (-360, 0 or 360 degrees) that moves a ring whose unwrapped
// longitudes run from WEST to EAST, and which does not cross the
// antimeridian, into [-180, 180].  A ring that lies past 180 and touches
// it moves (to -180); a single point on +-180 stays.
inline double ShiftIntoRange(double west, double east) {
  if (west >= 180 && east > 180) return -360;
  if (east <= -180 && west < -180) return 360;
  return 0;
}

// The whole turn that moves the single longitude LON, unwrapped, into
// [-180, 180] on its own (+-180 itself stays).
inline double PointShift(double lon) { return ShiftIntoRange(lon, lon); }

// The ring through CORNERS (unwrapped longitudes, no closing point, at most
// one turn wide) as rings within [-180, 180], each closed (its last point
// repeats its first) and in the corners' direction of turning.  A ring that
// does not cross the antimeridian comes back whole, moved by a turn if it
// lies wholly past +-180.  One that crosses is cut along the meridian with
// straight edges in longitude and latitude: the part west of it first, its
// cut edge at 180, then the part east of it, its cut edge at -180.
std::vector<std::vector<LonLat>> CutAtAntimeridian(
    std::span<const LonLat> corners);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_ANTIMERIDIAN_H_
