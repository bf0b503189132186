#include "kapmake/chart_header.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"

namespace chartkit::kapmake {

namespace {

// Palette records: the chart gets a palette of its own, whose indices any
// palette of the template would not match.
constexpr std::string_view kPaletteTags[] = {"RGB", "IFM", "DAY", "DSK",
                                             "NGT", "NGR", "GRY", "PRC"};

struct Record {
  std::string tag;     // "BSB"
  std::string fields;  // the text after "TAG/", continuation lines joined
                       // with ','
};

bool IsPaletteTag(std::string_view tag) {
  for (std::string_view palette_tag : kPaletteTags) {
    if (tag == palette_tag) return true;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// TEXT as a number, all of it; false when it is anything else.
bool ParseNumber(std::string_view text, double* value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end &&
         std::isfinite(*value);
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(path + ": " + what);
}

void ParseSize(const std::string& path, const std::string& value,
               ChartHeader* header) {
  size_t comma = value.find(',');
  double width = 0;
  double height = 0;
  if (comma == std::string::npos ||
      !ParseNumber(std::string_view(value).substr(0, comma), &width) ||
      !ParseNumber(std::string_view(value).substr(comma + 1), &height) ||
      width != std::floor(width) || height != std::floor(height) || width < 1 ||
      height < 1 || width > kMaxChartSide || height > kMaxChartSide) {
    Fail(path, "RA='" + value +
                   "' is not a width and a height in pixels "
                   "from 1 to " +
                   IntegerText(kMaxChartSide) + ", e.g. RA=3000,2000");
  }
  header->width = static_cast<int>(width);
  header->height = static_cast<int>(height);
}

RefPoint ParseRef(const std::string& path, const std::string& fields) {
  constexpr size_t kRefFields = 5;  // N, X, Y, LAT, LON
  const std::string form =
      "'REF/N,X,Y,LAT,LON' with a latitude within 90 and a longitude within "
      "180 degrees";
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    size_t comma = fields.find(',', start);
    pieces.push_back(std::string_view(fields).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (pieces.size() != kRefFields) {
    Fail(path, "REF/" + fields + " has " +
                   IntegerText(static_cast<int64_t>(pieces.size())) +
                   " field(s), not the five of " + form);
  }
  // The point is made only from numbers that were read.
  double values[kRefFields] = {};
  for (size_t i = 0; i < kRefFields; ++i) {
    if (!ParseNumber(pieces[i], &values[i])) {
      Fail(path, "REF/" + fields + " is not " + form);
    }
  }
  RefPoint ref{values[1], values[2], values[3], values[4]};
  if (std::fabs(ref.lat) > 90 || std::fabs(ref.lon) > 180) {
    Fail(path, "REF/" + fields + " is not " + form);
  }
  return ref;
}

}  // namespace

std::string FieldValue(std::string_view fields, std::string_view key,
                       bool* found) {
  std::string value;
  *found = false;
  bool in_key = false;
  size_t start = 0;
  while (start <= fields.size()) {
    size_t comma = fields.find(',', start);
    std::string_view piece = fields.substr(
        start, comma == std::string_view::npos ? std::string_view::npos
                                               : comma - start);
    size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      in_key = !*found && Trim(piece.substr(0, equals)) == key;
      if (in_key) {
        *found = true;
        value = piece.substr(equals + 1);
      }
    } else if (in_key) {
      value.append(",").append(piece);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return value;
}

ChartHeader ParseChartHeader(std::string_view text, const std::string& path) {
  // Byte 0x1A ends the text part of a chart file, so a header holding one
  // (or a NUL) would cut its own chart short.
  size_t bad = text.find_first_of(std::string_view("\x1a\0", 2));
  if (bad != std::string_view::npos) {
    Fail(path, "holds a control byte (0x1A or NUL) at offset " +
                   IntegerText(static_cast<int64_t>(bad)) +
                   "; a chart header is plain text");
  }
  ChartHeader header;
  std::vector<Record> records;
  bool skipping = false;  // inside a palette record and its continuations
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) continue;
    bool continuation = line.substr(0, 4) == "    " && !records.empty();
    if (continuation) {
      records.back().fields.append(",").append(Trim(line));
      if (!skipping) header.lines.emplace_back(line);
      continue;
    }
    skipping = false;
    if (line.front() == '!') {
      header.lines.emplace_back(line);
      continue;
    }
    size_t slash = line.find('/');
    Record record;
    if (slash != std::string_view::npos) {
      record.tag = Trim(line.substr(0, slash));
      record.fields = Trim(line.substr(slash + 1));
    }
    skipping = IsPaletteTag(record.tag);
    if (!skipping) header.lines.emplace_back(line);
    records.push_back(std::move(record));
  }

  bool have_size = false;
  bool have_projection = false;
  for (const Record& record : records) {
    bool found = false;
    if ((record.tag == "BSB" || record.tag == "NOS") && !have_size) {
      std::string size = FieldValue(record.fields, "RA", &found);
      if (found) {
        ParseSize(path, size, &header);
        have_size = true;
      }
    } else if (record.tag == "KNP" && !have_projection) {
      header.projection = Trim(FieldValue(record.fields, "PR", &found));
      have_projection = found;
      header.datum = Trim(FieldValue(record.fields, "GD", &found));
    } else if (record.tag == "REF") {
      header.refs.push_back(ParseRef(path, record.fields));
    }
  }
  if (!have_size) {
    Fail(path, "no BSB/ record with the raster size RA=WIDTH,HEIGHT");
  }
  if (!have_projection) {
    Fail(path, "no KNP/ record with the projection PR=");
  }
  return header;
}

ChartHeader ReadChartHeader(const std::string& path) {
  InputFile file;
  file.OpenOrThrow(path);
  std::string text;
  char buffer[65536];
  while (size_t got = file.Read(buffer, sizeof buffer)) {
    text.append(buffer, got);
    if (text.size() > (16u << 20)) {
      Fail(path, "is over 16 MiB, far more than a chart header");
    }
  }
  return ParseChartHeader(text, path);
}

}  // namespace chartkit::kapmake
