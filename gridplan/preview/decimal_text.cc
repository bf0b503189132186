#include "gridplan/preview/decimal_text.h"

#include <charconv>
#include <cmath>

#include "common/number_text.h"

namespace chartkit::gridplan::preview {

void AppendInteger(std::string& text, int64_t value) {
  char buffer[kIntegerTextCapacity];
  text.append(IntegerTextInto(value, buffer));
}

void AppendFixed(std::string& text, double value, int decimals) {
  // Finite doubles in fixed notation need at most 309 integer digits.
  char buffer[352];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::fixed, decimals);
  text.append(buffer, result.ptr);
}

void AppendShortest(std::string& text, double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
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

}  // namespace chartkit::gridplan::preview
