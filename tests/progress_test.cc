// Progress of a batch: the texts of durations and of the in-place line,
// and what each kind of output gets.
#include "common/progress.h"

#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(ProgressTest, DurationTexts) {
  const std::pair<double, const char*> kCases[] = {
      {0, "0.0 s"},
      {0.64, "0.6 s"},
      {12.35, "12.3 s"},
      {59.94, "59.9 s"},
      {59.96, "1 min 00 s"},
      {185, "3 min 05 s"},
      {3599.4, "59 min 59 s"},
      {3725, "1 h 02 min"},
      {-1, "0.0 s"},
  };
  for (auto [seconds, text] : kCases) {
    EXPECT_EQ(DurationText(seconds), text) << seconds;
  }
}

TEST(ProgressTest, LineGivesRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine(0, 24, 0, 0), "[0/24] 0 failed");
  // 6 sheets in 3 s: 2 a second, 18 left take 9 s.
  EXPECT_EQ(ProgressLine(6, 24, 1, 3),
            "[6/24] 1 failed, 2.00 sheets/s, 0:09 left");
  EXPECT_EQ(ProgressLine(100, 1000, 0, 5),
            "[100/1000] 0 failed, 20.0 sheets/s, 0:45 left");
  EXPECT_EQ(ProgressLine(1, 601, 0, 1),
            "[1/601] 0 failed, 1.00 sheets/s, 10:00 left");
}

TEST(ProgressTest, OneLinePerSheetOffATerminal) {
  std::ostringstream out;
  Progress progress(out, ProgressStyle::kLines, 2);
  progress.SheetDone("psq4024864", "fetched", 1.26, false);
  progress.Print("psq4024866: the image is missing");
  progress.SheetDone("psq4024866", "failed: image missing", 0.1, true);
  progress.Finish();
  EXPECT_EQ(out.str(),
            "[1/2] psq4024864 fetched 1.3 s\n"
            "psq4024866: the image is missing\n"
            "[2/2] psq4024866 failed: image missing\n");
}

// -q keeps only what the program prints through the progress (errors);
// -v gives a line per sheet on a terminal too.
TEST(ProgressTest, QuietAndVerbose) {
  std::ostringstream out;
  Progress progress(out, ProgressStyle::kSilent, 2);
  progress.SheetDone("psq4024864", "fetched", 1.26, false);
  progress.Print("psq4024866: the image is missing");
  progress.SheetDone("psq4024866", "failed: image missing", 0.1, true);
  progress.Finish();
  EXPECT_EQ(out.str(), "psq4024866: the image is missing\n");

  const struct {
    bool terminal;
    Chatter chatter;
    ProgressStyle style;
  } kCases[] = {
      {true, Chatter::kNormal, ProgressStyle::kInPlace},
      {false, Chatter::kNormal, ProgressStyle::kLines},
      {true, Chatter::kVerbose, ProgressStyle::kLines},
      {false, Chatter::kVerbose, ProgressStyle::kLines},
      {true, Chatter::kQuiet, ProgressStyle::kSilent},
      {false, Chatter::kQuiet, ProgressStyle::kSilent},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ChooseProgressStyle(c.terminal, c.chatter), c.style)
        << c.terminal << " " << static_cast<int>(c.chatter);
  }
}

TEST(ProgressTest, TerminalLineIsRewrittenInPlace) {
  std::ostringstream out;
  Progress progress(out, ProgressStyle::kInPlace, 2);
  progress.SheetDone("a", "ok", 0.5, false);
  progress.Print("b: warning");
  progress.Finish();
  std::string text = out.str();
  // No sheet line of its own, only the rewritten counter; the message sits
  // on a line of its own, and the line is cleared at the end.
  EXPECT_EQ(text.find("a ok"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\x1b[K[1/2] 0 failed"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\x1b[Kb: warning\n\r\x1b[K[1/2]"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\r\x1b[K")) << text;
  EXPECT_EQ(text.find('\n'), text.find("b: warning") + 10) << text;
}

// Every line drawn in place fits the terminal's width, so none wraps onto
// a second row that the next rewrite (which clears one row) would leave.
TEST(ProgressTest, TerminalLineFitsTheWidth) {
  const std::string line = ProgressLine(100, 1000, 3, 5);
  ASSERT_EQ(line.size(), 45u) << line;
  const std::pair<size_t, std::string> kCases[] = {
      {0, line},
      {20, line.substr(0, 19)},
      {40, line.substr(0, 39)},
      {45, line.substr(0, 44)},
      {46, line},
      {200, line},
  };
  for (const auto& [columns, fitted] : kCases) {
    EXPECT_EQ(FitToColumns(line, columns), fitted) << columns;
  }
  for (size_t columns : {20u, 40u, 200u}) {
    std::ostringstream out;
    Progress progress(out, ProgressStyle::kInPlace, 1000, columns);
    for (int i = 0; i < 120; ++i)
      progress.SheetDone("a", "ok", 0.5, i % 7 == 0);
    std::string text = out.str();
    size_t at = 0;
    while ((at = text.find("\r\x1b[K", at)) != std::string::npos) {
      at += 4;
      size_t end = text.find('\r', at);
      std::string drawn = text.substr(at, end - at);
      EXPECT_LT(drawn.size(), columns) << drawn;
    }
  }
}

// What a pseudo-terminal of a given size tells a child whose standard
// output it is: the width, and whether the line can be drawn in place
// under TERM.
struct TerminalAnswer {
  size_t columns = 0;
  bool in_place = false;
};
TerminalAnswer AskPseudoTerminal(unsigned short columns, const char* term) {
  int parent = -1, child = -1;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  if (openpty(&parent, &child, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return {};
  }
  int answer[2];
  EXPECT_EQ(pipe(answer), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(child, STDOUT_FILENO);
    if (term != nullptr) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
    TerminalAnswer got{TerminalColumns(), IsTerminal(STDOUT_FILENO)};
    ssize_t written = write(answer[1], &got, sizeof got);
    _exit(written == sizeof got ? 0 : 1);
  }
  close(answer[1]);
  TerminalAnswer got;
  EXPECT_EQ(read(answer[0], &got, sizeof got),
            static_cast<ssize_t>(sizeof got));
  int status = 0;
  waitpid(pid, &status, 0);
  close(answer[0]);
  close(parent);
  close(child);
  return got;
}

TEST(ProgressTest, PseudoTerminalGivesWidthAndDumbMeansPlain) {
  struct Case {
    unsigned short columns;
    const char* term;
    bool in_place;
  };
  const Case kCases[] = {
      {20, "xterm", true},  {40, "xterm-256color", true},
      {200, "vt100", true}, {80, "dumb", false},
      {80, "", false},      {80, nullptr, false},
  };
  for (const Case& c : kCases) {
    TerminalAnswer got = AskPseudoTerminal(c.columns, c.term);
    EXPECT_EQ(got.columns, c.columns) << (c.term ? c.term : "(unset)");
    EXPECT_EQ(got.in_place, c.in_place) << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace chartkit
