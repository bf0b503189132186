#include "gridplan/preview/plan_edges.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/number_text.h"
#include "common/settings.h"
#include "common/sheet_margin.h"
#include "common/tile_list.h"
#include "common/utm_projection.h"
#include "common/utm_zone.h"
#include "gridplan/preview/across_180.h"
#include "gridplan/preview/antimeridian.h"
#include "gridplan/preview/layout.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan::preview {

namespace {

// Points per edge: a UTM rectangle's edges curve in latitude and
// longitude, and its extremes may lie between its corners.
constexpr int kEdgeSteps = 32;

// "latitude 42.1164 to 42.1342, longitude -80.1188 to -80.0907", or a
// note when PROJ cannot place the box.  The longitudes are unwrapped
// around the zone's central meridian before their extremes are taken, so
// that a box across longitude 180 (zones 1 and 60) spans its few degrees
// and not the rest of the world; both ends are then moved into
// [-180, 180], the west greater than the east across 180, as in the
// GeoJSON's bbox.
std::string LonLatText(const Box& box, UtmToLonLat* projection) {
  std::vector<double> x;
  std::vector<double> y;
  AppendRectangleEdges(box.min_x, box.min_y, box.max_x, box.max_y, kEdgeSteps,
                       &x, &y);
  if (projection->Transform(x.data(), y.data(), x.size()) != x.size()) {
    return "beyond what PROJ can place in the zone";
  }
  const double centre = CentralMeridian(projection->zone());
  for (double& lon : x) lon = UnwrapLongitude(lon, centre);
  auto [west, east] = std::minmax_element(x.begin(), x.end());
  auto [south, north] = std::minmax_element(y.begin(), y.end());
  return "latitude " + FixedText(*south, 4) + " to " + FixedText(*north, 4) +
         ", longitude " + FixedText(*west + PointShift(*west), 4) + " to " +
         FixedText(*east + PointShift(*east), 4);
}

std::string EdgesText(const Plan& plan, UtmToLonLat* projection) {
  std::string text = "Region " + ZoneName(projection->zone()) + ": " +
                     LonLatText(RegionBox(plan.region), projection) + ".\n";
  int64_t sheets = SheetCount(plan.grid);
  if (sheets == 0) return text;
  int64_t outside = OutsideSheetCount(plan.grid, RegionBox(plan.region));
  text += "Grid of " + IntegerText(sheets) +
          (sheets == 1 ? " sheet: " : " sheets: ") +
          LonLatText(GridBox(plan.grid), projection) + "; " +
          IntegerText(outside) + (outside == 1 ? " lies" : " lie") +
          " wholly outside the region.\n";
  return text;
}

// The warning of sheets across 180, or "".
std::string Across180Warning(const Plan& plan, UtmToLonLat* projection) {
  const SheetsAcross180 across = FindSheetsAcross180(
      plan.grid, SheetMarginMetres(plan.chart_type), projection);
  if (across.count == 0) return {};
  const SheetPlace& first = across.first;
  std::string text =
      IntegerText(across.count) + " of the " +
      IntegerText(SheetCount(plan.grid)) + " sheets " +
      (across.count == 1 ? "reaches" : "reach") +
      " across longitude 180 with the margin of imagery around each, the "
      "first " +
      SheetName(plan.chart_type, plan.zone_letter, first.x, first.y) +
      " (eastings " + IntegerText(first.x) + " to " +
      IntegerText(TileListHighBound(first.x + plan.grid.w)) + ", northings " +
      IntegerText(first.y) + " to " +
      IntegerText(TileListHighBound(first.y + plan.grid.h)) +
      "); charts across 180 cannot be made, so the chart maker refuses ";
  text += across.count == 1 ? "it and it gets" : "them and they get";
  return text +
         " no chart (plan the region on this zone's side of 180, and the "
         "part beyond it in zone " +
         (projection->zone().number == 1 ? "60" : "1") + ")";
}

}  // namespace

LonLatReport PlanLonLatReport(const Plan& plan) {
  std::optional<int> number = ParseUtmZoneNumber(plan.region.number);
  if (!number) {
    return {"", "Region '" + plan.region.number +
                    "' is no UTM zone from 1 to 60: no latitude and "
                    "longitude.\n"};
  }
  UtmToLonLat projection(
      MakeUtmZone(*number, SettingsHemisphere(plan.settings)));
  return {Across180Warning(plan, &projection), EdgesText(plan, &projection)};
}

}  // namespace chartkit::gridplan::preview
