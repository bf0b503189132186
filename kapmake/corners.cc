#include "kapmake/corners.h"

#include <algorithm>
#include <vector>

#include "common/error.h"
#include "common/output_file.h"
#include "common/sheet_edges.h"
#include "common/sheet_margin.h"
#include "common/spatial_ref.h"
#include "common/utm_zone.h"

namespace chartkit::kapmake {

namespace {

// Steps along each edge.  An edge of the largest sheets, 192 km, then
// advances under 200 m a step; along so short a piece the curve departs
// from its chord by well under a millimetre.
constexpr int kStepsPerEdge = 1024;

}  // namespace

LatLonBox SheetLatLonBox(const Sheet& sheet, Hemisphere hemisphere) {
  EdgePoints edges = SheetEdgePoints(sheet, kStepsPerEdge);
  std::vector<double>& x = edges.x;
  std::vector<double>& y = edges.y;
  UtmZone zone = SheetZone(sheet, hemisphere);
  PointTransform projection(SpatialRef::FromEpsg(UtmEpsgCode(zone)),
                            SpatialRef::FromEpsg(kWgs84));
  if (!projection.Transform(&x, &y)) {
    throw Error("tile-list sheet " + sheet.image_name +
                " lies outside UTM zone " + ZoneName(zone) +
                "'s domain; PROJ cannot convert its edges");
  }
  // Longitudes are taken on the zone's side of the 180th meridian, so that
  // a sheet reaching across it shows as such instead of wrapping round.
  double central = CentralMeridian(zone);
  for (double& lon : x) lon = UnwrapLongitude(lon, central);
  LatLonBox box;
  box.west = *std::min_element(x.begin(), x.end());
  box.east = *std::max_element(x.begin(), x.end());
  box.south = *std::min_element(y.begin(), y.end());
  box.north = *std::max_element(y.begin(), y.end());
  if (box.west < -180 || box.east > 180) {
    throw Error("tile-list sheet " + sheet.image_name +
                " reaches across the 180th meridian; charts across it are "
                "not supported");
  }
  return box;
}

void WriteCornerFile(const std::string& path, const Sheet& sheet,
                     Hemisphere hemisphere) {
  std::string text = CornerFileText(
      SheetLatLonBox(GrownSheet(sheet, SheetMarginMetres(sheet)), hemisphere));
  OutputFile file(path);
  file.Open();
  file.Write(text);
  file.Finish();
  file.Commit();
}

}  // namespace chartkit::kapmake
