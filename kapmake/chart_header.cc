#include "kapmake/chart_header.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/tokens.h"
#include "kapmake/bsb_writer.h"
#include "kapmake/header_limits.h"

namespace chartkit::kapmake {

namespace {

// Palette records: the chart gets a palette of its own, whose indices any
// palette of the template would not match.
constexpr std::string_view kPaletteTags[] = {"RGB", "IFM", "DAY", "DSK", "NGT",
                                             "NGR", "GRY", "PRC", "PRG"};

// The tags of the records chart readers act on.  GDAL reads a tag without
// regard to case, kapmake (and the palette it drops) only in capitals, so
// one of these written otherwise is refused.
constexpr std::string_view kKnownTags[] = {
    "VER", "BSB", "NOS", "KNP", "KNQ", "CED", "REF", "PLY",
    "DTM", "WPX", "WPY", "PWX", "PWY", "ERR", "CPH", "RGB",
    "IFM", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC", "PRG"};

struct Record {
  std::string tag;      // "BSB"
  std::string fields;   // the text after "TAG/", continuation lines joined
                        // with ','
  int line_number = 0;  // of the line that starts it, from 1
  std::string line;     // that line
};

// How chart readers take a line: GDAL and the chart plotter join a line
// that begins with a space to the line above; GDAL skips one that begins
// with anything else but "TAG/".
enum class LineKind { kRecord, kContinuation, kComment, kOther };

bool IsPaletteTag(std::string_view tag) {
  for (std::string_view palette_tag : kPaletteTags) {
    if (tag == palette_tag) return true;
  }
  return false;
}

// TEXT as a number, all of it; false when it is anything else.
bool ParseNumber(std::string_view text, double* value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end &&
         std::isfinite(*value);
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(path + ": " + what);
}

// LINE quoted for a message, cut short when long.
std::string Quoted(std::string_view line) {
  constexpr size_t kShown = 60;
  if (line.size() <= kShown) return "'" + std::string(line) + "'";
  return "'" + std::string(line.substr(0, kShown)) + "...'";
}

[[noreturn]] void FailLine(const std::string& path, int line_number,
                           std::string_view line, const std::string& what) {
  Fail(path,
       "line " + IntegerText(line_number) + " " + Quoted(line) + " " + what);
}

LineKind ClassifyLine(std::string_view line) {
  if (IsContinuationLine(line)) return LineKind::kContinuation;
  if (line.front() == '!') return LineKind::kComment;
  if (line.size() >= 4 && line[3] == '/' &&
      line.substr(0, 3).find_first_of(" \t,=/") == std::string_view::npos) {
    return LineKind::kRecord;
  }
  return LineKind::kOther;
}

// Whether TEXT, after its indent, starts like a record ("REF/...").
bool LooksLikeRecord(std::string_view text) {
  text = TrimBlanks(text);
  return !text.empty() && ClassifyLine(text) == LineKind::kRecord;
}

// Refuses a continuation LINE that chart readers would read otherwise than
// as the rest of the record above: one indented with a tab (GDAL skips it),
// one with nothing above it or a comment above it (its fields would join
// the comment), or an indented record (it would lose its own tag).
void CheckContinuation(const std::string& path, int line_number,
                       std::string_view line,
                       const std::vector<Record>& records, bool after_comment) {
  if (line.front() == '\t') {
    FailLine(path, line_number, line,
             "begins with a tab: GDAL skips such a line while the chart "
             "plotter may join it to the record above; indent a "
             "continuation line with spaces");
  }
  if (records.empty() || after_comment) {
    FailLine(path, line_number, line,
             "begins with a space, so chart readers join it to the line "
             "above, which is no record; its fields would be lost");
  }
  if (LooksLikeRecord(line)) {
    const Record& above = records.back();
    FailLine(path, line_number, line,
             "begins with a space, so chart readers join it to the " +
                 above.tag + "/ record of line " +
                 IntegerText(above.line_number) + " instead of reading a " +
                 std::string(TrimBlanks(line).substr(0, 4)) +
                 " record; remove the indent");
  }
}

// Refuses a RECORD whose tag is one of kKnownTags written otherwise than in
// capitals ("ref/"): GDAL would read it as that record, kapmake would not.
void CheckTagCase(const std::string& path, const Record& record) {
  std::string capitals = record.tag;
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (capitals == record.tag) return;
  for (std::string_view known : kKnownTags) {
    if (capitals != known) continue;
    FailLine(path, record.line_number, record.line,
             "writes the tag " + capitals +
                 "/ otherwise than in capitals: GDAL reads a tag without "
                 "regard to case and would read the record, kapmake reads "
                 "only capitals and would not; write " +
                 capitals + "/");
  }
}

// Refuses RECORD when FIRST, a record of the same kind above it, is there:
// GDAL takes the raster size and the projection from the last such record
// and kapmake from the first, so the chart would be read two ways.
void CheckSingle(const std::string& path, const Record* first,
                 const Record& record, std::string_view kind) {
  if (first == nullptr) return;
  FailLine(path, record.line_number, record.line,
           "is a second " + std::string(kind) + " record, after line " +
               IntegerText(first->line_number) +
               ": GDAL reads the last of them and kapmake the first; keep "
               "one");
}

bool HasBlank(std::string_view text) {
  return text.find_first_of(" \t") != std::string_view::npos;
}

// Refuses the field KEY of RECORD when kapmake would find it but chart
// readers would not: a space or tab around its key (GDAL compares keys
// exactly) or, with WHOLE, anywhere in its value.  EXAMPLE shows it
// written right.
void CheckFieldWritten(const std::string& path, const Record& record,
                       std::string_view key, bool whole,
                       std::string_view example) {
  std::optional<FieldText> field = FindField(record.fields, key);
  if (!field) return;
  bool bad = field->raw_key != key;
  for (size_t i = 0; whole && i < field->pieces.size(); ++i) {
    bad = bad || HasBlank(field->pieces[i]);
  }
  if (!bad) return;
  FailLine(path, record.line_number, record.line,
           "holds a space in its " + std::string(key) +
               "= field, which GDAL and the chart plotter would not read as "
               "kapmake does; write it without spaces, as " +
               std::string(example));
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

// Refuses a LINE that still holds a carriage return once its line end
// ("\n" or "\r\n") is taken off: GDAL reads a lone CR as a line break, so
// the chart would hold a blank line after it, and a chart plotter refuses
// a chart with a blank header line.
void CheckNoCarriageReturn(const std::string& path, int line_number,
                           std::string_view line) {
  if (line.find('\r') == std::string_view::npos) return;
  FailLine(path, line_number, line,
           "holds a carriage return (CR) besides its line end; GDAL reads "
           "it as a line break, so the chart would hold a blank line, which "
           "the chart plotter refuses; end each line with LF or CR LF");
}

// Refuses a VER/ RECORD whose version chart plotters read as before
// kRowNumberingVersion: they take the leading whole number of its fields
// (3 of "3.0"), and number the rows of an older chart from 0, while
// kapmake numbers them as that version does.
void CheckVersion(const std::string& path, const Record& record) {
  std::string_view fields = TrimBlanks(record.fields);
  size_t digits = fields.find_first_not_of("0123456789");
  if (digits == std::string_view::npos) digits = fields.size();
  int major = 0;
  auto result = std::from_chars(fields.data(), fields.data() + digits, major);
  if (digits > 0 && result.ec == std::errc() && major >= kRowNumberingVersion) {
    return;
  }
  FailLine(
      path, record.line_number, record.line,
      "gives the chart a version before " + IntegerText(kRowNumberingVersion) +
          ", whose rows chart plotters number from 0; kapmake numbers "
          "them from 1, as version " +
          IntegerText(kRowNumberingVersion) + " and later do: write VER/3.0");
}

// Refuses a DTM/ RECORD that is not a datum shift of 0 seconds of latitude
// and of longitude: the chart plotter moves the chart by the shift, while
// kapmake places the chart on WGS 84 as it is.
void CheckDatumShift(const std::string& path, const Record& record) {
  std::vector<std::string> pieces = SplitFields(record.fields, ',');
  double latitude = 0;
  double longitude = 0;
  if (pieces.size() == 2 && ParseNumber(pieces[0], &latitude) &&
      ParseNumber(pieces[1], &longitude) && latitude == 0 && longitude == 0) {
    return;
  }
  FailLine(path, record.line_number, record.line,
           "is not a datum shift of 0,0: the chart plotter moves the chart "
           "by DTM/'s seconds of latitude and longitude, while kapmake "
           "places it on WGS 84 as it is; write DTM/0.0,0.0 or leave the "
           "record out");
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<FieldText> FindField(std::string_view fields,
                                   std::string_view key) {
  std::optional<FieldText> field;
  size_t start = 0;
  while (start <= fields.size()) {
    size_t comma = fields.find(',', start);
    std::string_view piece = fields.substr(
        start, comma == std::string_view::npos ? std::string_view::npos
                                               : comma - start);
    size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      if (field) break;  // the value ends at the next key
      if (TrimBlanks(piece.substr(0, equals)) == key) {
        field = FieldText{piece.substr(0, equals), {piece.substr(equals + 1)}};
      }
    } else if (field) {
      field->pieces.push_back(piece);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return field;
}

bool IsContinuationLine(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

std::string FieldValue(std::string_view fields, std::string_view key,
                       bool* found) {
  std::optional<FieldText> field = FindField(fields, key);
  *found = field.has_value();
  std::string value;
  for (size_t i = 0; field && i < field->pieces.size(); ++i) {
    if (i > 0) value += ',';
    value.append(field->pieces[i]);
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
  // A byte-order mark, which some editors write, is no part of the first
  // record; the chart starts with the header's first real byte.
  text = WithoutByteOrderMark(text);
  CheckRecordLengths(text, path);
  ChartHeader header;
  std::vector<Record> records;
  bool skipping = false;  // inside a palette record and its continuations
  bool after_comment = false;
  int line_number = 0;
  for (std::string_view line : HeaderTextLines(text)) {
    ++line_number;
    CheckNoCarriageReturn(path, line_number, line);
    // A blank line is dropped, so chart readers never see it.
    if (TrimBlanks(line).empty()) continue;
    switch (ClassifyLine(line)) {
      case LineKind::kContinuation: {
        // A palette record is dropped with its continuations, so no reader
        // sees them.
        if (!skipping) {
          CheckContinuation(path, line_number, line, records, after_comment);
        }
        std::string& fields = records.back().fields;
        // Readers put a comma where the line break was and skip empty
        // fields, so a record broken after a comma reads as one.
        if (!fields.empty() && fields.back() != ',') fields.push_back(',');
        fields.append(TrimBlanks(line));
        if (!skipping) header.lines.emplace_back(line);
        continue;
      }
      case LineKind::kComment:
        skipping = false;
        after_comment = true;
        header.lines.emplace_back(line);
        continue;
      case LineKind::kRecord:
        break;
      case LineKind::kOther:
        FailLine(path, line_number, line,
                 "is neither a record (three letters and '/', as REF/), a "
                 "comment ('!') nor a continuation (indented with spaces); "
                 "chart readers would skip it or misread it");
    }
    after_comment = false;
    Record record;
    record.tag = line.substr(0, 3);
    record.fields = TrimBlanks(line.substr(4));
    record.line_number = line_number;
    record.line = line;
    CheckTagCase(path, record);
    skipping = IsPaletteTag(record.tag);
    if (!skipping) header.lines.emplace_back(line);
    records.push_back(std::move(record));
  }

  bool have_size = false;
  bool have_projection = false;
  const Record* size_record = nullptr;        // the BSB/ record
  const Record* projection_record = nullptr;  // the KNP/ record
  for (const Record& record : records) {
    bool found = false;
    if (record.tag == "NOS") {
      // GDAL reads a NOS/ record's RA= as four numbers, so a chart whose
      // size stands there in BSB/'s two would not open.
      FailLine(path, record.line_number, record.line,
               "is a NOS/ record, whose raster size GDAL reads otherwise "
               "than BSB/'s; kapmake writes BSB charts: write BSB/ for NOS/");
    }
    if (record.tag == "BSB") {
      CheckSingle(path, size_record, record, "BSB/");
      size_record = &record;
      CheckFieldWritten(path, record, "RA", true, "RA=3000,2000");
      std::string size = FieldValue(record.fields, "RA", &found);
      if (found) {
        ParseSize(path, size, &header);
        have_size = true;
      }
    } else if (record.tag == "KNP") {
      CheckSingle(path, projection_record, record, "KNP/");
      projection_record = &record;
      CheckFieldWritten(path, record, "PR", false, "PR=MERCATOR");
      CheckFieldWritten(path, record, "GD", false, "GD=WGS84");
      header.projection = TrimBlanks(FieldValue(record.fields, "PR", &found));
      have_projection = found;
      header.datum = TrimBlanks(FieldValue(record.fields, "GD", &found));
    } else if (record.tag == "REF") {
      header.refs.push_back(ParseRef(path, record.fields));
    } else if (record.tag == "DTM") {
      CheckDatumShift(path, record);
    } else if (record.tag == "VER") {
      CheckVersion(path, record);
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
