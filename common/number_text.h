// Numbers read from text and written as text.
#ifndef CHARTKIT_COMMON_NUMBER_TEXT_H_
#define CHARTKIT_COMMON_NUMBER_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chartkit {

// The longest leading part of TEXT that is a floating-point number in the C
// locale's syntax, converted to the nearest double: leading separators are
// skipped; decimal with an optional exponent, hexadecimal after 0x or 0X, and
// inf, infinity and nan in any case are accepted.  A text with no such part
// gives 0.  Bytes after a NUL byte are not looked at.
double NumberFromText(std::string_view text);

// VALUE in plain decimal digits, with a leading '-' when negative and
// without leading zeros, spaces or digit grouping.
std::string IntegerText(int64_t value);

// Room for the longest IntegerText, "-9223372036854775808".
inline constexpr size_t kIntegerTextCapacity = 20;

// IntegerText written into BUFFER, which holds kIntegerTextCapacity bytes;
// returns the text in place.  For loops that must not allocate.
inline std::string_view IntegerTextInto(int64_t value, char* buffer) {
  auto result = std::to_chars(buffer, buffer + kIntegerTextCapacity, value);
  return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_NUMBER_TEXT_H_
