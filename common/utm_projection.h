// Positions from a UTM zone to longitude and latitude on WGS 84, through
// the PROJ library alone, for the programs that run without GDAL: the
// layout preview and the project maker (EPSG 32601 to 32660 in the north,
// 32701 to 32760 in the south).  The programs that link GDAL convert
// through common/spatial_ref.h instead; both routes agree to a
// nanodegree.
#ifndef CHARTKIT_COMMON_UTM_PROJECTION_H_
#define CHARTKIT_COMMON_UTM_PROJECTION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/utm_zone.h"

namespace chartkit {

// A transformation from one UTM zone on WGS 84 to longitude and latitude
// in degrees (longitude first).  Holds its own PROJ context, so nothing is
// shared between objects.
class UtmToLonLat {
 public:
  // Loads PROJ on first use.  Throws Error when PROJ cannot be loaded or
  // cannot build the transformation; when its database proj.db is missing,
  // the message says so and how to point PROJ_DATA at it.  An object is
  // used by one thread at a time; objects on different threads share
  // nothing.
  explicit UtmToLonLat(UtmZone zone);
  UtmToLonLat(const UtmToLonLat&) = delete;
  UtmToLonLat& operator=(const UtmToLonLat&) = delete;
  ~UtmToLonLat();

  // Replaces the COUNT eastings X and northings Y, in metres, by longitudes
  // and latitudes in degrees.  Returns the index of the first point that PROJ
  // could not transform (one far outside the zone's domain), or COUNT when
  // every point was transformed.  Longitudes then lie within +-360 degrees
  // and latitudes within +-90.
  size_t Transform(double* x, double* y, size_t count);

  // The other way: replaces the COUNT longitudes X and latitudes Y, in
  // degrees, by eastings and northings in metres.  Returns the index of the
  // first point PROJ could not transform, or COUNT.
  size_t TransformToUtm(double* x, double* y, size_t count);

  UtmZone zone() const { return zone_; }

 private:
  struct Proj;  // PROJ's functions, the context and the transformation

  UtmZone zone_;
  std::unique_ptr<Proj> proj_;
};

// Appends to X and Y points along the four edges of the rectangle from
// (MIN_X, MIN_Y) to (MAX_X, MAX_Y), STEPS + 1 on each, corners included:
// what a rectangle becomes in another projection is found from its
// edges, whose extremes may lie between the corners.
void AppendRectangleEdges(double min_x, double min_y, double max_x,
                          double max_y, int steps, std::vector<double>* x,
                          std::vector<double>* y);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_UTM_PROJECTION_H_
