// The chart types: everything the toolkit knows about each one, in one
// table.  A code is two lower-case letters, the image kind (u colour photo,
// p black-and-white photo, t topographic map) and the sheet size (s smaller,
// b bigger); codes are compared exactly and case-sensitively.
#ifndef CHARTKIT_COMMON_CHART_TYPE_H_
#define CHARTKIT_COMMON_CHART_TYPE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace chartkit {

struct ChartType {
  std::string_view code;  // "us"
  // The ground one sheet covers, in metres: its step along x (easting) and
  // along y (northing).
  int32_t sheet_width = 0;
  int32_t sheet_height = 0;
  // How many leading characters of the decimal texts of a sheet's lower
  // corner x and y go into its name.
  size_t name_x_chars = 0;
  size_t name_y_chars = 0;
  // What a chart header says about the image: its title, its size in
  // pixels and its scale (1:scale).
  std::string_view title;
  int32_t pixel_width = 0;
  int32_t pixel_height = 0;
  int32_t scale = 0;
};

// Every chart type, in the order messages and usage texts list them.
std::span<const ChartType> ChartTypes();

// The chart type whose code is exactly CODE, or nullptr.
const ChartType* FindChartType(std::string_view code);

// The codes in table order joined by ", ", the last two by LAST_JOINER:
// "us, ub, ps, pb, ts, tb" or, with " or ", "us, ub, ps, pb, ts or tb".
std::string ChartTypeCodeList(std::string_view last_joiner = ", ");

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_CHART_TYPE_H_
