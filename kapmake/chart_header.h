// The text header of a chart, as the header filler writes it and chart
// readers read it: one record a line, "TAG/FIELDS", with lines that start
// with a space continuing the record above and lines that start with '!'
// being comments.
#ifndef CHARTKIT_KAPMAKE_CHART_HEADER_H_
#define CHARTKIT_KAPMAKE_CHART_HEADER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit::kapmake {

// One REF/ record: a pixel position and the latitude and longitude there.
struct RefPoint {
  double x = 0;  // pixels from the left edge
  double y = 0;  // pixels from the top edge
  double lat = 0;
  double lon = 0;
};

struct ChartHeader {
  // The lines to write before the palette, without line ends: every line of
  // the file but those of palette records (RGB/, IFM/, DAY/, DSK/, NGT/,
  // NGR/, GRY/, PRC/ and PRG/), which the chart's own palette replaces.
  std::vector<std::string> lines;
  int width = 0;  // RA= of the BSB/ record
  int height = 0;
  std::string projection;  // PR= of the KNP/ record, as written
  std::string datum;       // GD= of the KNP/ record, "" when absent
  std::vector<RefPoint> refs;
};

// The largest width or height accepted: the row index holds 32-bit offsets,
// and charts are far smaller.
inline constexpr int kMaxChartSide = 30000;

// Reads the header held in TEXT, read from the file PATH (named in
// messages), as GDAL and the chart plotter do: a line that begins with a
// space continues the record above, joined with ','.  A UTF-8 byte-order
// mark at the very start of TEXT is skipped.  Throws Error naming PATH and
// the value when there is no BSB/ (or NOS/) record with RA=, RA= is not
// two whole numbers from 1 to kMaxChartSide, there is no KNP/ record with
// PR=, or a REF/ record is not five numbers with latitude and longitude in
// range.  Throws Error naming PATH and the line for a line those readers
// would read otherwise than kapmake: one indented with a tab, an indented
// record, a continuation of a comment or of nothing, a line that is no
// record, comment or continuation, a line holding a carriage return
// besides its line end, a record tag such as REF/ written otherwise than
// in capitals, a second BSB/ (or NOS/) or KNP/ record, RA=, PR= or GD=
// with a space in its key (or, for RA=, in its value), a DTM/ datum shift
// other than 0,0, and a VER/ before kRowNumberingVersion (whose rows chart
// plotters number otherwise than kapmake writes them).  The header's PLY/
// records are not counted: kapmake writes its own outline.
ChartHeader ParseChartHeader(std::string_view text, const std::string& path);

// Reads the file PATH and parses it as above.
ChartHeader ReadChartHeader(const std::string& path);

// Whether LINE continues the record above it: it starts with a space or a
// tab, as chart plotters read it.
bool IsContinuationLine(std::string_view line);

// TEXT without the spaces and tabs around it, nor a carriage return at
// its end.
std::string_view TrimBlanks(std::string_view text);

// The first field of FIELDS ("NA=x,RA=3000,2000,DU=254") whose key, less
// blanks around it, is KEY: its key as written and the comma-separated
// pieces of its value, which runs to the next field that has the form
// KEY=.  Both are views into FIELDS.
struct FieldText {
  std::string_view raw_key;
  std::vector<std::string_view> pieces;  // "3000", "2000" for RA=
};
std::optional<FieldText> FindField(std::string_view fields,
                                   std::string_view key);

// The value of the field KEY ("RA") in the fields of a record ("NA=x,
// RA=3000,2000,DU=254"), or "" with *found false.  A value runs to the next
// field that has the form KEY=, so "RA=3000,2000" gives "3000,2000".
std::string FieldValue(std::string_view fields, std::string_view key,
                       bool* found);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CHART_HEADER_H_
