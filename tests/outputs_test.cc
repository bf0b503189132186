#include "gridplan/outputs.h"

#include <string>

#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

TEST(ShellDoubleQuotedTest, Table) {
  const struct {
    std::string value;
    std::string quoted;
  } cases[] = {
      {"", R"x("")x"},
      {"/data/work", R"x("/data/work")x"},
      {"C:\\tf", R"x("C:\\tf")x"},
      {"a\"b", R"x("a\"b")x"},
      {"$HOME", R"x("\$HOME")x"},
      {"`rm -rf /`", R"x("\`rm -rf /\`")x"},
      {"$(id)", R"x("\$(id)")x"},
      {"\\\"", R"x("\\\"")x"},
      // Characters the shell leaves alone inside double quotes stay as they
      // are.
      {"'*?~!#;&|<>{}", R"x("'*?~!#;&|<>{}")x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellDoubleQuoted(c.value), c.quoted) << c.value;
  }
}

}  // namespace
}  // namespace chartkit::gridplan
