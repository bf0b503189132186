// Sheet corners from UTM to longitude and latitude on WGS 84, through the
// PROJ library.  The region number names the UTM zone; the zones used are
// those of the northern hemisphere (EPSG 32601 to 32660).
#ifndef CHARTKIT_GRIDPLAN_PROJECTION_H_
#define CHARTKIT_GRIDPLAN_PROJECTION_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// PROJ's handle types, declared here so that users of this header do not
// need proj.h.
struct pj_ctx;
struct PJconsts;

namespace chartkit::gridplan {

// The UTM zone that REGION_NUMBER names: a plain decimal text from "1" to
// "60", without sign, leading zeros or spaces.  Any other text ("0", "61",
// "017", "17a", "") names no zone.
std::optional<int> UtmZoneNumber(std::string_view region_number);

// A transformation from one northern UTM zone on WGS 84 to longitude and
// latitude in degrees (longitude first).  Holds its own PROJ context, so
// nothing is shared between objects.
class UtmToLonLat {
 public:
  // Throws Error when PROJ cannot build the transformation (for instance
  // when its database is missing).  ZONE is 1 to 60.
  explicit UtmToLonLat(int zone);
  UtmToLonLat(const UtmToLonLat&) = delete;
  UtmToLonLat& operator=(const UtmToLonLat&) = delete;
  ~UtmToLonLat();

  // Replaces the COUNT eastings X and northings Y, in metres, by longitudes
  // and latitudes in degrees.  Returns the index of the first point that PROJ
  // could not transform (one far outside the zone's domain), or COUNT when
  // every point was transformed.  Longitudes then lie within +-360 degrees
  // and latitudes within +-90.
  size_t Transform(double* x, double* y, size_t count);

  int zone() const { return zone_; }

 private:
  struct Api;
  struct LibraryCloser {
    void operator()(void* library) const;
  };

  int zone_;
  std::unique_ptr<void, LibraryCloser> library_;
  std::unique_ptr<Api> api_;
  pj_ctx* context_ = nullptr;
  PJconsts* transformation_ = nullptr;
};

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_PROJECTION_H_
