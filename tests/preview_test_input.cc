#include "tests/preview_test_input.h"

#include "common/chart_type.h"
#include "gridplan/grid.h"
#include "common/utm_zone.h"
#include "gridplan/sheet_name.h"

namespace chartkit::test {

gridplan::preview::PreviewInput MakePreviewInput(const std::string& chart_type,
                                                 const std::string& number,
                                                 double left, double bottom,
                                                 double right, double top) {
  gridplan::preview::PreviewInput input;
  input.chart_type = *FindChartType(chart_type);
  input.zone_letter = gridplan::ZoneLetter(number);
  input.region.number = number;
  input.region.left = left;
  input.region.bottom = bottom;
  input.region.right = right;
  input.region.top = top;
  input.grid = gridplan::SnapGrid(
      input.region,
      {input.chart_type.sheet_width, input.chart_type.sheet_height},
      "TerraFetcherRegion.txt");
  if (std::optional<int> zone = ParseUtmZoneNumber(number)) {
    input.zone = UtmZone{*zone, false};
  }
  return input;
}

}  // namespace chartkit::test
