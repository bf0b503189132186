#include "common/tokens.h"

#include <string>
#include <vector>

#include "common/input_file.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using Tokens = std::vector<std::string>;

TEST(TokensTest, SplitTable) {
  const struct {
    std::string text;
    Tokens tokens;
  } cases[] = {
      {"", {}},
      {" \t\n\r\v\f", {}},
      {"one", {"one"}},
      {"  one  two\n", {"one", "two"}},
      {"a\tb\nc\rd\ve\ff g", {"a", "b", "c", "d", "e", "f", "g"}},
      {"\r\nline\r\n", {"line"}},
      // Only the six separators split: other control bytes and bytes of
      // 0x80 and above belong to the token.
      {"a\x01"
       "b c\xa0"
       "d",
       {"a\x01"
        "b",
        "c\xa0"
        "d"}},
      {"\xc3\xa9t\xc3\xa9 x", {"\xc3\xa9t\xc3\xa9", "x"}},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTokens(c.text), c.tokens) << "text: " << c.text;
  }
}

// A byte-order mark opens the file only when it is its first three bytes.
TEST(TokensTest, ByteOrderMarkAtTheStartIsSkipped) {
  const std::string kMark = "\xEF\xBB\xBF";
  const struct {
    std::string text;
    Tokens tokens;
  } cases[] = {
      {kMark, {}},
      {kMark + "ChartType=us", {"ChartType=us"}},
      {kMark + "\r\n41.30N", {"41.30N"}},
      {kMark + kMark + "x", {kMark + "x"}},
      {"x " + kMark + "y", {"x", kMark + "y"}},
      {" " + kMark, {kMark}},
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"\xEF\xBBx", {"\xEF\xBBx"}},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTokens(c.text), c.tokens) << "text: " << c.text;
    test::WriteFile(folder / "in", c.text);
    InputFile file;
    file.OpenOrThrow(folder / "in");
    TokenReader reader(&file);
    Tokens tokens;
    std::string token;
    while (reader.Next(&token)) tokens.push_back(token);
    EXPECT_EQ(tokens, c.tokens) << "file: " << c.text;
  }
}

// A file is read through a fixed buffer; tokens that straddle a refill,
// or are longer than the buffer, must come out whole.
TEST(TokensTest, FileTokensAcrossBufferRefills) {
  test::TempFolder folder;
  std::string long_token(200000, 'x');
  std::string text;
  Tokens expected;
  for (int i = 0; i < 20000; ++i) {
    std::string token = "token" + std::to_string(i);
    text += token + (i % 3 == 0 ? "\n" : " ");
    expected.push_back(token);
  }
  text += long_token;  // last token, no separator after it
  expected.push_back(long_token);
  test::WriteFile(folder / "in", text);

  InputFile file;
  file.OpenOrThrow(folder / "in");
  TokenReader reader(&file);
  Tokens tokens;
  std::string token;
  while (reader.Next(&token)) tokens.push_back(token);
  EXPECT_EQ(tokens, expected);
  EXPECT_FALSE(reader.Next(&token));
}

}  // namespace
// Fields between separators keep the empty ones, at either end too.
TEST(TokensTest, SplitFieldsKeepsEmptyFields) {
  const struct {
    std::string text;
    Tokens fields;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a,", {"", "a", ""}},
      {" a , b ", {" a ", " b "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(c.text, ','), c.fields) << "text: " << c.text;
  }
}

}  // namespace chartkit
