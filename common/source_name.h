// What kind of name an image source is given by: a plain file path, a
// GDAL archive or compressed file read from a local file path, or
// something GDAL opens by another name.  The image fetcher and the chart
// maker take a relative local path from their working folder, and chartkit
// makes one absolute when it writes a project, so both tell them apart by
// these rules.
#ifndef CHARTKIT_COMMON_SOURCE_NAME_H_
#define CHARTKIT_COMMON_SOURCE_NAME_H_

#include <cstddef>
#include <string_view>

namespace chartkit {

// Whether NAME is a plain path of a file: not empty, not inline XML
// ("<GDAL_WMS>..."), no driver or scheme prefix of at least two letters,
// digits or underscores before a colon ("WMS:...", "WMTS:...",
// "http://...", while "C:" or "my mosaic:2.tif" is a path), and no GDAL
// virtual file system ("/vsicurl/...", "/vsizip/...").
bool IsPlainSourcePath(std::string_view name);

// Where in NAME the path of the local file GDAL reads starts: 0 for a plain
// path; for an archive or compressed file ("/vsizip/", "/vsitar/",
// "/vsigzip/", "/vsi7z/", "/vsirar/"), where the archive's path starts
// after the prefix ("/vsizip/data.zip/ortho.tif": "data.zip/ortho.tif"),
// also in braces ("/vsizip/{data.zip}/ortho.tif") and after a chain of
// such prefixes; std::string_view::npos for any other name (a URL, a
// driver prefix, inline XML, another virtual file system).
size_t LocalPathStart(std::string_view name);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SOURCE_NAME_H_
