#include "gridplan/sheet_name.h"

#include "common/number_text.h"

namespace chartkit::gridplan {

std::string ZoneLetter(const std::string& region_number) {
  if (region_number.size() != 2) return "";
  char tens = region_number[0];
  char ones = region_number[1];
  if (tens < '1' || tens > '2' || ones < '0' || ones > '9') return "";
  int number = (tens - '0') * 10 + (ones - '0');
  if (number < 11 || number > 22) return "";
  return std::string(1, static_cast<char>('a' + number - 1));
}

NameDigits NameDigitsFor(std::string_view chart_type) {
  if (chart_type == "us") return {4, 5};
  return {3, 4};
}

std::string SheetName(const std::string& chart_type,
                      const std::string& zone_letter, int64_t x, int64_t y) {
  NameDigits digits = NameDigitsFor(chart_type);
  char x_buffer[kIntegerTextCapacity];
  char y_buffer[kIntegerTextCapacity];
  std::string name = chart_type + zone_letter;
  name += LeadingChars(IntegerTextInto(x, x_buffer), digits.x);
  name += LeadingChars(IntegerTextInto(y, y_buffer), digits.y);
  return name;
}

}  // namespace chartkit::gridplan
