#include "common/chart_type.h"

#include <algorithm>

namespace chartkit {

bool IsChartTypeCode(std::string_view text) {
  return std::find(kChartTypeCodes.begin(), kChartTypeCodes.end(), text) !=
         kChartTypeCodes.end();
}

std::string ChartTypeCodeList() {
  std::string list;
  for (std::string_view code : kChartTypeCodes) {
    if (!list.empty()) list += ", ";
    list += code;
  }
  return list;
}

}  // namespace chartkit
