// The conversion of a degree-minute token into decimal degrees (the first
// input byte picks the coordinate, the rest is the token):
// - a converted token starts with its degrees text, with '-' before it
//   exactly when the hemisphere letter is the coordinate's negative one;
// - what follows is nothing or '.' and digits without a trailing zero, and
//   read as a fraction it is the minutes over 60 to six significant digits
//   (or to ten decimals when the quotient is that small);
// - a token of the accepted form (one to three digits of degrees, '.',
//   minutes of digits with at most one '.', a capital hemisphere letter of
//   the coordinate's kind, within 90 or 180 degrees) with minutes from 0 up
//   to below 60 whose quotient stays clear of a whole degree always
//   converts, and every other token is an error that names the coordinate.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/number_text.h"
#include "fuzz/fuzz_check.h"
#include "tplfill/position.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const chartkit::tplfill::Coordinate& coordinate =
      chartkit::tplfill::kCoordinates[data[0] % 4];
  std::string_view token(reinterpret_cast<const char*>(data + 1), size - 1);

  // The accepted form, matched here independently of the program: one to
  // three digits, '.', digits with at most one '.' (at least one digit when
  // there is a '.'), and a capital letter of the coordinate's kind.
  const bool latitude = coordinate.negative_letter == 'S';
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t point = token.find('.');
  bool form_ok = point != std::string_view::npos && point >= 1 && point <= 3;
  for (size_t i = 0; form_ok && i < point; ++i) form_ok = is_digit(token[i]);
  size_t letter = point == std::string_view::npos ? point : point + 1;
  int points = 0;
  int digits = 0;
  while (form_ok && letter < token.size() &&
         (is_digit(token[letter]) || token[letter] == '.')) {
    if (token[letter] == '.')
      ++points;
    else
      ++digits;
    ++letter;
  }
  form_ok = form_ok && points <= 1 && (points == 0 || digits > 0) &&
            letter < token.size() &&
            std::string_view(latitude ? "NS" : "EW").find(token[letter]) !=
                std::string_view::npos;
  double minutes = 0;
  if (form_ok) {
    minutes =
        chartkit::NumberFromText(token.substr(point + 1, letter - point - 1));
    double degrees =
        std::strtod(std::string(token.substr(0, point)).c_str(), nullptr);
    // Past the limit is an error whatever the minutes.
    if (minutes < 60 && degrees * 60 + minutes > (latitude ? 90 : 180) * 60) {
      form_ok = false;
    }
  }
  bool minutes_ok = minutes >= 0 && minutes < 60;
  // Quotients at or above this round to 1 at six significant digits.
  bool clear_of_whole = minutes / 60 < 0.9999995 * (1 - 1e-12);
  bool rounds_to_whole = minutes / 60 >= 0.9999995 * (1 + 1e-12);

  std::string text;
  try {
    text = chartkit::tplfill::DecimalDegreesText(token, coordinate, "token");
  } catch (const chartkit::Error& error) {
    Check(!(form_ok && minutes_ok && clear_of_whole),
          "a well-formed token with minutes below 60 converts");
    // A message quoting a token of kilobytes is shortened in the middle;
    // the file's reader still names the token by its place in the file.
    Check(token.size() > 1000 ||
              std::string_view(error.what()).find(coordinate.name) !=
                  std::string_view::npos,
          "the error names the coordinate");
    return 0;
  }
  Check(form_ok && minutes_ok && !rounds_to_whole,
        "only a well-formed token with minutes below 60 converts");

  std::string degrees(token.substr(0, point));
  if (token[letter] == coordinate.negative_letter) degrees.insert(0, "-");
  Check(text.compare(0, degrees.size(), degrees) == 0,
        "the result starts with the degrees text");
  std::string_view fraction = std::string_view(text).substr(degrees.size());
  if (fraction.empty()) {
    Check(minutes / 60 < 5.000001e-11,
          "only a quotient below the tenth decimal leaves no fraction");
    return 0;
  }
  Check(fraction[0] == '.' && fraction.size() >= 2,
        "the fraction is '.' and digits");
  for (char c : fraction.substr(1)) {
    Check(c >= '0' && c <= '9', "the fraction has only digits");
  }
  Check(fraction.back() != '0', "no trailing zero");

  double quotient = minutes / 60;
  double written = std::strtod(("0" + std::string(fraction)).c_str(), nullptr);
  double tolerance = std::fmax(quotient * 5.000001e-6, 5.000001e-11);
  Check(std::fabs(written - quotient) <= tolerance,
        "the fraction is the minutes over 60, rounded");
  Check(fraction.size() <= 11, "at most ten decimals");
  return 0;
}
