#include "kapmake/header_limits.h"

#include <algorithm>

#include "common/error.h"
#include "common/number_text.h"

namespace chartkit::kapmake {

namespace {

bool IsIndented(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '\t');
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
    throw Error(
        path +
        ": the chart's header would not be taken for a chart: GDAL "
        "needs its first BSB/ record's RA= within " +
        IntegerText(static_cast<int64_t>(kMaxSizeDistance)) +
        " bytes of \"BSB/\" and within the first " +
        IntegerText(static_cast<int64_t>(kIdentifyBytes)) +
        " bytes of the file; move long comments below the BSB/ record and "
        "put RA= near the start of it");
  }
}

}  // namespace chartkit::kapmake
