#include "common/number_text.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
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

std::optional<double> PlainDecimal(std::string_view text) {
  size_t digits = 0;
  size_t points = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else if (!(c == '-' && i == 0)) {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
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

char* WriteDegrees(char* out, double degrees) {
  // The value is rounded to a whole number of units of the last decimal
  // and written as two integers, which is several times faster than
  // formatting the double in fixed notation.
  static_assert(kDegreeDecimals == 9);
  constexpr int64_t kUnitsPerDegree = 1'000'000'000;
  int64_t units = std::llround(degrees * kUnitsPerDegree);
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  out = std::to_chars(out, out + 10, units / kUnitsPerDegree).ptr;
  *out++ = '.';
  int64_t fraction = units % kUnitsPerDegree;
  for (int i = kDegreeDecimals - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + kDegreeDecimals;
}

}  // namespace chartkit
