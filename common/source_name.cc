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

}  // namespace

bool IsPlainSourcePath(std::string_view name) {
  return !name.empty() && name.front() != '<' && !HasPrefix(name) &&
         !name.starts_with("/vsi");
}

}  // namespace chartkit
