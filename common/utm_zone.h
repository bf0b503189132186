// A UTM zone on WGS 84: its number and its hemisphere, the texts that name
// them, the EPSG code and the central meridian.  Every program reads zone
// and hemisphere texts through these functions, so all of them accept
// exactly the same texts.
#ifndef CHARTKIT_COMMON_UTM_ZONE_H_
#define CHARTKIT_COMMON_UTM_ZONE_H_

#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

enum class Hemisphere { kNorth, kSouth };

struct UtmZone {
  int number = 0;      // 1 to 60
  bool south = false;  // the southern hemisphere's false northing

  bool operator==(const UtmZone&) const = default;
};

// The zone number that TEXT names: plain decimal digits from "1" to "60",
// without sign, leading zeros or spaces.  Any other text ("0", "61", "017",
// "17a", "") names no zone.
std::optional<int> ParseUtmZoneNumber(std::string_view text);

// The hemisphere that TEXT names: exactly "N" or "S", capital.  Any other
// text ("n", "s", "North", "") names none.
std::optional<Hemisphere> ParseHemisphereLetter(std::string_view text);

// The one-letter text of HEMISPHERE, "N" or "S".
std::string_view HemisphereLetter(Hemisphere hemisphere);

// The zone NUMBER in HEMISPHERE.
constexpr UtmZone MakeUtmZone(int number, Hemisphere hemisphere) {
  return {number, hemisphere == Hemisphere::kSouth};
}

// The EPSG code of ZONE: 32600 + number in the north, 32700 + number in
// the south.
constexpr int UtmEpsgCode(UtmZone zone) {
  return (zone.south ? 32700 : 32600) + zone.number;
}

// "17N" or "56S".
std::string ZoneName(UtmZone zone);

// The longitude of the zone's central meridian, -177 to 177 degrees.
double CentralMeridian(UtmZone zone);

// LON moved by a whole number of turns into (CENTRE - 180, CENTRE + 180].
// Longitudes of points near one UTM zone, unwrapped around its central
// meridian, run on continuously across +-180 whatever side PROJ reports
// them on.
double UnwrapLongitude(double lon, double centre);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_UTM_ZONE_H_
