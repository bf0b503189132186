// Chart type codes: two lower-case letters, the image kind (u colour photo,
// p black-and-white photo, t topographic map) and the sheet size (s smaller,
// b bigger).  Compared exactly and case-sensitively.
#ifndef CHARTKIT_COMMON_CHART_TYPE_H_
#define CHARTKIT_COMMON_CHART_TYPE_H_

#include <array>
#include <string>
#include <string_view>

namespace chartkit {

inline constexpr std::array<std::string_view, 6> kChartTypeCodes = {
    "us", "ub", "ps", "pb", "ts", "tb"};

bool IsChartTypeCode(std::string_view text);

// "us, ub, ps, pb, ts, tb", for messages that list what would be accepted.
std::string ChartTypeCodeList();

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_CHART_TYPE_H_
