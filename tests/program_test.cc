// RunCommandLine, in-process: what each command line does, and how an Error or
// running out of memory in the work becomes one line and exit status 1.
#include "common/program.h"

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "gtest/gtest.h"

namespace chartkit {
namespace {

const ProgramInfo kPlanner = {"planner", "usage: planner [--dry]\n\nPlans.\n"};
constexpr OptionSpec kPlannerOptions[] = {{"dry"}, {"jobs", 'j', true}};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  // Each call of WORK: its options and operands, as "dry= jobs=2 @x".
  std::vector<std::string> work_calls;
};

// Runs the planner with ARGS; the work records its command line, prints a
// line and returns 0, or calls FAIL when given, or throws a UsageError for
// an operand "bad".
Outcome RunWith(const std::vector<std::string>& args,
                void (*fail)() = nullptr) {
  Outcome outcome;
  std::ostringstream out, err;
  outcome.status = RunCommandLine(
      kPlanner, kPlannerOptions, args, out, err, [&](const CommandLine& line) {
        std::string call;
        for (const auto& [name, value] : line.options) {
          call += (call.empty() ? "" : " ") + name + "=" + value;
        }
        for (const std::string& operand : line.operands) {
          if (operand == "bad") throw UsageError("'bad' is no plan");
          call += (call.empty() ? "@" : " @") + operand;
        }
        outcome.work_calls.push_back(call);
        out << "worked\n";
        if (fail != nullptr) fail();
        return kExitOk;
      });
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// "planner: usage error: WHAT" and the pointer to --help.
std::string UsageText(const std::string& what) {
  return "planner: usage error: " + what +
         "\nTry 'planner --help' for more information.\n";
}

TEST(RunProgramTest, CommandLines) {
  const std::string kHelp = "usage: planner [--dry]\n\nPlans.\n";
  const std::string kVersion =
      "planner (chartkit) " + std::string(ToolkitVersion()) + "\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> work_calls;
  } cases[] = {
      // The work runs with what the command line gives.
      {{}, 0, "worked\n", "", {""}},
      {{"--dry"}, 0, "worked\n", "", {"dry="}},
      {{"-j", "2", "x"}, 0, "worked\n", "", {"jobs=2 @x"}},
      {{"--", "--help"}, 0, "worked\n", "", {"@--help"}},
      // Help and version go to standard output and run nothing, wherever
      // they stand among the options.
      {{"--help"}, 0, kHelp, "", {}},
      {{"-h"}, 0, kHelp, "", {}},
      {{"--dry", "--help", "x"}, 0, kHelp, "", {}},
      {{"--version"}, 0, kVersion, "", {}},
      // A wrong command line is a usage error, from the parser or from the
      // work, and nothing is printed on standard output.
      {{"--bogus"}, 2, "", UsageText("unknown option '--bogus'"), {}},
      {{"--jobs"}, 2, "", UsageText("option '--jobs' needs a value"), {}},
      {{"--help=x"}, 2, "", UsageText("option '--help' takes no value"), {}},
      {{"bad"}, 2, "", UsageText("'bad' is no plan"), {}},
      {{"--bogus\x1b"}, 2, "", UsageText("unknown option '--bogus\\x1b'"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome outcome = RunWith(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.work_calls, c.work_calls);
  }
}

TEST(RunProgramTest, FailuresOfTheWork) {
  const struct {
    const char* name;
    void (*fail)();
    std::string err;
  } cases[] = {
      {"error", [] { throw Error("in.txt: holds 3 tokens"); },
       "planner: error: in.txt: holds 3 tokens\n"},
      // The message is made printable when the Error is made.
      {"control bytes", [] { throw Error(std::string("a\nb\0c", 5)); },
       "planner: error: a\\x0ab\\x00c\n"},
      {"out of memory", [] { throw std::bad_alloc(); },
       "planner: error: out of memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = RunWith({}, c.fail);
    EXPECT_EQ(outcome.status, kExitError);
    // What the work printed before it failed stays.
    EXPECT_EQ(outcome.out, "worked\n");
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(PrintWarningTest, OnePrintableLine) {
  std::ostringstream err;
  PrintWarning("filler", "type.ini: first token 'u\x1bs' is unknown", err);
  EXPECT_EQ(err.str(),
            "filler: warning: type.ini: first token 'u\\x1bs' is unknown\n");
}

}  // namespace
}  // namespace chartkit
