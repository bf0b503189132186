#include "tplfill/position.h"

#include <cmath>

#include "common/corner_file.h"
#include "common/error.h"
#include "common/number_text.h"
#include "tplfill/position_form.h"

namespace chartkit::tplfill {

namespace {

constexpr std::string_view kHemisphereLetters = "NEWS";
constexpr std::string_view kExpectedForm =
    "expected degrees, '.', minutes and a hemisphere letter N, E, W or S, "
    "e.g. 41.30.25N";

// "WHERE 'TOKEN' (COORDINATE)".  Messages are built with append: g++ 12
// warns falsely about operator+ with a literal on the left.
std::string TokenText(std::string_view where, std::string_view token,
                      const Coordinate& coordinate) {
  std::string text(where);
  text.append(" '").append(token).append("' (").append(coordinate.name);
  text.append(")");
  return text;
}

[[noreturn]] void FailForm(std::string_view where, std::string_view token,
                           const Coordinate& coordinate,
                           std::string_view fault) {
  throw Error(TokenText(where, token, coordinate) + " " + std::string(fault) +
              "; " + std::string(kExpectedForm));
}

[[noreturn]] void FailMinutes(std::string_view where, std::string_view token,
                              const Coordinate& coordinate,
                              std::string_view minutes,
                              std::string_view fault) {
  throw Error(TokenText(where, token, coordinate) + ": minutes '" +
              std::string(minutes) + "' " + std::string(fault));
}

}  // namespace

std::string FractionText(double quotient) {
  std::string text = SignificantText(quotient, 6);
  if (text.find('e') == std::string::npos) return text;
  // Too small for six significant digits without an exponent: ten fixed
  // decimals keep the text a plain fraction that can follow the degrees.
  text = FixedText(quotient, 10);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string DecimalDegreesText(std::string_view token,
                               const Coordinate& coordinate,
                               std::string_view where) {
  CheckPositionForm(token, coordinate, where);
  size_t point = token.find('.');
  if (point == std::string_view::npos) {
    FailForm(where, token, coordinate, "has no '.'");
  }
  size_t hemisphere = token.find_first_of(kHemisphereLetters);
  if (hemisphere == std::string_view::npos) {
    FailForm(where, token, coordinate, "has no hemisphere letter");
  }
  if (hemisphere < point) {
    FailForm(where, token, coordinate,
             "has its hemisphere letter before the '.'");
  }
  std::string_view minutes_text =
      token.substr(point + 1, hemisphere - point - 1);
  double minutes = NumberFromText(minutes_text);
  if (!(minutes >= 0 && minutes < 60)) {
    FailMinutes(where, token, coordinate, minutes_text,
                "are not a number from 0 up to below 60");
  }
  // -0 minutes are zero minutes: a sign on the fraction would be lost when
  // its leading digit is dropped below.
  if (minutes == 0) minutes = 0;
  std::string fraction = FractionText(minutes / 60);
  if (fraction[0] != '0') {
    FailMinutes(where, token, coordinate, minutes_text,
                "round to a whole degree at six significant digits");
  }
  std::string text;
  if (token[hemisphere] == coordinate.negative_letter) text.push_back('-');
  text.append(token.substr(0, point));
  text.append(fraction, 1);
  return text;
}

void ReadPositions(const std::string& path, HeaderFields* fields) {
  ReadCornerFile(path, [fields](size_t index, const std::string& token,
                                const std::string& where) {
    const Coordinate& coordinate = kCoordinates[index];
    (*fields)[coordinate.field] = DecimalDegreesText(token, coordinate, where);
  });
}

}  // namespace chartkit::tplfill
