/*
 * Rewrites a chart header held as lines. ChartHeaderLines walks it record by record, copies what
 * stays, drops the old PLY/ records, and puts in the new outline and, where it is absent, the
 * chart number. RecordTag and RecordEnd let it step over whole records, so continuation lines
 * share the fate of their first line. FindValue gives offsets rather than text because WithNumber
 * needs a place to insert at. ChartNumber checks the characters of a number; ChartHeaderLines does
 * not, so it relies on its caller for that.
 */
#include "kapmake/header_records.h"

#include "common/error.h"
#include "common/number_text.h"
#include "kapmake/chart_header.h"

namespace chartkit::kapmake {

namespace {

// LINE, a BSB/ record's first line, with NU=NUMBER after its NA= title, or
// first when the line has no NA=.
std::string WithNumber(const std::string& line, std::string_view number) {
  std::string field = "NU=";
  field.append(number);
  size_t start = line.find('/') + 1;
  std::string result = line;
  // With number 7, "BSB/NA=Bay, east,RA=10,20" becomes "BSB/NA=Bay, east,NU=7,RA=10,20": the span
  // runs past the comma inside the title.
  if (std::optional<ValueSpan> title = FindValue(line, start, "NA")) {
    result.insert(title->end, "," + field);
  } else {
    // A line without other fields takes no comma: "BSB/" gives "BSB/NU=7", but "BSB/RA=10,20"
    // gives "BSB/NU=7,RA=10,20".
    result.insert(start, start == line.size() ? field : field + ",");
  }
  return result;
}

std::string PlyLine(size_t number, const LatLon& point) {
  std::string line = "PLY/";
  AppendInteger(line, static_cast<int64_t>(number));
  line += ",";
  AppendFixed(line, point.lat, kOutlineDecimals);
  line += ",";
  AppendFixed(line, point.lon, kOutlineDecimals);
  return line;
}

}  // namespace

std::optional<ValueSpan> FindValue(const std::string& line, size_t start,
                                   std::string_view key) {
  std::string_view fields = std::string_view(line).substr(start);
  std::optional<FieldText> field = FindField(fields, key);
  if (!field) return std::nullopt;
  // The pieces point into LINE's own characters, so pointer differences are offsets in LINE;
  // searching a copy of it would break this.
  const std::string_view& last = field->pieces.back();
  return ValueSpan{
      static_cast<size_t>(field->pieces.front().data() - line.data()),
      static_cast<size_t>(last.data() + last.size() - line.data())};
}

std::string_view RecordTag(std::string_view line) {
  if (line.empty() || line.front() == '!' || IsContinuationLine(line)) {
    return {};
  }
  size_t slash = line.find('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : line.substr(0, slash);
}

size_t RecordEnd(const std::vector<std::string>& lines, size_t first) {
  size_t end = first + 1;
  while (end < lines.size() && IsContinuationLine(lines[end])) ++end;
  return end;
}

std::string RecordFields(const std::vector<std::string>& lines, size_t first,
                         size_t end) {
  // "BSB/NA=Bay" followed by "    NU=7" gives "NA=Bay,NU=7", so a field on a continuation line is
  // found too.
  std::string fields = lines[first].substr(lines[first].find('/') + 1);
  for (size_t i = first + 1; i < end; ++i) {
    std::string_view rest = lines[i];
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
      rest.remove_prefix(1);
    }
    fields.append(",").append(rest);
  }
  return fields;
}

std::string ChartNumber(const Sheet& sheet) {
  std::string number = SheetName(sheet);
  for (char c : number) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (c == ',' || c == '=' || c == '/' ||
        static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      std::string message = "sheet image name '";
      message.append(sheet.image_name)
          .append(
              "' cannot give the chart number NU=: it holds a ',', '=', '/' or "
              "control character");
      throw Error(message);
    }
  }
  return std::string(number);
}

std::vector<std::string> ChartHeaderLines(const std::vector<std::string>& lines,
                                          const std::vector<LatLon>& outline,
                                          std::string_view number) {
  std::vector<std::string> result;
  size_t outline_at = std::string::npos;  // where in RESULT the PLY/ go
  size_t after_refs = std::string::npos;
  bool numbered = false;
  for (size_t i = 0; i < lines.size();) {
    std::string_view tag = RecordTag(lines[i]);
    size_t end = tag.empty() ? i + 1 : RecordEnd(lines, i);
    if (tag == "PLY") {
      // Stays valid until the outline goes in, since RESULT only grows at its end in this loop.
      if (outline_at == std::string::npos) outline_at = result.size();
      i = end;
      continue;
    }
    bool found = false;
    if (tag == "BSB" && !numbered) {
      numbered = true;
      // The whole record is searched, as NU= may stand on a continuation line.
      FieldValue(RecordFields(lines, i, end), "NU", &found);
      result.push_back(found ? lines[i] : WithNumber(lines[i], number));
    } else {
      result.push_back(lines[i]);
    }
    result.insert(result.end(), lines.begin() + static_cast<ptrdiff_t>(i + 1),
                  lines.begin() + static_cast<ptrdiff_t>(end));
    // Overwritten at each REF/ record, so the last one counts, with its continuation lines.
    if (tag == "REF") after_refs = result.size();
    i = end;
  }
  if (outline_at == std::string::npos) {
    outline_at = after_refs != std::string::npos ? after_refs : result.size();
  }
  std::vector<std::string> polygon;
  for (size_t i = 0; i < outline.size(); ++i) {
    polygon.push_back(PlyLine(i + 1, outline[i]));
  }
  result.insert(result.begin() + static_cast<ptrdiff_t>(outline_at),
                polygon.begin(), polygon.end());
  return result;
}

}  // namespace chartkit::kapmake
