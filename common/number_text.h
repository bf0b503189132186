// Numbers read from text and written as text.  Every number the programs
// write, in output files and in messages, is formatted here; none depends
// on the locale.
#ifndef CHARTKIT_COMMON_NUMBER_TEXT_H_
#define CHARTKIT_COMMON_NUMBER_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

// The longest leading part of TEXT that is a floating-point number in the C
// locale's syntax, converted to the nearest double: leading separators are
// skipped; decimal with an optional exponent, hexadecimal after 0x or 0X, and
// inf, infinity and nan in any case are accepted.  A text with no such part
// gives 0.  Bytes after a NUL byte are not looked at.
double NumberFromText(std::string_view text);

// TEXT when it is wholly a plain decimal number ("12", "-0.5", "7.25"):
// digits with at most one point, an optional leading '-'; nothing else,
// not even a space.  Nullopt otherwise.
std::optional<double> PlainDecimal(std::string_view text);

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

// Appends IntegerText(VALUE) to TEXT.
void AppendInteger(std::string& text, int64_t value);

// VALUE with DIGITS significant digits, as printf's "%.DIGITSg" writes it:
// trailing zeros dropped, an exponent only when the value is very small or
// large ("0.504167", "0.5", "1.66667e-05").
std::string SignificantText(double value, int digits);

// VALUE with exactly DECIMALS digits after the point ("-0.50" for -0.5 and 2
// decimals).  VALUE must be finite.
std::string FixedText(double value, int decimals);
void AppendFixed(std::string& text, double value, int decimals);

// The shortest decimal text that reads back as VALUE ("0.1", "1e+20").
// VALUE must be finite.
void AppendShortest(std::string& text, double value);

// The shortest text without an exponent that reads back as VALUE ("1000",
// "0.5").  VALUE must be finite.
void AppendShortestFixed(std::string& text, double value);

// VALUE with 17 significant digits ("inf" and "nan" as such), for messages
// that quote a number read from a file: the text reads back as the same
// double, though it is not always the shortest that does
// ("1.0000000000000001e+300" for 1e300).
std::string RoundTripText(double value);

// Degrees in the GeoJSON preview are written with this many decimals (about
// 0.1 mm on the ground).
inline constexpr int kDegreeDecimals = 9;

// Room WriteDegrees needs: a sign, up to 10 integer digits, the point and
// the decimals.
inline constexpr int kMaxDegreeChars = 1 + 10 + 1 + kDegreeDecimals;

// Writes DEGREES (|DEGREES| < 1e9) with kDegreeDecimals decimals, rounded
// to the nearest unit of the last decimal, at OUT and returns the end.  A
// value that rounds to zero is written without a sign.  For loops that must
// not allocate.
char* WriteDegrees(char* out, double degrees);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_NUMBER_TEXT_H_
