/*
 * Turns the text of a longitude and latitude box into what a new project starts from: its zone,
 * its bounds in metres and the contents of its two text files. ParseLonLatBox comes first, since
 * the later steps rely on a west less than the east, a south less than the north and latitudes UTM
 * covers. ZoneOfBox then settles the one zone and hemisphere, the caller builds a transform for
 * that zone, and UtmBoundsOfBox projects the box's outline with it. The two text writers only
 * format: they check nothing and write no file.
 */
#include "chartkit/project_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "common/utm_projection.h"

namespace chartkit::project {

namespace {

// Points along each edge of the box: a UTM grid line is curved in
// longitude and latitude, so an edge's extreme easting or northing may lie
// between its corners.
constexpr int kEdgePoints = 128;

// One decimal number, the whole of TEXT.
bool ReadDegrees(std::string_view text, double* value) {
  // from_chars takes no leading space or plus sign and stops at the first character it cannot use,
  // so it must have reached the end: "7.5x" is refused. It also reads "inf" and "nan", which the
  // finite test turns away.
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end &&
         std::isfinite(*value);
}

// Zones are 6 degrees wide from -180, and a longitude on an edge belongs to the zone east of it: 6
// gives floor(186 / 6) + 1 = 32. Longitude 180 would give 61, which the clamp brings back to 60.
int ZoneOfLongitude(double lon) {
  return std::clamp(static_cast<int>(std::floor((lon + 180) / 6)) + 1, 1, 60);
}

// Why a box across longitude 180 (its west greater than its east) is
// refused, and the boxes to give instead: one on each side of 180, or the
// one side it has when it only touches 180.
std::string AcrossLongitude180Text(const LonLatBox& box) {
  const std::string west_side = BoxText({box.west, box.south, 180, box.north});
  const std::string east_side = BoxText({-180, box.south, box.east, box.north});
  // One of the two boxes has no width here, so only the other is offered: for 180,50,-170,60 that
  // is -180,50,-170,60.
  if (box.west == 180 || box.east == -180) {
    return " has its west greater than its east, as a box across longitude "
           "180 has, but only touches 180: give it as the box " +
           (box.west == 180 ? east_side : west_side);
  }
  // A west of 170 and an east of -170 give "59 to 60" and "1 to 2".
  const int first = ZoneOfLongitude(box.west);
  const int last = ZoneOfLongitude(box.east);
  const std::string west_zones =
      first == 60 ? "60" : IntegerText(first) + " to 60";
  const std::string east_zones = last == 1 ? "1" : "1 to " + IntegerText(last);
  return " crosses longitude 180 (its west is greater than its east), "
         "spanning UTM zones " +
         west_zones + " and " + east_zones +
         ": a grid lies in one zone, and no chart is made across 180, so make "
         "one project on each side, split at longitude 180: the box " +
         west_side + " and the box " + east_side;
}

}  // namespace

double ZoneWestEdge(int zone) { return -180.0 + 6.0 * (zone - 1); }

std::string DegreesText(double degrees) {
  std::string text;
  AppendShortestFixed(text, degrees);
  return text;
}

std::string BoxText(const LonLatBox& box) {
  std::string text;
  for (double value : {box.west, box.south, box.east, box.north}) {
    if (!text.empty()) text += ',';
    text += DegreesText(value);
  }
  return text;
}

LonLatBox ParseLonLatBox(std::string_view text) {
  double values[4];
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    // The fourth number takes all that is left, so a fifth value leaves a comma in it and
    // ReadDegrees refuses it.
    size_t comma = i < 3 ? rest.find(',') : rest.size();
    if (comma == std::string_view::npos ||
        !ReadDegrees(rest.substr(0, comma), &values[i])) {
      throw Error("the box '" + std::string(text) +
                  "' is not WEST,SOUTH,EAST,NORTH in decimal degrees");
    }
    // After the last number comma + 1 lies past the end, and remove_prefix must not be given more
    // than the view holds.
    rest.remove_prefix(std::min(rest.size(), comma + 1));
  }
  LonLatBox box{values[0], values[1], values[2], values[3]};
  const std::string quoted = "the box '" + std::string(text) + "'";
  if (box.west < -180 || box.east > 180) {
    throw Error(quoted + ": longitudes run from -180 to 180");
  }
  // GeoJSON's order for a box across 180: the west in the eastern
  // hemisphere, the east in the western.
  if (box.west > box.east && box.west > 0 && box.east < 0 &&
      !(box.west == 180 && box.east == -180)) {
    throw Error(quoted + AcrossLongitude180Text(box));
  }
  // Also refuses 180 to -180, which has no width and was kept out of the branch above.
  if (!(box.west < box.east)) {
    throw Error(quoted + ": its west must be less than its east");
  }
  if (!(box.south < box.north)) {
    throw Error(quoted + ": its south must be less than its north");
  }
  if (box.south < kSouthernmostLatitude || box.north > kNorthernmostLatitude) {
    throw Error(quoted + ": UTM covers latitudes from " +
                IntegerText(static_cast<int64_t>(kSouthernmostLatitude)) +
                " to " +
                IntegerText(static_cast<int64_t>(kNorthernmostLatitude)));
  }
  return box;
}

UtmZone ZoneOfBox(const LonLatBox& box) {
  // A box that only touches the equator passes.
  if (box.south < 0 && box.north > 0) {
    throw Error(
        "the box crosses the equator, and a grid lies in one hemisphere: "
        "make one project north of it and one south of it");
  }
  // The middle picks the zone and the reach is measured from that zone's edges: 4 to 7 has its
  // middle at 5.5, so zone 31 (0 to 6), and its east is just within the one degree allowed.
  int zone = ZoneOfLongitude((box.west + box.east) / 2);
  double west_edge = ZoneWestEdge(zone);
  double east_edge = west_edge + 6;
  if (box.west < west_edge - kZoneReachDegrees ||
      box.east > east_edge + kZoneReachDegrees) {
    int first = ZoneOfLongitude(box.west);
    int last = ZoneOfLongitude(box.east);
    // 3 to 10 lies in zone 32 by its middle and reaches too far west, so it is split at that
    // zone's western edge, 6. 1 to 8 lies in zone 31 and reaches too far east, so the split is the
    // western edge of the last zone, 32: again 6.
    double split =
        ZoneWestEdge(box.west < west_edge - kZoneReachDegrees ? zone : last);
    throw Error("the box spans UTM zones " + IntegerText(first) + " to " +
                IntegerText(last) + ", and a grid lies in one zone: make " +
                "one project for each zone, split at longitude " +
                IntegerText(static_cast<int64_t>(split)));
  }
  // A box whose north is exactly 0 is southern; one whose south is 0 is northern.
  return MakeUtmZone(zone,
                     box.north <= 0 ? Hemisphere::kSouth : Hemisphere::kNorth);
}

UtmBounds UtmBoundsOfBox(const LonLatBox& box, UtmToLonLat* transform) {
  std::vector<double> x;
  std::vector<double> y;
  AppendRectangleEdges(box.west, box.south, box.east, box.north, kEdgePoints,
                       &x, &y);
  // The transform works in place: x and y go in as longitudes and latitudes and come out as
  // eastings and northings. One point that fails refuses the whole box, as bounds from the rest
  // could be too small.
  if (transform->TransformToUtm(x.data(), y.data(), x.size()) != x.size()) {
    throw Error("PROJ cannot put the box into UTM zone " +
                ZoneName(transform->zone()));
  }
  auto [west, east] = std::minmax_element(x.begin(), x.end());
  auto [south, north] = std::minmax_element(y.begin(), y.end());
  return {static_cast<int64_t>(std::floor(*west)),
          static_cast<int64_t>(std::floor(*south)),
          static_cast<int64_t>(std::ceil(*east)),
          static_cast<int64_t>(std::ceil(*north))};
}

std::string RegionFileText(UtmZone zone, const UtmBounds& bounds) {
  std::string text = "UTM zone " + IntegerText(zone.number) + "\n";
  text += IntegerText(bounds.west) + " " + IntegerText(bounds.north) + "\n";
  text += "datum WGS84 hemisphere ";
  text += zone.south ? "S\n" : "N\n";
  text += IntegerText(bounds.east) + " " + IntegerText(bounds.south) + "\n";
  return text;
}

// Values go in unescaped, so the caller must have checked them first: a space or line break in the
// image source would break the one-token rule.
std::string SettingsFileText(const ProjectSettings& settings, UtmZone zone) {
  std::string text = "# Chart sheets over the box " + settings.box_text +
                     " (west, south, east, north)\n# in UTM zone " +
                     ZoneName(zone) +
                     ".  Every KEY=VALUE is one token: no spaces.\n";
  text += "ChartType=" + settings.chart_type + "\n";
  text += "WorkPath=../work\nChartPath=../charts\nCLEAN=1\nDEBUG=0\n";
  text += "Hemisphere=";
  text += zone.south ? "S\n" : "N\n";
  if (!settings.image_source.empty()) {
    text += "ImageSource=" + settings.image_source + "\n";
  }
  return text;
}

}  // namespace chartkit::project
