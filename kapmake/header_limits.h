// What GDAL's chart reader (the BSB driver of GDAL 3.6) can read of a
// chart's text header, measured by reading charts with longer and longer
// lines back with gdalinfo.  A header past these limits still makes a
// chart file, but one that GDAL cannot open ("Failed to find required RGB/
// or BSB/ keyword", or not taken for a chart at all), so kapmake refuses it.
#ifndef CHARTKIT_KAPMAKE_HEADER_LIMITS_H_
#define CHARTKIT_KAPMAKE_HEADER_LIMITS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit::kapmake {

// The longest record GDAL reads whole, in characters without the line
// end.  A record's continuation lines count joined to it, each with one
// character in place of its line break and indent: a 68-character KNP/
// line and a 933-character continuation still open, 934 does not.
inline constexpr size_t kMaxRecordLength = 998;

// GDAL takes a file for a chart only when its first "BSB/" (or "NOS/") is
// followed by "RA=" within kMaxSizeDistance bytes, and that "RA=" ends
// within the first kIdentifyBytes bytes of the file.
inline constexpr size_t kIdentifyBytes = 1024;
inline constexpr size_t kMaxSizeDistance = 100;

// The lines of the header TEXT, ended by "\n" or "\r\n", without their
// line ends; the views point into TEXT, which must outlive them.
std::vector<std::string_view> HeaderTextLines(std::string_view text);

// Throws Error naming PATH, the line number and the length for the first
// record of the header TEXT (lines ended by "\n" or "\r\n", a line that
// begins with a space continuing the one above) longer than
// kMaxRecordLength.
void CheckRecordLengths(std::string_view text, const std::string& path);

// Throws Error naming PATH when the chart header LINES, written each with
// "\r\n" at the start of a file, would not be taken for a chart, saying
// which of the lines keeps GDAL from finding RA= (a line above the BSB/
// record holding "BSB/", the lines above the record running past
// kIdentifyBytes, or the fields before RA= in the record), or when they
// hold a record too long (as CheckRecordLengths, the line number counted
// in LINES).
void CheckChartHeaderLines(const std::vector<std::string>& lines,
                           const std::string& path);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_HEADER_LIMITS_H_
