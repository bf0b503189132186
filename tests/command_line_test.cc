// The one command-line form of every program: each way of writing an
// option, "--", and the one wording of each usage error.
#include "common/command_line.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

constexpr OptionSpec kSpecs[] = {
    {"jobs", 'j', true},     {"force", 0, false}, {"quiet", 'q', false},
    {"verbose", 'v', false}, kGdalConfigOption,
};

// "name=value" for each option and "@operand" for each operand, in order,
// or the usage error's text.
std::string Read(const std::vector<std::string>& args) {
  try {
    CommandLine line = ParseCommandLine(args, kSpecs);
    std::string text;
    for (const auto& [name, value] : line.options) {
      text += name + "=" + value + " ";
    }
    for (const KeyValue& pair : line.Pairs("config")) {
      text += "config:" + pair.key + "=" + pair.value + " ";
    }
    for (const std::string& operand : line.operands)
      text += "@" + operand + " ";
    return text;
  } catch (const UsageError& error) {
    return std::string("usage: ") + error.what();
  }
}

TEST(CommandLineTest, ReadsEveryFormAndRefusesWithOneWording) {
  struct Case {
    std::vector<std::string> args;
    std::string read;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--jobs=4"}, "jobs=4 "},
      {{"--jobs", "4"}, "jobs=4 "},
      {{"-j", "4"}, "jobs=4 "},
      {{"-j4"}, "jobs=4 "},
      {{"--jobs="}, "jobs= "},
      {{"--force", "a", "b"}, "force= @a @b "},
      {{"-qv"}, "quiet= verbose= "},
      {{"-q", "-v", "x"}, "quiet= verbose= @x "},
      // "--" ends the options: what follows is an operand, dashes and all.
      {{"--", "--force", "-j"}, "@--force @-j "},
      {{"a", "--", "--"}, "@a @-- "},
      // A lone "-" is an operand (standard input, by convention).
      {{"-"}, "@- "},
      {{"--jobs"}, "usage: option '--jobs' needs a value"},
      {{"-j"}, "usage: option '-j' needs a value"},
      {{"--force=yes"}, "usage: option '--force' takes no value"},
      {{"--nothing"}, "usage: unknown option '--nothing'"},
      {{"--nothing=1"}, "usage: unknown option '--nothing'"},
      {{"-x"}, "usage: unknown option '-x'"},
      {{"-qx"}, "usage: unknown option '-x'"},
      {{"--jobs=1", "-j2"}, "usage: option '--jobs' given twice"},
      {{"-qq"}, "usage: option '--quiet' given twice"},
      // A key and a value, as two arguments or one KEY=VALUE, as often as
      // wanted and in order; a value may hold '=' and begin with '-'.
      {{"--config", "A", "1", "--config=B", "x=y", "--config", "C=-2"},
       "config:A=1 config:B=x=y config:C=-2 "},
      {{"--config", "A="}, "config:A= "},
      {{"--config", "A", "--force"}, "config:A=--force "},
      {{"--config", "A"}, "usage: option '--config' needs a key and a value"},
      {{"--config"}, "usage: option '--config' needs a key and a value"},
      {{"--config", "=1"}, "usage: option '--config' needs a key and a value"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "'" + arg + "' ";
    EXPECT_EQ(Read(c.args), c.read) << shown;
  }
}

TEST(CommandLineTest, CountsAndExclusions) {
  EXPECT_EQ(CountOption("jobs", "1", 256), 1u);
  EXPECT_EQ(CountOption("jobs", "256", 256), 256u);
  for (const char* text : {"0", "257", "", "2x", "-1", " 2", "+2"}) {
    try {
      CountOption("jobs", text, 256);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(),
                "option '--jobs' takes a whole number from 1 to 256, not '" +
                    std::string(text) + "'");
    }
  }
  EXPECT_EQ(ChatterOf(ParseCommandLine({}, kSpecs)), Chatter::kNormal);
  EXPECT_EQ(ChatterOf(ParseCommandLine({"-q"}, kSpecs)), Chatter::kQuiet);
  EXPECT_EQ(ChatterOf(ParseCommandLine({"--verbose"}, kSpecs)),
            Chatter::kVerbose);
  EXPECT_THROW(ChatterOf(ParseCommandLine({"-qv"}, kSpecs)), UsageError);
  EXPECT_NO_THROW(RefuseOperands(ParseCommandLine({"-q"}, kSpecs)));
  EXPECT_THROW(RefuseOperands(ParseCommandLine({"--", "-q"}, kSpecs)),
               UsageError);
}

}  // namespace
}  // namespace chartkit
