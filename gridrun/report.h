// What gridrun prints: each sheet's verdict and messages, and the summary
// of the batch.  Pure functions of the results.
#ifndef CHARTKIT_GRIDRUN_REPORT_H_
#define CHARTKIT_GRIDRUN_REPORT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "gridrun/scheduler.h"

namespace chartkit::gridrun {

// The line that says why a sheet failed: the last line of its standard
// error (the script's "mkchart.sh: error: ..." line), or, when that is
// empty, how the script ended ("exit status 3", "ended by SIGKILL").
std::string FailureLine(const JobResult& result);

// What happened to a sheet, for its progress line: "ok", "stopped",
// "failed: LINE".
std::string Verdict(const JobResult& result, bool failed);

// A sheet's messages, printed with the sheet: its standard output, then its
// standard error, whole, each line indented by two spaces, after a line
// "NAME VERDICT:" naming it.  Empty when there is nothing to add: when the
// sheet printed nothing, or when it failed with just the one line its
// progress line shows (SHOWN_WITH_VERDICT: off a terminal, where every
// sheet has a progress line).
std::string SheetMessages(const std::string& name, const std::string& verdict,
                          const JobResult& result, bool failed,
                          bool shown_with_verdict);

// The counts of a batch.
struct Tally {
  size_t sheets = 0;      // in the tile list
  size_t up_to_date = 0;  // skipped
  size_t made = 0;
  std::vector<std::string> failed;  // names
  // Sheets the image fetcher found no imagery for: no image, no chart, no
  // failure (see common/no_imagery.h).
  std::vector<std::string> no_imagery;
  std::vector<std::string> stopped;  // names of sheets cut short
  size_t never_started = 0;          // left when the batch was stopped
  int stop_signal = 0;
  // --force: the sheets left include up-to-date ones, which a plain run
  // would not make again.
  bool forced = false;
  double seconds = 0;
};

// The lines printed before the sheets: "24 sheets: 4 up to date, 20 to
// make, 2 at a time." (", 3 without imagery" before the last part when
// NO_IMAGERY sheets have none).
std::string PlanLine(size_t sheets, size_t up_to_date, size_t to_make,
                     size_t parallel, bool forced, size_t no_imagery = 0);

// The line naming the charts removed as their sheets have no imagery now
// (NAMES, not empty): "Removed the chart of 1 sheet now without imagery:
// usq573046650".
std::string RemovedText(const std::vector<std::string>& names);

// How many sheets the summary names in its "Failed:" and "cut short"
// lists; more are counted ("and 9990 more"), and each was named with its
// verdict as it ended.
inline constexpr size_t kNamesShown = 10;

// The summary after the batch, one or more whole lines: the counts and the
// time, the sheets without imagery and the failed sheets by name, and, for a
// stopped batch, what was left and that running gridrun again (with
// --force, when the batch had it) makes it.
std::string SummaryText(const Tally& tally);

// One sheet's line of a run's results file.
struct ResultLine {
  std::string name;
  std::string state;   // made, up-to-date, failed, cut-short, not-started
  std::string reason;  // why it failed
};

// ".gridrun.results", or ".gridrun.TAG.results" for a shard: the results
// of the last run of the plan or the shard, in the chart folder.
std::string ResultsFileName(const std::string& tag);

// The results file's text: "NAME<TAB>STATE" lines, a failed sheet's with
// "<TAB>REASON" (tabs and line ends in it written as spaces), in the
// plan's order, then "end COUNT".
std::string ResultsText(const std::vector<ResultLine>& lines);

// Writes the results file at PATH whole or not at all (temporary file,
// synced, renamed).  Throws Error naming PATH.
void WriteResultsFile(const std::string& path,
                      const std::vector<ResultLine>& lines);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_REPORT_H_
