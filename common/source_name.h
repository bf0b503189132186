// What kind of name an image source is given by: a plain file path, or
// something GDAL opens by another name.  The image fetcher and the chart
// maker take a plain relative path from their working folder, and chartkit
// makes one absolute when it writes a project, so both tell them apart by
// this one rule.
#ifndef CHARTKIT_COMMON_SOURCE_NAME_H_
#define CHARTKIT_COMMON_SOURCE_NAME_H_

#include <string_view>

namespace chartkit {

// Whether NAME is a plain path of a file: not empty, not inline XML
// ("<GDAL_WMS>..."), no driver or scheme prefix of at least two letters,
// digits or underscores before a colon ("WMS:...", "WMTS:...",
// "http://...", while "C:" or "my mosaic:2.tif" is a path), and no GDAL
// virtual file system ("/vsicurl/...", "/vsizip/...").
bool IsPlainSourcePath(std::string_view name);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SOURCE_NAME_H_
