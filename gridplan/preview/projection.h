// Sheet corners from UTM to longitude and latitude on WGS 84, through the
// PROJ library.  The region number names the UTM zone, the settings the
// hemisphere (EPSG 32601 to 32660 in the north, 32701 to 32760 in the
// south).
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_PROJECTION_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_PROJECTION_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/utm_zone.h"

namespace chartkit::gridplan::preview {

// The UTM zone number that REGION_NUMBER names: a plain decimal text from
// "1" to "60", without sign, leading zeros or spaces.  Any other text ("0",
// "61", "017", "17a", "") names no zone.
std::optional<int> UtmZoneNumber(std::string_view region_number);

// "17N" or "56S".
std::string ZoneName(UtmZone zone);

// The longitude of the zone's central meridian, -177 to 177 degrees.
double CentralMeridian(UtmZone zone);

// A transformation from one UTM zone on WGS 84 to longitude and latitude
// in degrees (longitude first).  Holds its own PROJ context, so nothing is
// shared between objects.
class UtmToLonLat {
 public:
  // Loads PROJ on first use.  Throws Error when PROJ cannot be loaded or
  // cannot build the transformation (for instance when its database is
  // missing).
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

  UtmZone zone() const { return zone_; }

 private:
  struct Proj;  // PROJ's functions, the context and the transformation

  UtmZone zone_;
  std::unique_ptr<Proj> proj_;
};

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_PROJECTION_H_
