#include "gridrun/run.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "common/error.h"
#include "common/no_imagery.h"
#include "common/paths.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tile_list.h"
#include "common/workers.h"
#include "gridrun/batch_lock.h"
#include "gridrun/child.h"
#include "gridrun/report.h"
#include "gridrun/scheduler.h"
#include "gridrun/sheet_calls.h"
#include "gridrun/stop_signals.h"
#include "gridrun/thread_share.h"

namespace chartkit::gridrun {

namespace {

constexpr std::string_view kProgram = "gridrun";

void CheckScript(const std::string& folder) {
  std::string script = ResolvePath(folder, std::string(kScriptPath));
  if (access(script.c_str(), X_OK) != 0) {
    throw Error(
        SystemErrorMessage(std::string(kScriptPath), "cannot run it", errno) +
        "; link or copy the toolkit's per-chart script there (see "
        "gridrun(1))");
  }
}

// The template the script would copy for the sheets of CPATH, as a path
// from FOLDER, or "" when the script cannot say; then ERR gets a warning,
// and charts are compared with their images only.
std::string TemplatePath(const std::string& folder, const std::string& cpath,
                         const std::vector<std::string>& environment,
                         std::ostream& err) {
  ChildRun run = RunChild(
      {std::string(kScriptPath), {"--template", cpath}, environment, folder});
  std::string path = run.out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  if (run.end.exit_status == 0 && !path.empty() &&
      path.find('\n') == std::string::npos) {
    return ResolvePath(folder, path);
  }
  JobResult failure;
  failure.end = run.end;
  failure.err = run.err;
  PrintWarning(kProgram,
               std::string(kScriptPath) +
                   " --template cannot tell which header template the "
                   "charts are made from (" +
                   FailureLine(failure) +
                   "); charts are compared with their images only",
               err);
  return "";
}

// Whether the sheet whose image is IMAGE has no imagery: no image, and
// the image fetcher's marker in its place.
bool HasNoImagery(const std::string& image) {
  return !ModificationTime(image).has_value() &&
         ReadNoImagery(image).has_value();
}

bool ChartExists(const std::string& folder, const SheetCall& call) {
  return ModificationTime(ResolvePath(folder, call.chart)).has_value();
}

}  // namespace

RunResult Run(const Options& options, const std::string& folder,
              std::ostream& out, std::ostream& err, bool terminal) {
  Settings settings = ReadSettings(folder, kProgram);
  CheckRequiredSettings(settings);
  std::vector<SheetCall> calls = SheetCalls(
      ReadTileList(ResolvePath(
          folder, settings.WorkPath + "/" + std::string(kTileListFileName))),
      settings);
  CheckScript(folder);

  StopSignals stop_signals;
  BatchLock lock(ResolvePath(folder, ChartFolder(settings)));
  std::vector<std::string> environment = CurrentEnvironment();

  // The sheets the image fetcher found no imagery for have no image and
  // get no chart; the others are made unless up to date.
  Tally tally;
  std::vector<size_t> with_imagery;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (HasNoImagery(ResolvePath(folder, calls[i].image))) {
      tally.no_imagery.push_back(calls[i].name);
    } else {
      with_imagery.push_back(i);
    }
  }
  // The sheets whose charts are not up to date, in the list's order.
  std::vector<size_t> to_make;
  if (options.force) {
    to_make = with_imagery;
  } else {
    std::string template_path =
        TemplatePath(folder, SettingArguments(settings)[0], environment, err);
    FileTime template_time;
    if (!template_path.empty()) template_time = ModificationTime(template_path);
    for (size_t i : with_imagery) {
      if (!ChartIsUpToDate(
              ModificationTime(ResolvePath(folder, calls[i].chart)),
              ModificationTime(ResolvePath(folder, calls[i].image)),
              template_time)) {
        to_make.push_back(i);
      }
    }
  }

  size_t cpus = UsableCpuCount();
  size_t jobs = options.jobs == 0 ? cpus : options.jobs;
  size_t parallel = std::max<size_t>(1, std::min(jobs, to_make.size()));
  std::vector<std::string> sheet_environment =
      SheetEnvironment(environment, cpus, parallel);
  std::vector<ChildCommand> commands;
  for (size_t i : to_make) {
    commands.push_back(
        {std::string(kScriptPath), calls[i].args, sheet_environment, folder});
  }

  tally.sheets = calls.size();
  tally.up_to_date = with_imagery.size() - to_make.size();
  out << PlanLine(calls.size(), tally.up_to_date, to_make.size(), parallel,
                  options.force, tally.no_imagery.size())
      << std::flush;

  Progress progress(out, terminal && !commands.empty(), commands.size());
  // A signal that came while the batch was being planned stops it before
  // any sheet starts.
  tally.stop_signal = stop_signals.Take();
  if (tally.stop_signal != 0) {
    tally.never_started = commands.size();
  } else if (!commands.empty()) {
    StopSource stop = {stop_signals.fd(), [&] { return stop_signals.Take(); }};
    BatchEnd end = RunCommands(
        commands, parallel, stop, [&](size_t index, const JobResult& ended) {
          const SheetCall& call = calls[to_make[index]];
          JobResult result = ended;
          bool failed = !result.stopped &&
                        (result.not_started || result.end.exit_status != 0);
          if (!failed && !result.stopped && !ChartExists(folder, call)) {
            failed = true;
            result.err += std::string(kProgram) + ": " +
                          std::string(kScriptPath) +
                          " ended well but wrote no " + call.chart + "\n";
          }
          if (result.stopped) {
            tally.stopped.push_back(call.name);
          } else if (failed) {
            tally.failed.push_back(call.name);
          } else {
            ++tally.made;
          }
          std::string verdict = Verdict(result, failed);
          progress.SheetDone(call.name, verdict, result.seconds, failed);
          std::string messages =
              SheetMessages(call.name, verdict, result, failed, !terminal);
          if (!messages.empty()) progress.Print(messages);
        });
    tally.stop_signal = end.stop_signal;
    tally.never_started = end.never_started;
  }
  progress.Finish();
  tally.seconds = progress.elapsed();
  out << SummaryText(tally) << std::flush;

  RunResult result;
  result.stop_signal = tally.stop_signal;
  result.status = tally.failed.empty() ? kExitOk : kExitError;
  return result;
}

}  // namespace chartkit::gridrun
