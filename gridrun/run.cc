#include "gridrun/run.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "common/batch_lock.h"
#include "common/build_record.h"
#include "common/error.h"
#include "common/no_imagery.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/plan_sheets.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/record_store.h"
#include "common/settings.h"
#include "common/shard.h"
#include "common/temporary_name.h"
#include "common/tile_list.h"
#include "common/utm_zone.h"
#include "common/workers.h"
#include "gridrun/chart_state.h"
#include "gridrun/child.h"
#include "gridrun/descriptor_budget.h"
#include "gridrun/report.h"
#include "gridrun/scheduler.h"
#include "gridrun/script_check.h"
#include "gridrun/sheet_calls.h"
#include "gridrun/stop_signals.h"
#include "gridrun/thread_share.h"

namespace chartkit::gridrun {

namespace {

constexpr std::string_view kProgram = "gridrun";
// One batch at a time on a chart folder.
constexpr BatchWords kChartBatchWords = {kProgram, "making charts",
                                         "chart folder"};

// The template the script would copy for the sheets of CPATH, as a path
// from FOLDER, or "" when the script cannot say; then ERR gets a warning.
// The query is stopped as a sheet is when STOP fires; *STOP_SIGNAL then
// tells which signal.
std::string TemplatePath(const std::string& folder, const std::string& cpath,
                         const Environment& environment, const StopSource& stop,
                         int* stop_signal, std::ostream& err) {
  JobResult query;
  BatchEnd end = RunCommands(
      {{std::string(kScriptPath), {"--template", cpath}, environment, folder}},
      1, stop, [&](size_t, const JobResult& result) { query = result; });
  *stop_signal = end.stop_signal;
  if (end.stop_signal != 0) return "";
  std::string path = query.out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  if (!query.not_started && query.end.exit_status == 0 && !path.empty() &&
      path.find('\n') == std::string::npos) {
    return ResolvePath(folder, path);
  }
  PrintWarning(kProgram,
               std::string(kScriptPath) +
                   " --template cannot tell which header template the "
                   "charts are made from (" +
                   FailureLine(query) + ")",
               err);
  return "";
}

// The inputs every chart of the run shares.
ChartFacts GatherFacts(const std::string& folder, const Settings& settings,
                       const Environment& environment, const StopSource& stop,
                       int* stop_signal, std::ostream& err) {
  ChartFacts facts;
  facts.plan = PlanIdentity(folder);
  facts.hemisphere = HemisphereLetter(SettingsHemisphere(settings));
  facts.type = ChartTypeText(settings.ChartType);
  // The folders, and the keys the per-chart script reads from the settings
  // file for the chart's header.
  for (const char* key : {"WorkPath", "ChartPath", "TerraFetcherPath",
                          "PlaceName", "ChartScale", "ChartEdition"}) {
    if (!facts.settings.empty()) facts.settings += ' ';
    facts.settings.append(key).append("=").append(*SettingValue(settings, key));
  }
  std::string template_path =
      TemplatePath(folder, SettingArguments(settings)[0], environment, stop,
                   stop_signal, err);
  facts.template_digest =
      template_path.empty() ? "unknown" : FileDigest(template_path);
  facts.script_digest =
      FileDigest(ResolvePath(folder, std::string(kScriptPath)));
  facts.version = std::string(ToolkitVersion());
  return facts;
}

// Whether the sheet whose image is IMAGE has no imagery: no image, and
// the image fetcher's marker in its place.
bool HasNoImagery(const std::string& image) {
  return access(image.c_str(), F_OK) != 0 && ReadNoImagery(image).has_value();
}

// Whether RECORD (null: none) says its chart was made for another plan
// than PLAN, which shares the chart folder: that chart is the other
// plan's to keep.
bool MadeForAnotherPlan(const BuildRecord* record, const std::string& plan) {
  if (record == nullptr) return false;
  for (const auto& [key, value] : record->inputs) {
    if (key == kPlanInput) return value != plan;
  }
  return true;
}

// Writes the records gathered so far when the batch ends by an exception,
// so that the charts already made are not made again.
class FlushAtEnd {
 public:
  explicit FlushAtEnd(RecordStore* store) : store_(store) {}
  FlushAtEnd(const FlushAtEnd&) = delete;
  FlushAtEnd& operator=(const FlushAtEnd&) = delete;
  ~FlushAtEnd() {
    if (!done_) {
      try {
        store_->Flush();
      } catch (const Error&) {
        // The exception on its way out says what went wrong first.
      }
    }
  }
  void Flush() {
    store_->Flush();
    done_ = true;
  }

 private:
  RecordStore* store_;
  bool done_ = false;
};

}  // namespace

RunResult Run(const Options& options, const std::string& folder,
              std::ostream& out, std::ostream& err, bool terminal) {
  Settings settings = ReadSettings(folder, kProgram);
  CheckRequiredSettings(settings);
  std::vector<TileListEntry> entries =
      ReadPlanTileList(ResolvePath(folder, settings.WorkPath + "/" +
                                               std::string(kTileListFileName)),
                       SettingsChartType(settings));
  Shard shard = ResolveShard(options.shard, ::getenv);
  std::vector<size_t> picked = RunSheets(entries, options.names, shard);
  std::vector<SheetCall> calls = SheetCalls(entries, settings);
  CheckScript(folder);

  std::optional<StopSignals> stop_signals;
  std::optional<BatchLock> lock;
  std::string chart_folder = ResolvePath(folder, ChartFolder(settings));
  if (!options.status) {
    stop_signals.emplace();
    lock.emplace(chart_folder, ShardTag(shard), kChartBatchWords);
    // What a run killed with SIGKILL left behind of this run's files:
    // charts half written by its kapmake (whose own handler removes them
    // on any other signal), and its record and results files.  Those of
    // another shard, which may be running on another machine, are kept.
    std::set<std::string, std::less<>> outputs = {
        RecordFileName(kChartRecordStem, ShardTag(shard)),
        ResultsFileName(ShardTag(shard))};
    for (size_t i : picked) {
      outputs.insert(calls[i].name + std::string(kChartExtension));
    }
    RemoveStrayTemporaries(chart_folder, [&](std::string_view target) {
      return outputs.find(target) != outputs.end();
    });
  }
  Environment environment = CurrentEnvironment();
  // Without stop signals (--status) nothing stops the template query.
  StopSource stop;
  if (stop_signals) {
    stop = {stop_signals->fd(), [&] { return stop_signals->Take(); }};
  }
  int template_stop = 0;

  // Each picked sheet judged by its record; the sheets to make in the
  // list's order.  A sheet the image fetcher found no imagery for has no
  // image and gets no chart: one an earlier run made, from imagery or
  // settings the sheet no longer has, is removed with its record.
  ChartFacts facts =
      GatherFacts(folder, settings, environment, stop, &template_stop, err);
  std::string record_path =
      chart_folder + "/" + RecordFileName(kChartRecordStem, ShardTag(shard));
  BuildRecords records = ReadRecordFiles(chart_folder, kChartRecordStem);
  BuildRecords image_records = ReadRecordFiles(
      ResolvePath(folder, SettingArguments(settings)[0]), kImageRecordStem);
  ProductState state;
  state.sheets = picked.size();
  std::vector<BuildInputs> wanted(calls.size());
  Tally tally;
  std::vector<size_t> without_imagery;
  // Of those, the sheets whose records are this plan's to drop, and the
  // ones of them whose charts are there to remove.
  std::vector<size_t> to_drop;
  std::vector<size_t> to_remove;
  std::vector<size_t> to_make;
  std::vector<std::string> other_plan_notes;
  std::vector<std::string> taken_over;
  for (size_t i : picked) {
    const SheetCall& call = calls[i];
    if (HasNoImagery(ResolvePath(folder, call.image))) {
      tally.no_imagery.push_back(call.name);
      state.no_imagery.push_back(call.name);
      without_imagery.push_back(i);
      auto found = records.find(call.name);
      if (!MadeForAnotherPlan(found == records.end() ? nullptr : &found->second,
                              facts.plan)) {
        to_drop.push_back(i);
        if (FileIdentityText(ResolvePath(folder, call.chart)) != "none") {
          to_remove.push_back(i);
          state.to_remove.push_back(call.name);
        }
      }
      continue;
    }
    wanted[i] = ChartInputs(facts, entries[i],
                            FileIdentityText(ResolvePath(folder, call.image)),
                            ImageRecordDigest(image_records, call.name));
    auto found = records.find(call.name);
    Judgement judgement = JudgeProduct(
        found == records.end() ? nullptr : &found->second, wanted[i],
        FileIdentityText(ResolvePath(folder, call.chart)), "chart");
    if (judgement.up_to_date && !options.force) {
      state.up_to_date.push_back(call.name);
      continue;
    }
    if (judgement.up_to_date) judgement.reason = "--force";
    if (!judgement.other_plan.empty()) {
      taken_over.push_back(call.name);
      other_plan_notes.push_back(call.name + ": " + judgement.reason +
                                 "; made again for this plan\n");
    }
    state.to_make.emplace_back(call.name, judgement.reason);
    to_make.push_back(i);
  }
  std::vector<std::string> plan_names = PlanNames(entries);
  NoteFolder(ListProducts(chart_folder, kChartExtension), plan_names, records,
             facts.plan, &state);
  if (options.status) {
    out << StatusText(state, ChartFolder(settings), kChartWords) << std::flush;
    RunResult result;
    result.status =
        state.to_make.empty() && state.to_remove.empty() ? kExitOk : kExitError;
    return result;
  }

  size_t cpus = UsableCpuCount();
  size_t jobs = options.jobs == 0 ? cpus : options.jobs;
  size_t parallel = std::max<size_t>(1, std::min(jobs, to_make.size()));
  size_t fitting = JobsForDescriptors(parallel, DescriptorRoom());
  if (fitting < parallel) {
    PrintWarning(kProgram,
                 "only " + std::to_string(fitting) + " of the " +
                     std::to_string(parallel) +
                     " sheets at once fit in the open-file limit (ulimit "
                     "-n); running " +
                     std::to_string(fitting) + " at a time",
                 err);
    parallel = fitting;
  }
  Environment sheet_environment = std::make_shared<std::vector<std::string>>(
      SheetEnvironment(*environment, cpus, parallel));
  std::vector<ChildCommand> commands;
  for (size_t i : to_make) {
    commands.push_back(
        {std::string(kScriptPath), calls[i].args, sheet_environment, folder});
  }

  tally.sheets = picked.size();
  tally.forced = options.force;
  tally.up_to_date = state.up_to_date.size();
  if (options.chatter != Chatter::kQuiet) {
    out << PlanLine(picked.size(), tally.up_to_date, to_make.size(), parallel,
                    options.force, tally.no_imagery.size());
  }
  for (const std::string& note : other_plan_notes) out << note;
  out << std::flush;

  std::vector<std::string> run_names;
  run_names.reserve(picked.size());
  for (size_t i : picked) run_names.push_back(calls[i].name);
  // What became of each sheet of the run, for the results file.
  std::vector<std::pair<std::string, std::string>> results(calls.size());
  for (size_t i : picked) results[i] = {"up-to-date", ""};
  for (size_t i : to_make) results[i] = {"not-started", ""};
  for (size_t i : without_imagery) results[i] = {"no-imagery", ""};
  RecordStore store(record_path, OwnRecords(std::move(records), plan_names,
                                            run_names, shard.n > 0));
  FlushAtEnd flush(&store);
  // Only the picked sheets' charts: another shard's are its own to remove.
  for (size_t i : to_remove) {
    RemoveFileIfThere(ResolvePath(folder, calls[i].chart),
                      "cannot remove the chart of a sheet without imagery");
  }
  for (size_t i : to_drop) store.Remove(calls[i].name);
  if (!state.to_remove.empty()) {
    out << RemovedText(state.to_remove) << std::flush;
  }
  ProgressStyle style = ChooseProgressStyle(terminal, options.chatter);
  if (style == ProgressStyle::kInPlace && commands.empty()) {
    style = ProgressStyle::kLines;
  }
  Progress progress(err, style, commands.size());
  // A signal that came while the batch was being planned stops it before
  // any sheet starts.
  tally.stop_signal = template_stop != 0 ? template_stop : stop_signals->Take();
  if (tally.stop_signal != 0) {
    tally.never_started = commands.size();
  } else if (!commands.empty()) {
    BatchEnd end = RunCommands(
        commands, parallel, stop, [&](size_t index, const JobResult& ended) {
          size_t sheet = to_make[index];
          const SheetCall& call = calls[sheet];
          JobResult result = ended;
          bool failed = !result.stopped &&
                        (result.not_started || result.end.exit_status != 0);
          std::string chart_identity =
              FileIdentityText(ResolvePath(folder, call.chart));
          if (!failed && !result.stopped && chart_identity == "none") {
            failed = true;
            result.err += std::string(kProgram) + ": " +
                          std::string(kScriptPath) +
                          " ended well but wrote no " + call.chart + "\n";
          }
          BuildRecord record;
          record.name = call.name;
          record.inputs = wanted[sheet];
          results[sheet] = {result.stopped ? "cut-short"
                            : failed       ? "failed"
                                           : "made",
                            failed ? FailureLine(result) : ""};
          if (result.stopped) {
            tally.stopped.push_back(call.name);
          } else if (failed) {
            tally.failed.push_back(call.name);
            record.failed = true;
            record.reason = FailureLine(result);
            store.Put(std::move(record));
          } else {
            ++tally.made;
            record.product = chart_identity;
            store.Put(std::move(record));
          }
          std::string verdict = Verdict(result, failed);
          progress.SheetDone(call.name, verdict, result.seconds, failed);
          // Quiet, a sheet that did not fail says nothing.
          std::string messages =
              style == ProgressStyle::kSilent && !failed
                  ? ""
                  : SheetMessages(call.name, verdict, result, failed,
                                  style == ProgressStyle::kLines);
          if (!messages.empty()) progress.Print(messages);
        });
    tally.stop_signal = end.stop_signal;
    tally.never_started = end.never_started;
  }
  flush.Flush();
  std::vector<ResultLine> lines;
  lines.reserve(picked.size());
  for (size_t i : picked) {
    lines.push_back({calls[i].name, results[i].first, results[i].second});
  }
  WriteResultsFile(chart_folder + "/" + ResultsFileName(ShardTag(shard)),
                   lines);
  progress.Finish();
  tally.seconds = progress.elapsed();
  // The folder as the batch left it.
  ProductState end_state;
  NoteFolder(ListProducts(chart_folder, kChartExtension), plan_names,
             ReadRecordFiles(chart_folder, kChartRecordStem), facts.plan,
             &end_state);
  out << SummaryText(tally)
      << FolderNotes(end_state, ChartFolder(settings), kChartWords);
  if (!taken_over.empty()) {
    out << ChartFolder(settings)
        << " is shared with another plan: this plan's charts replace "
           "that plan's of the same names:";
    for (const std::string& name : taken_over) out << " " << name;
    out << "\n";
  }
  out << std::flush;

  RunResult result;
  result.stop_signal = tally.stop_signal;
  result.status = tally.failed.empty() ? kExitOk : kExitError;
  return result;
}

}  // namespace chartkit::gridrun
