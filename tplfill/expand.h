// Header template expansion.  The template's own separators (space, tab, line
// feed, carriage return, vertical tab, form feed) are all dropped; '%' and
// the next character that is not a separator form a placeholder, which is
// replaced by a header field, a line end or four spaces.  Every other byte is
// copied as it is.
#ifndef CHARTKIT_TPLFILL_EXPAND_H_
#define CHARTKIT_TPLFILL_EXPAND_H_

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "tplfill/header_fields.h"

namespace chartkit::tplfill {

// Where expanded text goes, in pieces of up to the expander's buffer size.
class ExpansionSink {
 public:
  virtual ~ExpansionSink() = default;
  virtual void Write(std::string_view text) = 0;
};

// What placeholder '%' LETTER writes with FIELDS ("" for unknown letters).
std::string PlaceholderText(char letter, const HeaderFields& fields);

// The placeholders among LETTERS that name nothing, "%q, %Y", in byte
// order; "" when every one is known.  Such a placeholder writes nothing,
// most likely a misspelt one.
std::string UnknownPlaceholders(const std::bitset<256>& letters);

// Expands a template fed in chunks of any size.  A '%' at the end of one
// chunk takes its letter from the next, so the output does not depend on
// where the template is split.
class TemplateExpander {
 public:
  TemplateExpander(const HeaderFields& fields, ExpansionSink* sink);
  TemplateExpander(const TemplateExpander&) = delete;
  TemplateExpander& operator=(const TemplateExpander&) = delete;

  void Feed(std::string_view chunk);

  // Ends the template: a '%' still waiting for its letter writes nothing.
  // Hands everything that is buffered to the sink.
  void Finish();

  // The letters of the placeholders met so far, each set once met.
  const std::bitset<256>& letters_used() const { return letters_used_; }

 private:
  void Append(std::string_view text);
  void Flush();

  std::array<std::string, 256> replacements_;
  ExpansionSink* sink_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool escape_pending_ = false;
  std::bitset<256> letters_used_;
};

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_EXPAND_H_
