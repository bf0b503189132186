// The settings reader and the shell quoting of the values it yields:
// - each field holds the rest of the last token that begins with its key,
//   one token sets at most one field, and a field never holds a separator;
// - a value written into the batch script between double quotes reads back,
//   by the shell's rules for double quotes, as exactly the value, with no
//   '$', '`' or '"' left for the shell to act on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/settings.h"
#include "common/tokens.h"
#include "fuzz/fuzz_check.h"
#include "gridplan/outputs.h"

namespace {

using chartkit::Settings;

struct Key {
  std::string_view key;
  std::string Settings::*field;
};

// The keys in the order a token is tested against them.
const Key kKeys[] = {
    {"ChartType=", &Settings::ChartType},
    {"TerraFetcherPath=", &Settings::TerraFetcherPath},
    {"WorkPath=", &Settings::WorkPath},
    {"ChartPath=", &Settings::ChartPath},
    {"DEBUG=", &Settings::DEBUG},
    {"CLEAN=", &Settings::CLEAN},
    {"Hemisphere=", &Settings::Hemisphere},
    {"ImageSource=", &Settings::ImageSource},
    {"PlaceName=", &Settings::PlaceName},
    {"ChartScale=", &Settings::ChartScale},
    {"ChartEdition=", &Settings::ChartEdition},
    {"FillColour=", &Settings::FillColour},
    {"MinCoverage=", &Settings::MinCoverage},
    {"StrictCoverage=", &Settings::StrictCoverage},
};

// The settings TEXT sets; false when a token that sets a key holds a NUL
// byte, which the reader must refuse.
bool ReferenceSettings(std::string_view text, Settings* settings) {
  for (const std::string& token : chartkit::SplitTokens(text)) {
    for (const Key& key : kKeys) {
      if (token.compare(0, key.key.size(), key.key) == 0) {
        if (token.find('\0') != std::string::npos) return false;
        settings->*key.field = token.substr(key.key.size());
        break;
      }
    }
  }
  return true;
}

// What a POSIX shell assigns for QUOTED, a word that must be one double-
// quoted string: inside double quotes a backslash keeps its meaning only
// before '$', '`', '"', '\' and a line end.  Any character the shell would
// act on (an unescaped '$' or '`', or a '"' before the end) fails.
std::string ShellValue(std::string_view quoted) {
  Check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"',
        "the value is enclosed in double quotes");
  std::string value;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '\\') {
      char next = quoted[i + 1];
      bool escapable = next == '$' || next == '`' || next == '"' ||
                       next == '\\' || next == '\n';
      Check(i + 2 < quoted.size() || !escapable,
            "the closing quote is not escaped");
      if (escapable) {
        ++i;
        if (next != '\n') value += next;
        continue;
      }
      value += c;
      continue;
    }
    Check(c != '$' && c != '`' && c != '"',
          "no unescaped '$', '`' or '\"' inside the quotes");
    value += c;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Settings expected;
  bool valid = ReferenceSettings(text, &expected);
  chartkit::TokenReader reader(text);
  Settings settings;
  try {
    settings = chartkit::ParseSettings(&reader);
  } catch (const chartkit::Error&) {
    Check(!valid, "only a value holding a NUL byte is refused");
    return 0;
  }
  Check(valid, "a value holding a NUL byte is refused");
  for (const Key& key : kKeys) {
    const std::string& value = settings.*key.field;
    Check(value == expected.*key.field,
          "each field holds the rest of its last token");
    for (char c : value) {
      Check(!chartkit::IsSeparator(c), "a field holds no separator");
    }
    std::string quoted = chartkit::gridplan::ShellDoubleQuoted(value);
    Check(ShellValue(quoted) == value, "the shell reads back the value");
  }
  return 0;
}
