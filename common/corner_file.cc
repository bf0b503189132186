#include "common/corner_file.h"

#include <cmath>
#include <cstdio>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/tokens.h"

namespace chartkit {

namespace {

int64_t RoundUp(double degrees) {
  return static_cast<int64_t>(
      std::ceil(degrees * static_cast<double>(kMicroMinutesPerDegree)));
}

int64_t RoundDown(double degrees) {
  return static_cast<int64_t>(
      std::floor(degrees * static_cast<double>(kMicroMinutesPerDegree)));
}

// The last minutes of a degree, in millionths, that the header filler
// reads as a fraction: it divides the minutes by 60 and rounds to six
// significant digits, so from 59.99997 minutes on it reads a whole degree,
// which its position form cannot add to the degrees written.
constexpr int64_t kLastReadableMicroMinutes = 59'999'969;

// VALUE, rounded toward DIRECTION (+1 up, -1 down), moved on the same way
// out of the last 0.03 millionths of a degree (5 cm) before a whole
// degree: up to that degree, or down to kLastReadableMicroMinutes.
int64_t Readable(int64_t value, int direction) {
  const int64_t magnitude = value < 0 ? -value : value;
  const int64_t rest = magnitude % kMicroMinutesPerDegree;
  if (rest <= kLastReadableMicroMinutes) return value;
  // Up grows a positive value's magnitude and shrinks a negative one's.
  const bool grow = (value > 0) == (direction > 0);
  const int64_t moved =
      magnitude - rest +
      (grow ? kMicroMinutesPerDegree : kLastReadableMicroMinutes);
  return value < 0 ? -moved : moved;
}

}  // namespace

std::string DegreeMinuteText(int64_t micro_minutes, char positive,
                             char negative) {
  char letter = micro_minutes < 0 ? negative : positive;
  int64_t magnitude = micro_minutes < 0 ? -micro_minutes : micro_minutes;
  long long degrees = magnitude / kMicroMinutesPerDegree;
  long long rest = magnitude % kMicroMinutesPerDegree;
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%02lld.%06lld%c", degrees,
                rest / 1'000'000, rest % 1'000'000, letter);
  return text;
}

std::string CornerFileText(const LatLonBox& box) {
  return DegreeMinuteText(Readable(RoundUp(box.north), 1), 'N', 'S') + " " +
         DegreeMinuteText(Readable(RoundDown(box.west), -1), 'E', 'W') + "\n" +
         DegreeMinuteText(Readable(RoundDown(box.south), -1), 'N', 'S') + " " +
         DegreeMinuteText(Readable(RoundUp(box.east), 1), 'E', 'W') + "\n";
}

void ReadCornerTokens(TokenReader* reader, const std::string& source,
                      const CornerTokenVisitor& visit) {
  std::string token;
  for (size_t i = 0; i < kCornerTokenNames.size(); ++i) {
    if (!reader->Next(&token)) {
      throw Error(source + ": holds " + IntegerText(static_cast<int64_t>(i)) +
                  " token(s) where four positions are needed (latitude and "
                  "longitude of two positions, e.g. 41.30.25N 071.15.5W); " +
                  "the " + std::string(kCornerTokenNames[i]) + " is missing");
    }
    visit(i, token,
          source + ": token " + IntegerText(static_cast<int64_t>(i + 1)));
  }
}

void ReadCornerFile(const std::string& path, const CornerTokenVisitor& visit) {
  InputFile file;
  file.OpenOrThrow(path);
  TokenReader reader(&file);
  ReadCornerTokens(&reader, path, visit);
}

}  // namespace chartkit
