#include "common/tile_list.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>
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
  try {
    CheckImageName(fields[0]);
  } catch (const Error& error) {
    Fail(line, error.what());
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
  sheet.east_max = static_cast<double>(SheetEndOfHighBound(xe));
  sheet.north_min = static_cast<double>(ys);
  sheet.north_max = static_cast<double>(SheetEndOfHighBound(ye));
  return sheet;
}

void CheckImageName(std::string_view name) {
  // Error shows a control character as "\xHH".
  auto fail = [&](const std::string& why) {
    throw Error("image name '" + std::string(name) + "' " + why);
  };
  if (!name.ends_with(kSheetImageExtension) ||
      name.size() == kSheetImageExtension.size()) {
    fail("is not NAME" + std::string(kSheetImageExtension));
  }
  if (name.find('/') != std::string_view::npos) {
    fail("holds a '/'; it must be a file name in WorkPath");
  }
  if (name.front() == '.' || name.front() == '-') {
    fail(std::string("begins with '") + name.front() +
         "'; it must begin with another character");
  }
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) fail("holds a control character");
  }
}

SheetSize SmallestSheet(const ChartType& chart_type) {
  return {std::min(chart_type.pixel_width, chart_type.sheet_width),
          std::min(chart_type.pixel_height, chart_type.sheet_height)};
}

void CheckSheetSize(const Sheet& sheet, const ChartType& chart_type) {
  const SheetSize smallest = SmallestSheet(chart_type);
  const double width = sheet.east_max - sheet.east_min;
  const double height = sheet.north_max - sheet.north_min;
  if (width < smallest.width || height < smallest.height) {
    throw Error("the sheet is " + FixedText(width, 0) + " x " +
                FixedText(height, 0) + " m, smaller than the " +
                IntegerText(smallest.width) + " x " +
                IntegerText(smallest.height) + " m that chart type " +
                std::string(chart_type.code) + " needs for its " +
                IntegerText(chart_type.pixel_width) + " x " +
                IntegerText(chart_type.pixel_height) + " pixel images");
  }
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

std::vector<TileListEntry> ReadTileList(const std::string& path,
                                        const ChartType& chart_type) {
  InputFile file;
  file.OpenOrThrow(path);
  std::string text;
  char buffer[65536];
  while (size_t got = file.Read(buffer, sizeof buffer))
    text.append(buffer, got);
  std::vector<TileListEntry> entries;
  std::unordered_map<std::string, int64_t> line_of_name;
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
      Sheet sheet = ParseSheetLine(line);
      auto [earlier, added] = line_of_name.emplace(sheet.image_name, number);
      if (!added) {
        Fail(line, "image name '" + sheet.image_name + "' is given on line " +
                       IntegerText(earlier->second) +
                       " too; each sheet needs an image of its own");
      }
      try {
        CheckSheetSize(sheet, chart_type);
      } catch (const Error& error) {
        Fail(line, error.what());
      }
      entries.push_back({std::string(line), std::move(sheet)});
    } catch (const Error& error) {
      throw Error(path + ":" + IntegerText(number) + ": " + error.what());
    }
  }
  return entries;
}

}  // namespace chartkit
