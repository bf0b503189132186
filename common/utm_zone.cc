#include "common/utm_zone.h"

#include <cmath>

#include "common/number_text.h"

namespace chartkit {

std::optional<int> ParseUtmZoneNumber(std::string_view text) {
  if (text.empty() || text.size() > 2 || text[0] == '0') return std::nullopt;
  int zone = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    zone = zone * 10 + (c - '0');
  }
  if (zone > 60) return std::nullopt;
  return zone;
}

std::optional<Hemisphere> ParseHemisphereLetter(std::string_view text) {
  if (text == "N") return Hemisphere::kNorth;
  if (text == "S") return Hemisphere::kSouth;
  return std::nullopt;
}

std::string_view HemisphereLetter(Hemisphere hemisphere) {
  return hemisphere == Hemisphere::kSouth ? "S" : "N";
}

std::string ZoneName(UtmZone zone) {
  return IntegerText(zone.number) + (zone.south ? "S" : "N");
}

double CentralMeridian(UtmZone zone) { return -183.0 + 6.0 * zone.number; }

double UnwrapLongitude(double lon, double centre) {
  double turns = std::ceil((lon - centre - 180) / 360);
  return lon - 360 * turns;
}

}  // namespace chartkit
