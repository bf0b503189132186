// RunProgram, in-process: what each command line does, and how an Error or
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

// Help texts of more than one line: a wrong argument gets only the first.
const ProgramInfo kWithOption = {
    "planner", "usage: planner [--dry]\n\nPlans.\n", "--dry"};
const ProgramInfo kWithoutOption = {"filler", "usage: filler\n\nFills.\n"};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> work_calls;  // the option of each call of WORK
};

// Runs INFO with ARGS; the work records its option, prints a line and
// returns 0, or calls FAIL when given.
Outcome RunWith(const ProgramInfo& info, const std::vector<std::string>& args,
                void (*fail)() = nullptr) {
  Outcome outcome;
  std::ostringstream out, err;
  outcome.status =
      RunProgram(info, args, out, err, [&](std::string_view option) {
        outcome.work_calls.emplace_back(option);
        out << "worked\n";
        if (fail != nullptr) fail();
        return kExitOk;
      });
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TEST(RunProgramTest, CommandLines) {
  const std::string kVersion = std::string(ToolkitVersion());
  const struct {
    const ProgramInfo* info;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> work_calls;
  } cases[] = {
      // No argument: the work runs, without an option.
      {&kWithOption, {}, 0, "worked\n", "", {""}},
      {&kWithoutOption, {}, 0, "worked\n", "", {""}},
      // The program's own option alone: the work runs with it.
      {&kWithOption, {"--dry"}, 0, "worked\n", "", {"--dry"}},
      // Help and version go to standard output and run nothing.
      {&kWithOption, {"--help"}, 0, "usage: planner [--dry]\n\nPlans.\n", "", {}},
      {&kWithOption, {"-h"}, 0, "usage: planner [--dry]\n\nPlans.\n", "", {}},
      {&kWithoutOption, {"--help"}, 0, "usage: filler\n\nFills.\n", "", {}},
      {&kWithoutOption, {"-h"}, 0, "usage: filler\n\nFills.\n", "", {}},
      {&kWithOption,
       {"--version"},
       0,
       "planner (chartkit) " + kVersion + "\n",
       "",
       {}},
      {&kWithoutOption,
       {"--version"},
       0,
       "filler (chartkit) " + kVersion + "\n",
       "",
       {}},
      // Anything else is a usage error naming the first argument.
      {&kWithOption,
       {"--bogus"},
       2,
       "",
       "planner: unexpected argument '--bogus'\nusage: planner [--dry]\n"
       "Try 'planner --help' for more information.\n",
       {}},
      {&kWithOption,
       {"x"},
       2,
       "",
       "planner: unexpected argument 'x'\nusage: planner [--dry]\n"
       "Try 'planner --help' for more information.\n",
       {}},
      {&kWithOption,
       {"-"},
       2,
       "",
       "planner: unexpected argument '-'\nusage: planner [--dry]\n"
       "Try 'planner --help' for more information.\n",
       {}},
      {&kWithOption,
       {"--help", "--version"},
       2,
       "",
       "planner: unexpected argument '--help'\nusage: planner [--dry]\n"
       "Try 'planner --help' for more information.\n",
       {}},
      {&kWithOption,
       {"--dry", "--dry"},
       2,
       "",
       "planner: unexpected argument '--dry'\nusage: planner [--dry]\n"
       "Try 'planner --help' for more information.\n",
       {}},
      {&kWithoutOption,
       {"--bogus"},
       2,
       "",
       "filler: unexpected argument '--bogus'\nusage: filler\n"
       "Try 'filler --help' for more information.\n",
       {}},
      {&kWithoutOption,
       {"new.hdr"},
       2,
       "",
       "filler: unexpected argument 'new.hdr'\nusage: filler\n"
       "Try 'filler --help' for more information.\n",
       {}},
      {&kWithoutOption,
       {"--help", "--version"},
       2,
       "",
       "filler: unexpected argument '--help'\nusage: filler\n"
       "Try 'filler --help' for more information.\n",
       {}},
      // Another program's option is no option here.
      {&kWithoutOption,
       {"--dry"},
       2,
       "",
       "filler: unexpected argument '--dry'\nusage: filler\n"
       "Try 'filler --help' for more information.\n",
       {}},
      {&kWithoutOption,
       {""},
       2,
       "",
       "filler: unexpected argument ''\nusage: filler\n"
       "Try 'filler --help' for more information.\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.info->name) + " with " +
                 std::to_string(c.args.size()) + " argument(s)" +
                 (c.args.empty() ? "" : ", first '" + c.args[0] + "'"));
    Outcome outcome = RunWith(*c.info, c.args);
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
    Outcome outcome = RunWith(kWithOption, {}, c.fail);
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
