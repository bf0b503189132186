/*
 * Builds the text of error messages. PrintableMessage shortens a long message before
 * AppendPrintable escapes it, so the work stays bounded however large the quoted value is.
 */
#include "common/error.h"

#include <cstring>

#include "common/number_text.h"

namespace chartkit {

namespace {

constexpr size_t kKeptBytes = 1024;  // kept from each end of a long message

void AppendPrintable(std::string_view part, std::string* text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : part) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped as control
    // bytes.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      *text += "\\x";
      *text += kHex[byte >> 4];
      *text += kHex[byte & 0xf];
    } else {
      *text += c;
    }
  }
}

}  // namespace

std::string PrintableMessage(std::string_view message) {
  std::string text;
  // Sizes are counted before escaping: 4096 bytes are kept whole, while 4097 keep 1024 at each end
  // and report 2049 left out.
  if (message.size() <= 4 * kKeptBytes) {
    AppendPrintable(message, &text);
    return text;
  }
  AppendPrintable(message.substr(0, kKeptBytes), &text);
  text += " [... " + IntegerText(static_cast<int64_t>(message.size() - 2 * kKeptBytes)) +
          " bytes left out ...] ";
  AppendPrintable(message.substr(message.size() - kKeptBytes), &text);
  return text;
}

std::string SystemErrorMessage(const std::string& path, const std::string& what,
                               int error_number) {
  return path + ": " + what + ": " + std::strerror(error_number);
}

}  // namespace chartkit
