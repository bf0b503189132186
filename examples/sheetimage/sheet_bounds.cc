#include "examples/sheetimage/sheet_bounds.h"

#include <charconv>
#include <vector>

#include "common/error.h"
#include "common/tokens.h"

namespace chartkit::sheetimage {

namespace {

// TEXT as a whole decimal integer, or false.
bool WholeInteger(const std::string& text, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

SheetBounds ParseSheetLine(std::string_view line) {
  auto fail = [&](const std::string& what) -> SheetBounds {
    throw Error("tile list line '" + std::string(line) + "': " + what);
  };
  std::vector<std::string> tokens = SplitTokens(line);
  if (tokens.size() != 7 || tokens[1] != "=") {
    return fail("expected 'NAME.jpg = ZONE xs ye xe ys'");
  }
  const std::string& file = tokens[0];
  constexpr std::string_view kExtension = ".jpg";
  if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) {
    return fail("the image name does not end in .jpg");
  }
  int64_t numbers[5];
  for (size_t i = 0; i < 5; ++i) {
    if (!WholeInteger(tokens[2 + i], &numbers[i])) {
      return fail("'" + tokens[2 + i] + "' is not a whole number");
    }
  }
  // Far beyond any UTM coordinate, and small enough that nothing overflows.
  constexpr int64_t kLimit = 100'000'000;
  for (int64_t value : numbers) {
    if (value < -kLimit || value > kLimit) {
      return fail("a bound lies outside +-100000000 m");
    }
  }
  SheetBounds sheet;
  sheet.name = file.substr(0, file.size() - kExtension.size());
  if (numbers[0] < 1 || numbers[0] > 60) {
    return fail("zone " + tokens[2] + " is not from 1 to 60");
  }
  sheet.zone = static_cast<int>(numbers[0]);
  sheet.west = numbers[1];
  sheet.north = numbers[2] + 1;
  sheet.east = numbers[3] + 1;
  sheet.south = numbers[4];
  if (sheet.east <= sheet.west || sheet.north <= sheet.south) {
    return fail("the sheet is empty");
  }
  return sheet;
}

}  // namespace chartkit::sheetimage
