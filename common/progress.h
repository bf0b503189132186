// Progress of a batch of sheets, for the programs that work through a
// whole plan.  On a terminal, one line rewritten in place: sheets done of
// the total, failures, the rate and the time left, cut to the terminal's
// width so that it never wraps onto a second row the rewrite would leave
// behind.  Elsewhere (a log file, a pipe, a terminal whose TERM is "dumb"
// or unset), one line per finished sheet: "[7/24] psq4024864 fetched 1.3
// s".  Quiet, nothing but the messages it is given (the errors); verbose,
// one line per sheet on a terminal too.
#ifndef CHARTKIT_COMMON_PROGRESS_H_
#define CHARTKIT_COMMON_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "common/command_line.h"

namespace chartkit {

// A duration for people: "0.6 s", "12.4 s", "3 min 05 s", "1 h 02 min".
std::string DurationText(double seconds);

// The line a terminal shows after DONE of TOTAL sheets, FAILED of them
// failed, ELAPSED seconds into the run: "[7/24] 1 failed, 2.3 sheets/s,
// 0:07 left" (the rate and the time left once a sheet is done).
std::string ProgressLine(size_t done, size_t total, size_t failed,
                         double elapsed);

// LINE cut to fit a terminal row of COLUMNS columns with the cursor after
// it (at most COLUMNS - 1 characters); as it is when COLUMNS is 0.  The
// line is ASCII, so a character is a column.
std::string FitToColumns(std::string_view line, size_t columns);

// The width of the terminal that standard output or, failing that,
// standard error is, in columns; 0 when neither is one.
size_t TerminalColumns();

// How a batch's progress is shown.
enum class ProgressStyle {
  kInPlace,  // one line, rewritten in place as sheets finish (a terminal)
  kLines,    // one line per finished sheet
  kSilent,   // nothing of the sheets, only the messages given to Print
};

// The style for CHATTER (-q, -v or neither) on an output that TERMINAL
// says can rewrite a line in place (see IsTerminal).
ProgressStyle ChooseProgressStyle(bool terminal, Chatter chatter);

// Reports sheets as they finish.  Safe to call from several threads at
// once; OUT must outlive the object.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // TOTAL sheets shown in STYLE.  The in-place line fits COLUMNS columns;
  // 0 asks the terminal each time the line is drawn, so that it follows a
  // window that is resized.
  Progress(std::ostream& out, ProgressStyle style, size_t total,
           size_t columns = 0);

  // Sheet NAME finished after SECONDS: VERDICT is what happened to it
  // ("fetched", "kept", "ok", "failed: ..."); FAILED whether it counts as
  // a failure.
  void SheetDone(std::string_view name, std::string_view verdict,
                 double seconds, bool failed);

  // Text that must not be torn by the in-place line (a sheet's messages):
  // the line is cleared, TEXT printed, and the line drawn again.
  void Print(std::string_view text);

  // Clears the in-place line, so that a summary follows on a clean line.
  void Finish();

  double elapsed() const;

 private:
  void DrawLine();

  std::ostream& out_;
  const ProgressStyle style_;
  const bool terminal_;  // drawn in place
  const size_t total_;
  const size_t columns_;
  size_t done_ = 0;
  size_t failed_ = 0;
  const Clock::time_point start_;
  std::mutex mutex_;
};

// Whether the file descriptor FD is a terminal that can rewrite a line in
// place: a terminal, and TERM set to something other than "dumb".
bool IsTerminal(int fd);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PROGRESS_H_
