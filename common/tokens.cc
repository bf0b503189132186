#include "common/tokens.h"

#include "common/input_file.h"

namespace chartkit {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

TokenReader::TokenReader(InputFile* file)
    : file_(file), storage_(kBufferSize), data_(storage_.data()) {}

TokenReader::TokenReader(std::string_view text)
    : data_(text.data()), end_(text.size()) {}

bool TokenReader::Refill() {
  if (file_ == nullptr) return false;
  pos_ = 0;
  end_ = file_->Read(storage_.data(), storage_.size());
  return end_ > 0;
}

void TokenReader::SkipByteOrderMark() {
  // A read may return fewer bytes than asked for; the mark is looked for
  // only once three bytes are there or the input has ended.
  while (file_ != nullptr && end_ < kByteOrderMark.size()) {
    size_t got = file_->Read(storage_.data() + end_, storage_.size() - end_);
    if (got == 0) break;
    end_ += got;
  }
  std::string_view start(data_ + pos_, end_ - pos_);
  pos_ += start.size() - WithoutByteOrderMark(start).size();
}

bool TokenReader::Next(std::string* token) {
  if (at_start_) {
    at_start_ = false;
    SkipByteOrderMark();
  }
  for (;;) {
    while (pos_ < end_ && IsSeparator(data_[pos_])) ++pos_;
    if (pos_ < end_) break;
    if (!Refill()) return false;
  }
  token->clear();
  for (;;) {
    size_t start = pos_;
    while (pos_ < end_ && !IsSeparator(data_[pos_])) ++pos_;
    token->append(data_ + start, pos_ - start);
    if (pos_ < end_ || !Refill()) return true;
  }
}

std::vector<std::string> SplitTokens(std::string_view text) {
  std::vector<std::string> tokens;
  TokenReader reader(text);
  std::string token;
  while (reader.Next(&token)) tokens.push_back(token);
  return tokens;
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != text.npos;
       start = end + 1) {
    fields.emplace_back(text.substr(start, end - start));
  }
  fields.emplace_back(text.substr(start));
  return fields;
}

}  // namespace chartkit
