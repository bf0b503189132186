// Token reading, number from text and integer as text, checked against
// properties that any correct reading must have:
// - the tokens of a text are its maximal runs of non-separators, in order,
//   after a byte-order mark that opens it, whether the text is in memory or
//   in a file whose read buffer splits it anywhere;
// - a number ends where a separator or a NUL byte starts, a leading '-'
//   negates it, and wherever std::from_chars reads the whole text the two
//   agree;
// - an integer's text reads back as the same integer and has no leading
//   zeros.
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/tokens.h"
#include "fuzz/fuzz_check.h"

namespace {

using chartkit::IsSeparator;

// The tokens of TEXT by the plainest possible reading.
std::vector<std::string> ReferenceTokens(std::string_view text) {
  std::vector<std::string> tokens;
  bool in_token = false;
  for (char c : text) {
    if (IsSeparator(c)) {
      in_token = false;
    } else {
      if (!in_token) tokens.emplace_back();
      tokens.back().push_back(c);
      in_token = true;
    }
  }
  return tokens;
}

std::vector<std::string> ReadAll(chartkit::TokenReader& reader) {
  std::vector<std::string> tokens;
  std::string token = "left over";
  while (reader.Next(&token)) tokens.push_back(token);
  return tokens;
}

// Reads TEXT back through InputFile from an in-memory file, so the
// reader's buffer refills are exercised.  The file is made once and
// rewritten for every input.
std::vector<std::string> TokensThroughFile(const std::string& text) {
  static const int fd = memfd_create("tokens", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create works");
  Check(ftruncate(fd, 0) == 0, "memfd truncates");
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done,
                       static_cast<off_t>(done));
    Check(n > 0, "memfd write works");
    done += static_cast<size_t>(n);
  }
  chartkit::InputFile file;
  std::string why;
  Check(file.Open("/proc/self/fd/" + std::to_string(fd), &why),
        "an in-memory regular file opens");
  chartkit::TokenReader reader(&file);
  return ReadAll(reader);
}

bool SameNumber(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

void CheckTokens(std::string_view text, const uint8_t* data, size_t size) {
  // A byte-order mark that opens the input is no part of it.
  std::string_view unmarked = text;
  if (unmarked.starts_with("\xEF\xBB\xBF")) unmarked.remove_prefix(3);
  std::vector<std::string> expected = ReferenceTokens(unmarked);
  chartkit::TokenReader reader(text);
  Check(ReadAll(reader) == expected, "in-memory tokens match");
  Check(chartkit::SplitTokens(text) == expected, "SplitTokens matches");

  // Pad the front so that the text straddles the end of the first read
  // buffer (64 KiB) at an offset the input chooses; the padding is either
  // separators or one long token that the text may continue.
  if (size < 2) return;
  size_t offset = data[0] % 128;
  char fill = (data[1] & 1) ? ' ' : 'p';
  std::string_view rest = text.substr(2);
  std::string padded(65536 - offset, fill);
  padded.append(rest);
  std::vector<std::string> tokens = ReferenceTokens(rest);
  if (fill != ' ') {
    if (rest.empty() || IsSeparator(rest[0])) tokens.emplace(tokens.begin());
    tokens[0].insert(0, 65536 - offset, fill);
  }
  Check(TokensThroughFile(padded) == tokens,
        "tokens read through a file match");
}

void CheckNumber(std::string_view text) {
  double value = chartkit::NumberFromText(text);
  std::string_view before_nul = text.substr(0, text.find('\0'));
  Check(SameNumber(value, chartkit::NumberFromText(before_nul)),
        "a NUL byte ends the text");
  if (before_nul.size() != text.size()) return;

  size_t first = 0;
  while (first < text.size() && IsSeparator(text[first])) ++first;
  if (first == text.size()) {
    Check(value == 0, "a text of separators is 0");
    return;
  }
  std::string extended(text);
  extended += " 9";
  Check(SameNumber(value, chartkit::NumberFromText(extended)),
        "a separator ends the number");

  std::string_view rest = text.substr(first);
  if (rest[0] != '-' && rest[0] != '+') {
    std::string negated = "-" + std::string(rest);
    Check(SameNumber(-value, chartkit::NumberFromText(negated)),
          "a leading '-' negates");
  }

  double parsed = 0;
  auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), parsed);
  if (error == std::errc() && end == rest.data() + rest.size()) {
    Check(SameNumber(value, parsed), "agrees with std::from_chars");
  }
}

void CheckInteger(const uint8_t* data, size_t size) {
  if (size < sizeof(int64_t)) return;
  int64_t value;
  std::memcpy(&value, data, sizeof value);
  std::string text = chartkit::IntegerText(value);
  Check(!text.empty(), "integer text is not empty");
  size_t digits = text[0] == '-' ? 1 : 0;
  Check(digits < text.size(), "a sign is followed by digits");
  Check(text[digits] != '0' || text.size() == 1, "no leading zero");
  for (size_t i = digits; i < text.size(); ++i) {
    Check(text[i] >= '0' && text[i] <= '9', "only digits after the sign");
  }
  int64_t back = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), back);
  Check(
      error == std::errc() && end == text.data() + text.size() && back == value,
      "integer text reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTokens(text, data, size);
  CheckNumber(text);
  CheckInteger(data, size);
  return 0;
}
