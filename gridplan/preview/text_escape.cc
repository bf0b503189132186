#include "gridplan/preview/text_escape.h"

namespace chartkit::gridplan::preview {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

void AppendJsonString(std::string& text, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += '"';
  while (!value.empty()) {
    size_t length = Utf8SequenceLength(value);
    if (length == 0) {
      text += kReplacement;
      length = 1;
    } else if (length > 1) {
      text.append(value.substr(0, length));
    } else {
      unsigned char c = static_cast<unsigned char>(value[0]);
      if (c == '"' || c == '\\') {
        text += '\\';
        text += static_cast<char>(c);
      } else if (c < 0x20) {
        text += "\\u00";
        text += kHex[c >> 4];
        text += kHex[c & 0xF];
      } else {
        text += static_cast<char>(c);
      }
    }
    value.remove_prefix(length);
  }
  text += '"';
}

void AppendXmlText(std::string& text, std::string_view value) {
  while (!value.empty()) {
    size_t length = Utf8SequenceLength(value);
    // U+FFFE and U+FFFF are well-formed UTF-8 but no XML characters.
    bool non_character = length == 3 && value.substr(0, 2) == "\xEF\xBF" &&
                         static_cast<unsigned char>(value[2]) >= 0xBE;
    if (non_character) {
      text += kReplacement;
    } else if (length == 0) {
      text += kReplacement;
      length = 1;
    } else if (length > 1) {
      text.append(value.substr(0, length));
    } else {
      char c = value[0];
      switch (c) {
        case '&':
          text += "&amp;";
          break;
        case '<':
          text += "&lt;";
          break;
        case '>':
          text += "&gt;";
          break;
        case '"':
          text += "&quot;";
          break;
        case '\'':
          text += "&apos;";
          break;
        case '\t':
        case '\n':
        case '\r':
          text += c;
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            text += kReplacement;
          } else {
            text += c;
          }
      }
    }
    value.remove_prefix(length);
  }
}

}  // namespace chartkit::gridplan::preview
