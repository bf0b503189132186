#include "common/number_text.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>

namespace chartkit {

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

}  // namespace chartkit
