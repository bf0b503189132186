// Error messages made fit for one terminal line whatever values they quote.
#include "common/error.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::WithNul;

TEST(ErrorMessageTest, ControlBytesAreWrittenOut) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {WithNul("token '41", "N'"), "token '41\\x00N'"},
      {"a\tb\rc\x1b[31md\x7f", "a\\x09b\\x0dc\\x1b[31md\\x7f"},
      {"\xc3\xa9t\xc3\xa9 \xff C:\\tf", "\xc3\xa9t\xc3\xa9 \xff C:\\tf"},
      {"", ""},
  };
  for (const auto& c : cases) {
    Error error(c.message);
    EXPECT_EQ(std::string(error.what()), c.shown);
    // Wrapping a message into another one leaves it as it is.
    EXPECT_EQ(std::string(Error(std::string("f: ") + error.what()).what()),
              "f: " + c.shown);
  }
}

// A value of many megabytes in a message keeps the line readable: the
// start (which names the file) and the end (which says what is wrong) stay.
TEST(ErrorMessageTest, LongValuesAreShortened) {
  const std::string value(8 << 20, 'x');
  const std::string message = "tplfill.inf: token 1 '" + value + "' has no '.'";
  std::string shown = Error(message).what();
  EXPECT_LT(shown.size(), 4096u);
  EXPECT_EQ(shown.rfind("tplfill.inf: token 1 'xxx", 0), 0u);
  EXPECT_NE(shown.find(" [... " + std::to_string(message.size() - 2048) +
                       " bytes left out ...] "),
            std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 15), "xxx' has no '.'");
}

}  // namespace
}  // namespace chartkit
