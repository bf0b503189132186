#include "common/chart_type.h"

namespace chartkit {

namespace {

constexpr std::string_view kColourPhoto =
    "Color Photo - not for navigational use";
constexpr std::string_view kGreyPhoto = "B&W Photo - not for navigational use";
constexpr std::string_view kTopoMap = "Topo Chart - not for navigational use";

// "us" sheets are only 750 m wide, so their names keep one more character
// of each corner text than the others do, which tells neighbouring sheets
// apart.
constexpr ChartType kChartTypes[] = {
    // code, sheet w, h (m), name chars x, y, title, pixels w, h, scale
    {"us", 750, 500, 4, 5, kColourPhoto, 3000, 2000, 15000},
    {"ub", 12000, 8000, 3, 4, kColourPhoto, 3000, 2000, 15000},
    {"ps", 3000, 2000, 3, 4, kGreyPhoto, 3000, 2000, 15000},
    {"pb", 24000, 16000, 3, 4, kGreyPhoto, 3000, 2000, 15000},
    {"ts", 12000, 8000, 3, 4, kTopoMap, 3000, 2000, 30000},
    {"tb", 192000, 128000, 3, 4, kTopoMap, 3000, 2000, 30000},
};

}  // namespace

std::span<const ChartType> ChartTypes() { return kChartTypes; }

const ChartType* FindChartType(std::string_view code) {
  for (const ChartType& type : kChartTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

std::string ChartTypeCodeList(std::string_view last_joiner) {
  std::string list;
  const std::span<const ChartType> types = ChartTypes();
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) list += i + 1 == types.size() ? last_joiner : ", ";
    list += types[i].code;
  }
  return list;
}

}  // namespace chartkit
