#include "common/source_name.h"

#include <cctype>

namespace chartkit {

namespace {

// "WMS:", "WMTS:", "http:" and the like: a driver or scheme prefix of
// at least two letters (so that a Windows drive letter is none).
bool HasPrefix(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (char c : name.substr(0, colon)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
      return false;
    }
  }
  return true;
}

// The GDAL virtual file systems that read an archive or a compressed file,
// named by its path after the prefix.
constexpr std::string_view kArchivePrefixes[] = {
    "/vsizip/", "/vsitar/", "/vsigzip/", "/vsi7z/", "/vsirar/"};

}  // namespace

bool IsPlainSourcePath(std::string_view name) {
  return !name.empty() && name.front() != '<' && !HasPrefix(name) &&
         !name.starts_with("/vsi");
}

size_t LocalPathStart(std::string_view name) {
  if (IsPlainSourcePath(name)) return 0;
  for (std::string_view prefix : kArchivePrefixes) {
    if (!name.starts_with(prefix)) continue;
    size_t start = prefix.size();
    if (name.substr(start).starts_with("{")) ++start;
    // The archive is itself a source name: a plain path, or one more
    // archive ("/vsigzip//vsitar/maps.tar/ortho.tif.gz").
    const size_t inner = LocalPathStart(name.substr(start));
    return inner == std::string_view::npos ? inner : start + inner;
  }
  return std::string_view::npos;
}

}  // namespace chartkit
