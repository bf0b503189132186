#include "gridrun/report.h"

#include <algorithm>

#include "common/output_file.h"
#include "common/product_state.h"
#include "common/progress.h"
#include "gridrun/stop_signals.h"

namespace chartkit::gridrun {

namespace {

std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\n");
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

void AppendIndented(const std::string& text, std::string* out) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    *out += "  " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
}

std::string Count(size_t count, const std::string& one,
                  const std::string& more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

}  // namespace

std::string FailureLine(const JobResult& result) {
  std::string line = LastLine(result.err);
  if (!line.empty()) return line;
  if (result.end.signal != 0) {
    return "ended by " + SignalName(result.end.signal);
  }
  return "exit status " + std::to_string(result.end.exit_status);
}

std::string Verdict(const JobResult& result, bool failed) {
  if (result.stopped) return "stopped";
  if (!failed) return "ok";
  return "failed: " + FailureLine(result);
}

std::string SheetMessages(const std::string& name, const std::string& verdict,
                          const JobResult& result, bool failed,
                          bool shown_with_verdict) {
  std::string output = result.out + result.err;
  output.erase(output.find_last_not_of('\n') + 1);
  bool just_the_failure = failed && output == FailureLine(result);
  bool more = !output.empty() && !just_the_failure;
  std::string text;
  if (!shown_with_verdict && (failed || more)) {
    text += name + " " + verdict + "\n";
  }
  if (more) AppendIndented(output, &text);
  return text;
}

std::string PlanLine(size_t sheets, size_t up_to_date, size_t to_make,
                     size_t parallel, bool forced, size_t no_imagery) {
  std::string line = Count(sheets, "sheet", "sheets") + ": ";
  if (forced) {
    line += std::to_string(to_make) + " to make (--force)";
  } else {
    line += std::to_string(up_to_date) + " up to date, " +
            std::to_string(to_make) + " to make";
  }
  if (no_imagery > 0) {
    line += ", " + std::to_string(no_imagery) + " without imagery";
  }
  if (to_make > 0) line += ", " + std::to_string(parallel) + " at a time";
  return line + ".\n";
}

std::string RemovedText(const std::vector<std::string>& names) {
  bool one = names.size() == 1;
  return std::string("Removed the chart") + (one ? "" : "s") + " of " +
         Count(names.size(), "sheet", "sheets") +
         " now without imagery:" + ShortNameList(names, kNamesShown) + "\n";
}

std::string SummaryText(const Tally& tally) {
  std::string text = std::to_string(tally.made) + " made, " +
                     std::to_string(tally.up_to_date) + " up to date, " +
                     std::to_string(tally.failed.size()) + " failed";
  if (!tally.no_imagery.empty()) {
    text += ", " + std::to_string(tally.no_imagery.size()) + " without imagery";
  }
  if (tally.stop_signal != 0) {
    text += ", " + std::to_string(tally.stopped.size()) + " stopped, " +
            std::to_string(tally.never_started) + " not started";
  }
  text += " (" + Count(tally.sheets, "sheet", "sheets") + ") in " +
          DurationText(tally.seconds) + ".\n";
  if (!tally.no_imagery.empty()) {
    text += "No imagery:" + ShortNameList(tally.no_imagery, kNamesShown) + "\n";
  }
  if (!tally.failed.empty())
    text += "Failed:" + ShortNameList(tally.failed, kNamesShown) + "\n";
  if (tally.stop_signal != 0) {
    text += "Stopped by " + SignalName(tally.stop_signal) + ": ";
    size_t left = tally.stopped.size() + tally.never_started;
    if (!tally.stopped.empty()) {
      text += "cut short" + ShortNameList(tally.stopped, kNamesShown) + "; ";
    }
    text += Count(left, "sheet", "sheets") + " left, which running gridrun " +
            (tally.forced ? "--force " : "") + "again makes.\n";
  }
  return text;
}

std::string ResultsFileName(const std::string& tag) {
  return tag.empty() ? ".gridrun.results" : ".gridrun." + tag + ".results";
}

std::string ResultsText(const std::vector<ResultLine>& lines) {
  std::string text;
  for (const ResultLine& line : lines) {
    text += line.name + "\t" + line.state;
    if (!line.reason.empty()) {
      std::string reason = line.reason;
      for (char& c : reason) {
        if (c == '\t' || c == '\n') c = ' ';
      }
      text += "\t" + reason;
    }
    text += "\n";
  }
  return text + "end " + std::to_string(lines.size()) + "\n";
}

void WriteResultsFile(const std::string& path,
                      const std::vector<ResultLine>& lines) {
  OutputFile file(path);
  file.Open();
  file.Write(ResultsText(lines));
  file.Finish();
  file.Commit();
}

}  // namespace chartkit::gridrun
