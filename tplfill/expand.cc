#include "tplfill/expand.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace chartkit::tplfill {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr char kEscape = '%';

// For each byte, how far the output advances when it is copied: 1 for
// ordinary bytes, 0 for separators and the escape character, which are
// never written as themselves.
constexpr std::array<uint8_t, 256> MakeCopyStep() {
  std::array<uint8_t, 256> step{};
  for (uint8_t& entry : step) entry = 1;
  for (char c : {' ', '\t', '\n', '\r', '\v', '\f', kEscape}) {
    step[static_cast<unsigned char>(c)] = 0;
  }
  return step;
}
constexpr std::array<uint8_t, 256> kCopyStep = MakeCopyStep();

inline bool IsTemplateSeparator(unsigned char c) {
  return kCopyStep[c] == 0 && c != kEscape;
}

}  // namespace

std::string PlaceholderText(char letter, const HeaderFields& fields) {
  if (letter == 'z') return "\n";
  if (letter == '4') return "    ";
  if (letter == 'a') return " " + fields['a'];
  if (letter >= kFirstFieldLetter && letter <= kLastFieldLetter) {
    return fields[letter];
  }
  return "";
}

namespace {

bool IsKnownPlaceholder(char letter) {
  return letter == 'z' || letter == '4' ||
         (letter >= kFirstFieldLetter && letter <= kLastFieldLetter);
}

}  // namespace

std::string UnknownPlaceholders(const std::bitset<256>& letters) {
  std::string list;
  for (size_t c = 0; c < letters.size(); ++c) {
    if (!letters[c] || IsKnownPlaceholder(static_cast<char>(c))) continue;
    if (!list.empty()) list += ", ";
    list += kEscape;
    list += static_cast<char>(c);
  }
  return list;
}

TemplateExpander::TemplateExpander(const HeaderFields& fields,
                                   ExpansionSink* sink)
    : sink_(sink), buffer_(kBufferSize) {
  for (size_t c = 0; c < replacements_.size(); ++c) {
    replacements_[c] = PlaceholderText(static_cast<char>(c), fields);
  }
}

void TemplateExpander::Feed(std::string_view chunk) {
  const unsigned char* in =
      reinterpret_cast<const unsigned char*>(chunk.data());
  const unsigned char* end = in + chunk.size();
  while (in < end) {
    if (escape_pending_) {
      while (in < end && IsTemplateSeparator(*in)) ++in;
      if (in == end) return;
      letters_used_.set(*in);
      Append(replacements_[*in++]);
      escape_pending_ = false;
      continue;
    }
    if (used_ == buffer_.size()) Flush();
    // Every byte is stored, but the output only advances past ordinary
    // ones; this keeps the loop free of branches except at the escape.
    const unsigned char* stop =
        in + std::min(buffer_.size() - used_, static_cast<size_t>(end - in));
    char* out = buffer_.data() + used_;
    while (in < stop) {
      unsigned char c = *in++;
      *out = static_cast<char>(c);
      out += kCopyStep[c];
      if (c == kEscape) {
        escape_pending_ = true;
        break;
      }
    }
    used_ = static_cast<size_t>(out - buffer_.data());
  }
}

void TemplateExpander::Append(std::string_view text) {
  if (text.size() > buffer_.size() - used_) {
    Flush();
    if (text.size() >= buffer_.size()) {
      sink_->Write(text);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void TemplateExpander::Flush() {
  if (used_ > 0) sink_->Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void TemplateExpander::Finish() {
  escape_pending_ = false;
  Flush();
}

}  // namespace chartkit::tplfill
