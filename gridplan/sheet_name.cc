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

namespace {

// The first COUNT characters of TEXT, or all of it when it is shorter.
std::string_view LeadingChars(std::string_view text, size_t count) {
  return text.substr(0, count);
}

}  // namespace

SheetNamer::SheetNamer(const ChartType& chart_type,
                       std::string_view zone_letter)
    : x_chars_(chart_type.name_x_chars),
      y_chars_(chart_type.name_y_chars),
      head_size_(chart_type.code.size() + zone_letter.size()),
      column_size_(head_size_) {
  name_.append(chart_type.code).append(zone_letter);
}

void SheetNamer::SetColumn(int64_t x) {
  char buffer[kIntegerTextCapacity];
  name_.resize(head_size_);
  name_.append(LeadingChars(IntegerTextInto(x, buffer), x_chars_));
  column_size_ = name_.size();
}

std::string_view SheetNamer::Name(int64_t y) {
  char buffer[kIntegerTextCapacity];
  name_.resize(column_size_);
  name_.append(LeadingChars(IntegerTextInto(y, buffer), y_chars_));
  return name_;
}

std::string SheetName(const ChartType& chart_type, std::string_view zone_letter,
                      int64_t x, int64_t y) {
  SheetNamer namer(chart_type, zone_letter);
  namer.SetColumn(x);
  return std::string(namer.Name(y));
}

}  // namespace chartkit::gridplan
