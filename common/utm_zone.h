// A UTM zone on WGS 84: its number and its hemisphere, and the EPSG code
// that names it, for both the layout preview and the chart maker.
#ifndef CHARTKIT_COMMON_UTM_ZONE_H_
#define CHARTKIT_COMMON_UTM_ZONE_H_

namespace chartkit {

struct UtmZone {
  int number = 0;      // 1 to 60
  bool south = false;  // the southern hemisphere's false northing
};

// The EPSG code of ZONE: 32600 + number in the north, 32700 + number in
// the south.
constexpr int UtmEpsgCode(UtmZone zone) {
  return (zone.south ? 32700 : 32600) + zone.number;
}

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_UTM_ZONE_H_
