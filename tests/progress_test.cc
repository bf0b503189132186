// Progress of a batch: the texts of durations and of the in-place line,
// and what each kind of output gets.
#include "common/progress.h"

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
  Progress progress(out, false, 2);
  progress.SheetDone("psq4024864", "fetched", 1.26, false);
  progress.Print("psq4024866: the image is missing");
  progress.SheetDone("psq4024866", "failed: image missing", 0.1, true);
  progress.Finish();
  EXPECT_EQ(out.str(),
            "[1/2] psq4024864 fetched 1.3 s\n"
            "psq4024866: the image is missing\n"
            "[2/2] psq4024866 failed: image missing\n");
}

TEST(ProgressTest, TerminalLineIsRewrittenInPlace) {
  std::ostringstream out;
  Progress progress(out, true, 2);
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

}  // namespace
}  // namespace chartkit
