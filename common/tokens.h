// Tokens: maximal runs of non-separator bytes.  Every input but the header
// template is read this way.  The separators are exactly space, tab, line
// feed, carriage return, vertical tab and form feed; bytes 0x80 to 0xFF are
// ordinary characters, whatever the locale.
#ifndef CHARTKIT_COMMON_TOKENS_H_
#define CHARTKIT_COMMON_TOKENS_H_

#include <string>
#include <string_view>
#include <vector>

namespace chartkit {

class InputFile;

// The UTF-8 byte-order mark, which some editors write at the start of a
// text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// TEXT without a byte-order mark at its very start, skipped as TokenReader
// skips it; a mark anywhere else is kept.
std::string_view WithoutByteOrderMark(std::string_view text);

inline bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Yields the tokens of a file, or of a text held in memory, in order.  A
// UTF-8 byte-order mark (EF BB BF) at the very start of the input is
// skipped, so that files saved by editors that write one read as they look;
// anywhere else those bytes belong to a token.
class TokenReader {
 public:
  explicit TokenReader(InputFile* file);
  explicit TokenReader(std::string_view text);

  // Stores the next token in *token and returns true, or returns false at
  // the end of the input.  Throws Error when the file cannot be read.
  bool Next(std::string* token);

 private:
  bool Refill();
  void SkipByteOrderMark();

  InputFile* file_ = nullptr;
  bool at_start_ = true;
  std::vector<char> storage_;
  const char* data_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// All tokens of TEXT; for callers that already hold the whole input.
std::vector<std::string> SplitTokens(std::string_view text);

// The fields of TEXT between SEPARATORs, empty ones included: "a,,b" is
// "a", "", "b" and "" is one empty field.
std::vector<std::string> SplitFields(std::string_view text, char separator);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_TOKENS_H_
