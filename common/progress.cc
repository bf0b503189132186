/*
 * Shows how far a run has come, either as one line redrawn in place or as a line for each finished
 * sheet. SheetDone and Print may be called from several threads: mutex_ covers the counters and
 * the writes, so lines do not mix. The style is fixed at construction, and the free functions help
 * the caller choose it and build the texts. Finish comes last, since a later call would draw the
 * line again.
 */
#include "common/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "common/number_text.h"

namespace chartkit {

namespace {

// Erases the terminal's current line and puts the cursor at its start.
constexpr std::string_view kClearLine = "\r\x1b[K";

// Texts are built with append: g++ 12 warns falsely (-Wrestrict) about
// operator+ with a literal on the left at -O3.
std::string TwoDigits(int64_t value) {
  std::string text = value < 10 ? "0" : "";
  return text.append(IntegerText(value));
}

}  // namespace

std::string DurationText(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // values.
  if (!(seconds >= 0)) seconds = 0;
  // From 59.95 on, one decimal would round to "60.0 s"; such a value is rounded to whole seconds
  // instead and gives "1 min 00 s".
  if (seconds < 59.95) return FixedText(seconds, 1) + " s";
  auto whole = static_cast<int64_t>(std::llround(seconds));
  if (whole < 3600) {
    return IntegerText(whole / 60) + " min " + TwoDigits(whole % 60) + " s";
  }
  // Seconds are dropped from here on: 3725 s is 62 minutes, shown as "1 h 02 min".
  int64_t minutes = whole / 60;
  return IntegerText(minutes / 60) + " h " + TwoDigits(minutes % 60) + " min";
}

std::string ProgressLine(size_t done, size_t total, size_t failed,
                         double elapsed) {
  std::string line = "[";
  line.append(IntegerText(static_cast<int64_t>(done)))
      .append("/")
      .append(IntegerText(static_cast<int64_t>(total)))
      .append("] ")
      .append(IntegerText(static_cast<int64_t>(failed)))
      .append(" failed");
  // Rate and time left need a finished sheet and some elapsed time, or the divisions would be by
  // zero.
  if (done > 0 && elapsed > 0) {
    double rate = static_cast<double>(done) / elapsed;
    line += ", " + FixedText(rate, rate < 10 ? 2 : 1) + " sheets/s";
    // DONE must not exceed TOTAL, as the difference is unsigned. With 30 of 90 done in 60 s the
    // rate is 0.50, so 60 sheets take 120 s: "2:00 left".
    auto left = static_cast<int64_t>(
        std::llround(static_cast<double>(total - done) / rate));
    line +=
        ", " + IntegerText(left / 60) + ":" + TwoDigits(left % 60) + " left";
  }
  return line;
}

std::string FitToColumns(std::string_view line, size_t columns) {
  // One column stays free so that the line cannot wrap, as kClearLine erases a single row: 80
  // columns show at most 79 bytes. A width of 0 means unknown and cuts nothing.
  if (columns == 0 || line.size() < columns) return std::string(line);
  return std::string(line.substr(0, columns - 1));
}

size_t TerminalColumns() {
  // Standard error is asked too, for when standard output is redirected.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    winsize size{};
    if (isatty(fd) == 1 && ioctl(fd, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
      return size.ws_col;
    }
  }
  return 0;
}

ProgressStyle ChooseProgressStyle(bool terminal, Chatter chatter) {
  switch (chatter) {
    case Chatter::kQuiet:
      return ProgressStyle::kSilent;
    case Chatter::kVerbose:
      return ProgressStyle::kLines;
    case Chatter::kNormal:
      break;
  }
  return terminal ? ProgressStyle::kInPlace : ProgressStyle::kLines;
}

Progress::Progress(std::ostream& out, ProgressStyle style, size_t total,
                   size_t columns)
    : out_(out),
      style_(style),
      terminal_(style == ProgressStyle::kInPlace),
      total_(total),
      columns_(columns),
      start_(Clock::now()) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (terminal_) DrawLine();
}

double Progress::elapsed() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

// Call with mutex_ held. With columns_ 0 the width is asked for at each draw, so a resized
// terminal is followed.
void Progress::DrawLine() {
  out_ << kClearLine
       << FitToColumns(ProgressLine(done_, total_, failed_, elapsed()),
                       columns_ != 0 ? columns_ : TerminalColumns())
       << std::flush;
}

void Progress::SheetDone(std::string_view name, std::string_view verdict,
                         double seconds, bool failed) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (failed) ++failed_;
  if (terminal_) {
    DrawLine();
    return;
  }
  if (style_ == ProgressStyle::kSilent) return;
  out_ << "[" << done_ << "/" << total_ << "] " << name << " " << verdict;
  if (!failed) out_ << " " << DurationText(seconds);
  out_ << "\n" << std::flush;
}

// Writes TEXT in every style, the silent one included. In place, the progress line is erased first
// and redrawn below the text, which therefore must end in a line end.
void Progress::Print(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (terminal_) out_ << kClearLine;
  out_ << text;
  if (!text.empty() && text.back() != '\n') out_ << "\n";
  if (terminal_) DrawLine();
  out_ << std::flush;
}

void Progress::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (terminal_) out_ << kClearLine << std::flush;
}

bool IsTerminal(int fd) {
  const char* term = std::getenv("TERM");
  // The in-place line relies on an escape sequence, so a missing, empty or "dumb" TERM counts as
  // no terminal.
  return isatty(fd) == 1 && term != nullptr && *term != '\0' &&
         std::string_view(term) != "dumb";
}

}  // namespace chartkit
