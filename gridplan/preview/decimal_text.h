// Numbers of the preview files as decimal text: integers, pixel values with
// a fixed number of decimals, the shortest round-trip text of a double, and
// degrees as GeoJSON positions hold them.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_DECIMAL_TEXT_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_DECIMAL_TEXT_H_

#include <cstdint>
#include <string>

namespace chartkit::gridplan::preview {

// VALUE in plain decimal.
void AppendInteger(std::string& text, int64_t value);

// VALUE with exactly DECIMALS digits after the point ("-0.50" for -0.5 and
// 2 decimals).  VALUE must be finite.
void AppendFixed(std::string& text, double value, int decimals);

// The shortest decimal text that reads back as VALUE ("0.1", "1e+20").
// VALUE must be finite.
void AppendShortest(std::string& text, double value);

// Degrees are written with this many decimals (about 0.1 mm on the ground).
inline constexpr int kDegreeDecimals = 9;

// Room WriteDegrees needs: a sign, up to 10 integer digits, the point and
// the decimals.
inline constexpr int kMaxDegreeChars = 1 + 10 + 1 + kDegreeDecimals;

// Writes DEGREES (|DEGREES| < 1e9) with kDegreeDecimals decimals, rounded
// to the nearest unit of the last decimal, at OUT and returns the end.  A
// value that rounds to zero is written without a sign.
char* WriteDegrees(char* out, double degrees);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_DECIMAL_TEXT_H_
