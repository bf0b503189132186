// The header records that the chart maker writes itself, in place of the
// header filler's: the coverage outline (PLY/) and the chart number (NU=
// of the BSB/ record).
#ifndef CHARTKIT_KAPMAKE_HEADER_RECORDS_H_
#define CHARTKIT_KAPMAKE_HEADER_RECORDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/tile_list.h"
#include "kapmake/sheet_outline.h"

namespace chartkit::kapmake {

// Decimals of the degrees in PLY/ records: about a millimetre, so that the
// outline's points keep their place to far under a pixel.
inline constexpr int kOutlineDecimals = 8;

// The tag of a record's first line ("PLY" for "PLY/1,..."), "" for a
// comment, a continuation line or a line without '/'.
std::string_view RecordTag(std::string_view line);

// The index past the record that starts at LINES[FIRST]: past its
// continuation lines.
size_t RecordEnd(const std::vector<std::string>& lines, size_t first);

// The fields of the record at LINES[FIRST..END), continuation lines joined
// with ','.
std::string RecordFields(const std::vector<std::string>& lines, size_t first,
                         size_t end);

// Where a field's value lies in one line: [begin, end).
struct ValueSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The value of the field KEY (spaces and tabs around it do not count) in
// LINE, whose fields start at START: from after "KEY=" to the next comma
// that starts a field of the form KEY=, or the line's end; nothing when
// LINE has no such field.  A value may hold commas ("NA=Bay, east").
std::optional<ValueSpan> FindValue(const std::string& line, size_t start,
                                   std::string_view key);

// The chart number of SHEET: its name (SheetName, "usq573046640" for the
// image "usq573046640.jpg").  Throws Error naming the image when the number
// would hold a character that ends a field or a record (',', '=', '/') or a
// control character.
std::string ChartNumber(const Sheet& sheet);

// LINES, the header as read (without palette records), with
// - every PLY/ record and its continuation lines replaced by OUTLINE, one
//   "PLY/n,LAT,LON" line a point, numbered from 1, where the first PLY/
//   record stood (after the last REF/ record when there was none, or at
//   the end when there is no REF/ either);
// - NU=NUMBER added to the first BSB/ record, after its NA= title, when the
//   record has no NU= of its own.
// Every other line is kept as it is.
std::vector<std::string> ChartHeaderLines(const std::vector<std::string>& lines,
                                          const std::vector<LatLon>& outline,
                                          std::string_view number);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_HEADER_RECORDS_H_
