// Sheet names: the chart type code, the zone letter of the region number,
// and the leading characters of the sheet's lower corner coordinates.
#ifndef CHARTKIT_GRIDPLAN_SHEET_NAME_H_
#define CHARTKIT_GRIDPLAN_SHEET_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chartkit::gridplan {

// "k" for the region number text "11" up to "v" for "22" (the letter whose
// place in the alphabet is the number); empty for any other text, "011" and
// "17a" included.  The text is compared, never converted.
std::string ZoneLetter(const std::string& region_number);

// How many leading characters of the x and y texts a sheet name keeps.
struct NameDigits {
  size_t x;
  size_t y;
};

// 4 and 5 for "us", 3 and 4 for any other chart type.
NameDigits NameDigitsFor(std::string_view chart_type);

// The first COUNT characters of TEXT, or all of it when it is shorter.
inline std::string_view LeadingChars(std::string_view text, size_t count) {
  return text.substr(0, count);
}

// CHART_TYPE + ZONE_LETTER + the leading characters of the decimal texts of
// X and Y.  The tile list adds ".jpg".  The planner's sheet loop builds the
// same name from NameDigitsFor() without allocating.
std::string SheetName(const std::string& chart_type,
                      const std::string& zone_letter, int64_t x, int64_t y);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_SHEET_NAME_H_
