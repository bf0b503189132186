#include "kapmake/header_limits.h"

#include <algorithm>

#include "common/error.h"
#include "common/number_text.h"

namespace chartkit::kapmake {

namespace {

bool IsIndented(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// LINE quoted for a message, cut short when long.
std::string Quoted(std::string_view line) {
  constexpr size_t kShown = 60;
  if (line.size() <= kShown) return "'" + std::string(line) + "'";
  return "'" + std::string(line.substr(0, kShown)) + "...'";
}

// What in LINES, the header written with "\r\n" line ends as TEXT, keeps
// GDAL from finding RA= where it looks: FOUND is the offset of the first
// "BSB/" or "NOS/" in TEXT, SIZE that of the first "RA=" after it.  The
// lines are named by their text, as the chart's line numbers need not be
// the template's.
std::string SizeOutOfReach(const std::vector<std::string>& lines,
                           const std::string& text, size_t found, size_t size) {
  if (found == std::string::npos) return "header holds no BSB/ record";
  // The line that holds FOUND, and the bytes of the lines above it.
  size_t index = 0;
  size_t offset = 0;
  while (index + 1 < lines.size() &&
         offset + lines[index].size() + 2 <= found) {
    offset += lines[index].size() + 2;
    ++index;
  }
  const std::string& line = lines[index];
  const std::string tag = text.substr(found, 4);
  if (found != offset) {
    return "line " + Quoted(line) + " holds \"" + tag +
           "\" above the record itself, so GDAL looks for RA= after it; "
           "reword that line or move it below the " +
           tag + " record";
  }
  if (index > 0 && size != std::string::npos && size + 3 > kIdentifyBytes) {
    size_t longest = 0;
    for (size_t i = 1; i < index; ++i) {
      if (lines[i].size() > lines[longest].size()) longest = i;
    }
    return IntegerText(static_cast<int64_t>(index)) + " line(s) above its " +
           tag + " record take " + IntegerText(static_cast<int64_t>(offset)) +
           " bytes (the longest, " + Quoted(lines[longest]) + ", " +
           IntegerText(static_cast<int64_t>(lines[longest].size())) +
           " bytes); shorten them or move them below the " + tag + " record";
  }
  size_t before = (size == std::string::npos ? offset + line.size() : size) -
                  found - tag.size();
  return tag + " record " + Quoted(line) + " holds " +
         IntegerText(static_cast<int64_t>(before)) +
         " bytes of fields before RA=; put RA= first in it";
}

}  // namespace

std::vector<std::string_view> HeaderTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

void CheckRecordLengths(std::string_view text, const std::string& path) {
  size_t record_length = 0;
  int64_t record_line = 0;
  int64_t line_number = 0;
  auto check = [&] {
    if (record_length > kMaxRecordLength) {
      throw Error(path + ": line " + IntegerText(record_line) +
                  ": the record is " +
                  IntegerText(static_cast<int64_t>(record_length)) +
                  " characters long (its continuation lines joined); "
                  "GDAL's chart reader reads at most " +
                  IntegerText(static_cast<int64_t>(kMaxRecordLength)) +
                  " and would not open the chart; shorten it or break it "
                  "into records of its own");
    }
  };
  for (std::string_view line : HeaderTextLines(text)) {
    ++line_number;
    if (IsIndented(line)) {
      size_t indent = line.find_first_not_of(" \t");
      if (indent == std::string_view::npos) continue;  // a blank line
      record_length += 1 + line.size() - indent;
    } else {
      check();
      record_length = line.size();
      record_line = line_number;
    }
  }
  check();
}

void CheckChartHeaderLines(const std::vector<std::string>& lines,
                           const std::string& path) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  CheckRecordLengths(text, path);
  size_t found = std::min(text.find("BSB/"), text.find("NOS/"));
  size_t size = found == std::string::npos ? found : text.find("RA=", found);
  if (size == std::string::npos || size - found > kMaxSizeDistance ||
      size + 3 > kIdentifyBytes) {
    throw Error(path +
                ": the chart's header would not be taken for a chart: GDAL "
                "looks for RA= within " +
                IntegerText(static_cast<int64_t>(kMaxSizeDistance)) +
                " bytes after the file's first \"BSB/\" or \"NOS/\" and "
                "within its first " +
                IntegerText(static_cast<int64_t>(kIdentifyBytes)) +
                " bytes, and the template's " +
                SizeOutOfReach(lines, text, found, size));
  }
}

}  // namespace chartkit::kapmake
