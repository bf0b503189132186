#include "common/sheet_margin.h"

#include <string_view>

namespace chartkit {

double SheetMarginMetres(const ChartType& type) {
  return kSheetMarginPixels * static_cast<double>(type.sheet_width) /
         type.pixel_width;
}

double SheetMarginMetres(const Sheet& sheet) {
  const ChartType* type =
      FindChartType(std::string_view(sheet.image_name).substr(0, 2));
  return type == nullptr ? 0 : SheetMarginMetres(*type);
}

Sheet GrownSheet(const Sheet& sheet, double metres) {
  Sheet grown = sheet;
  grown.east_min -= metres;
  grown.east_max += metres;
  grown.north_min -= metres;
  grown.north_max += metres;
  return grown;
}

}  // namespace chartkit
