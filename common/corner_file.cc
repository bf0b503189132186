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
  return DegreeMinuteText(RoundUp(box.north), 'N', 'S') + " " +
         DegreeMinuteText(RoundDown(box.west), 'E', 'W') + "\n" +
         DegreeMinuteText(RoundDown(box.south), 'N', 'S') + " " +
         DegreeMinuteText(RoundUp(box.east), 'E', 'W') + "\n";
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
