// Sheet names: the chart type code, the zone letter of the region number,
// and the leading characters of the sheet's lower corner coordinates.
#ifndef CHARTKIT_GRIDPLAN_SHEET_NAME_H_
#define CHARTKIT_GRIDPLAN_SHEET_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/chart_type.h"

namespace chartkit::gridplan {

// "k" for the region number text "11" up to "v" for "22" (the letter whose
// place in the alphabet is the number); empty for any other text, "011" and
// "17a" included.  The text is compared, never converted.
std::string ZoneLetter(const std::string& region_number);

// A sheet's name: the chart type code, ZONE_LETTER, and the leading
// name_x_chars and name_y_chars of the decimal texts of the sheet's lower
// corner x and y (a text shorter than that is taken whole).  The tile list
// adds ".jpg".
//
// SheetNamer names the sheets of one grid column by column without
// allocating per sheet: the part of the name that depends on x is built
// once per column.
class SheetNamer {
 public:
  SheetNamer(const ChartType& chart_type, std::string_view zone_letter);

  // Starts the column of sheets whose lower corner has X.
  void SetColumn(int64_t x);

  // The name of the current column's sheet whose lower corner has Y.  The
  // text stays valid until the next call of SetColumn or Name.
  std::string_view Name(int64_t y);

  // How many leading characters of the x and y texts a name keeps.
  size_t x_chars() const { return x_chars_; }
  size_t y_chars() const { return y_chars_; }

 private:
  size_t x_chars_;  // leading characters of the x text kept
  size_t y_chars_;  // leading characters of the y text kept
  size_t head_size_;
  size_t column_size_;
  std::string name_;
};

// The name of the one sheet whose lower corner is (X, Y).
std::string SheetName(const ChartType& chart_type, std::string_view zone_letter,
                      int64_t x, int64_t y);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_SHEET_NAME_H_
