// Texts from the input files made safe for JSON strings and XML, whatever
// bytes they hold.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_TEXT_ESCAPE_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_TEXT_ESCAPE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace chartkit::gridplan::preview {

// The length of the well-formed UTF-8 sequence that starts TEXT (1 to 4), or
// 0 when TEXT is empty or starts with a byte that begins no well-formed
// sequence (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF or a truncated sequence).
size_t Utf8SequenceLength(std::string_view text);

// VALUE as a JSON string, quotes included: '"' and '\' are escaped, control
// characters written as \u00XX, and each byte that is not part of
// well-formed UTF-8 replaced by U+FFFD, so any input yields valid JSON.
void AppendJsonString(std::string& text, std::string_view value);

// VALUE as XML character data usable in text and in attribute values:
// & < > " ' become entities, characters XML 1.0 does not allow (control
// characters other than tab, line feed and carriage return, DEL, U+FFFE and
// U+FFFF) and bytes that are not well-formed UTF-8 become U+FFFD.
void AppendXmlText(std::string& text, std::string_view value);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_TEXT_ESCAPE_H_
