// A new project's region from a box of longitudes and latitudes: the UTM
// zone and hemisphere the grid lies in, the box's UTM bounds, and the texts
// of the settings file and the region file that start the project.
#ifndef CHARTKIT_CHARTKIT_PROJECT_BOX_H_
#define CHARTKIT_CHARTKIT_PROJECT_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/utm_zone.h"

namespace chartkit {
class UtmToLonLat;
struct ChartType;
}  // namespace chartkit

namespace chartkit::project {

// A box in degrees on WGS 84, as a map shows it.
struct LonLatBox {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

// How far past its zone's edges a box may reach, in degrees of longitude:
// UTM's scale error is still well under a thousandth there, and a coast
// that crosses a zone edge by a few kilometres needs no second project.
inline constexpr double kZoneReachDegrees = 1.0;
// The latitudes UTM covers.
inline constexpr double kSouthernmostLatitude = -80;
inline constexpr double kNorthernmostLatitude = 84;

// Reads "WEST,SOUTH,EAST,NORTH" in decimal degrees (the order of a GeoJSON
// bounding box).  Throws Error naming TEXT when it has another form, when
// west is not less than east or south not less than north, or when a
// latitude lies outside the UTM range.  A west greater than the east is
// how a bounding box across longitude 180 is written; for a west east of
// the prime meridian and an east west of it the message says so and gives
// the two boxes to make projects of, one on each side of 180: a grid lies
// in one zone, and the chart maker makes no chart across 180.
LonLatBox ParseLonLatBox(std::string_view text);

// The UTM zone the grid of BOX lies in: the zone of the box's middle
// longitude, in the hemisphere the box lies in.  Throws Error when the box
// crosses the equator, or reaches more than kZoneReachDegrees past its
// zone's edges (naming the zones and the longitude to split it at).
UtmZone ZoneOfBox(const LonLatBox& box);

// BOX's bounds in the zone of TRANSFORM, outward to whole metres: the
// smallest rectangle of eastings and northings that holds every point of
// the box's edges.
struct UtmBounds {
  int64_t west = 0;
  int64_t south = 0;
  int64_t east = 0;
  int64_t north = 0;
};
UtmBounds UtmBoundsOfBox(const LonLatBox& box, UtmToLonLat* transform);

// The western edge of UTM zone ZONE (1 to 60), in degrees of longitude.
double ZoneWestEdge(int zone);

// DEGREES as the shortest text that reads back, as a user would type it.
std::string DegreesText(double degrees);

// BOX as WEST,SOUTH,EAST,NORTH, each number as DegreesText writes it.
std::string BoxText(const LonLatBox& box);

// The region file as the sheet planner reads it: the zone number, the
// western and northern bounds, the datum and hemisphere, the eastern and
// southern bounds.
std::string RegionFileText(UtmZone zone, const UtmBounds& bounds);

// What a new project's settings file holds besides its chart type and zone.
struct ProjectSettings {
  std::string chart_type;    // "us"
  std::string image_source;  // empty: none yet
  std::string box_text;      // as given, for the comment at the top
};

// The settings file of a new project: the chart type, the work and chart
// folders beside the run folder, CLEAN=1, DEBUG=0, the hemisphere of ZONE
// and the image source when there is one.
std::string SettingsFileText(const ProjectSettings& settings, UtmZone zone);

}  // namespace chartkit::project

#endif  // CHARTKIT_CHARTKIT_PROJECT_BOX_H_
