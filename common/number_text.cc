#include "common/number_text.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>

namespace chartkit {

namespace {

// Finite doubles in fixed notation need at most 309 integer digits and the
// decimals asked for; the callers ask for at most a few dozen.
constexpr size_t kDoubleTextCapacity = 352;

std::string DoubleText(double value, std::chars_format format, int precision) {
  char buffer[kDoubleTextCapacity];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

double NumberFromText(std::string_view text) {
  // strtod needs a terminated string and follows LC_NUMERIC; the C locale is
  // pinned so that the decimal point is always '.'.
  std::string terminated(text);
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(terminated.c_str(), nullptr, c_locale);
}

std::string IntegerText(int64_t value) {
  char digits[kIntegerTextCapacity];
  return std::string(IntegerTextInto(value, digits));
}

void AppendInteger(std::string& text, int64_t value) {
  char digits[kIntegerTextCapacity];
  text.append(IntegerTextInto(value, digits));
}

std::string SignificantText(double value, int digits) {
  return DoubleText(value, std::chars_format::general, digits);
}

std::string FixedText(double value, int decimals) {
  return DoubleText(value, std::chars_format::fixed, decimals);
}

void AppendFixed(std::string& text, double value, int decimals) {
  char buffer[kDoubleTextCapacity];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::fixed, decimals);
  text.append(buffer, result.ptr);
}

void AppendShortest(std::string& text, double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

void AppendShortestFixed(std::string& text, double value) {
  char buffer[kDoubleTextCapacity];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::fixed);
  text.append(buffer, result.ptr);
}

std::string RoundTripText(double value) {
  return DoubleText(value, std::chars_format::general, 17);
}

}  // namespace chartkit
