#include "common/tile_list.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/tokens.h"

namespace chartkit {

namespace {

constexpr int64_t kEastingLimit = 1'000'000;
constexpr int64_t kNorthingLimit = 10'000'000;

[[noreturn]] void Fail(std::string_view line, const std::string& what) {
  std::string text = "tile-list line '";
  text.append(line).append("': ").append(what);
  throw Error(text);
}

// A whole number written in plain decimal, with an optional '-'.
bool ParseInteger(std::string_view text, int64_t* value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

int64_t Bound(std::string_view line, const std::string& token,
              std::string_view name, int64_t limit) {
  int64_t value = 0;
  if (!ParseInteger(token, &value) || value < 0 || value >= limit) {
    Fail(line, std::string(name) + " '" + token +
                   "' is not a whole number of metres from 0 to " +
                   IntegerText(limit - 1));
  }
  return value;
}

}  // namespace

Sheet ParseSheetLine(std::string_view line) {
  std::vector<std::string> fields = SplitTokens(line);
  if (fields.size() != 7 || fields[1] != "=") {
    Fail(line,
         "expected 'NAME = ZONE XS YE XE YS', e.g. 'usq573046640.jpg = 17 "
         "573000 4664499 573749 4664000'");
  }
  Sheet sheet;
  sheet.image_name = fields[0];
  std::optional<int> zone = ParseUtmZoneNumber(fields[2]);
  if (!zone) {
    Fail(line, "zone '" + fields[2] +
                   "' is not a UTM zone from 1 to 60 (written without "
                   "leading zeros)");
  }
  sheet.zone = *zone;
  int64_t xs = Bound(line, fields[3], "low easting", kEastingLimit);
  int64_t ye = Bound(line, fields[4], "high northing", kNorthingLimit);
  int64_t xe = Bound(line, fields[5], "high easting", kEastingLimit);
  int64_t ys = Bound(line, fields[6], "low northing", kNorthingLimit);
  if (xs > xe) {
    Fail(line,
         "low easting " + fields[3] + " lies above high easting " + fields[5]);
  }
  if (ys > ye) {
    Fail(line, "low northing " + fields[6] + " lies above high northing " +
                   fields[4]);
  }
  sheet.east_min = static_cast<double>(xs);
  sheet.east_max = static_cast<double>(xe + 1);
  sheet.north_min = static_cast<double>(ys);
  sheet.north_max = static_cast<double>(ye + 1);
  return sheet;
}

std::string SheetName(const Sheet& sheet) {
  std::string_view name = sheet.image_name;
  if (name.size() > kSheetImageExtension.size() &&
      name.ends_with(kSheetImageExtension)) {
    name.remove_suffix(kSheetImageExtension.size());
  }
  return std::string(name);
}

UtmZone SheetZone(const Sheet& sheet, Hemisphere hemisphere) {
  return MakeUtmZone(sheet.zone, hemisphere);
}

void AppendTileListLine(std::string* out, std::string_view name,
                        std::string_view zone, std::string_view xs,
                        std::string_view ye, std::string_view xe,
                        std::string_view ys) {
  for (std::string_view piece :
       {name, kSheetImageExtension, std::string_view(" = "), zone,
        std::string_view(" "), xs, std::string_view(" "), ye,
        std::string_view(" "), xe, std::string_view(" "), ys,
        std::string_view("\n")}) {
    out->append(piece);
  }
}

std::vector<TileListEntry> ReadTileList(const std::string& path) {
  InputFile file;
  file.OpenOrThrow(path);
  std::string text;
  char buffer[65536];
  while (size_t got = file.Read(buffer, sizeof buffer))
    text.append(buffer, got);
  std::vector<TileListEntry> entries;
  size_t start = 0;
  int64_t number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (SplitTokens(line).empty()) continue;
    try {
      entries.push_back({std::string(line), ParseSheetLine(line)});
    } catch (const Error& error) {
      throw Error(path + ":" + IntegerText(number) + ": " + error.what());
    }
  }
  return entries;
}

}  // namespace chartkit
