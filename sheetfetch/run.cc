#include "sheetfetch/run.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <set>

#include "common/batch_lock.h"
#include "common/build_record.h"
#include "common/chart_type.h"
#include "common/error.h"
#include "common/no_imagery.h"
#include "common/number_text.h"
#include "common/paths.h"
#include "common/plan_sheets.h"
#include "common/product_state.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/record_store.h"
#include "common/shard.h"
#include "common/sheet_margin.h"
#include "common/special_file.h"
#include "common/temporary_name.h"
#include "common/tile_list.h"
#include "common/utm_zone.h"
#include "common/workers.h"
#include "sheetfetch/batch.h"
#include "sheetfetch/coverage.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/outside.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

namespace {

constexpr ProductWords kImageWords = {"image", "images", "to fetch"};
constexpr BatchWords kImageBatchWords = {kProgramName, "fetching images",
                                         "work folder"};

// The folder as the batch left it: images of no sheet, other plans' images.
ProductState EndState(const std::string& work_folder,
                      const std::vector<std::string>& plan_names,
                      const BuildRecords& records, const std::string& plan) {
  ProductState state;
  NoteFolder(ListProducts(work_folder, kSheetImageExtension), plan_names,
             records, plan, &state);
  return state;
}

// Whether any sheet of PLAN outside the run (not in RUN_NAMES) has an image
// that its record, as the work folder holds the records now, shows made
// from FACTS: another shard found data in the source.
bool OthersHaveImages(const std::vector<SheetTarget>& plan,
                      const std::set<std::string, std::less<>>& run_names,
                      const std::string& work_folder, const ImageFacts& facts) {
  BuildRecords records = ReadRecordFiles(work_folder, kImageRecordStem);
  for (const SheetTarget& target : plan) {
    if (run_names.count(target.name) > 0) continue;
    auto found = records.find(target.name);
    if (found != records.end() &&
        JudgeProduct(&found->second, ImageInputs(target, facts),
                     ImageIdentity(target), "image")
            .up_to_date) {
      return true;
    }
  }
  return false;
}

// Where the sheets of PLAN lie against SOURCE, as GatherOutsideFacts
// gives it for a batch of them all.
OutsideFacts PlanOutsideFacts(const std::vector<SheetTarget>& plan,
                              Hemisphere hemisphere, const SourceInfo& source) {
  std::vector<SheetResult> placed(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    placed[i].outside = LiesOutside(plan[i].sheet, hemisphere, source);
  }
  return GatherOutsideFacts(plan, placed, hemisphere, source);
}

// What the whole batch fails with when its source holds no data for any
// of its sheets and so is most likely the wrong one (another zone or
// hemisphere, a tile service's wrong address) rather than a plan wholly
// over the sea; nullopt when the batch stands.  JUDGED tells where the
// sheets lie: the batch's, or for a run of part of the plan (a shard,
// named sheets) the whole plan's.  A part of the plan over the sea is no
// fault, but a tile service's empty tiles may as well come from a wrong
// address: there the images other runs made from it decide.
std::optional<std::string> WrongSource(const Batch& batch,
                                       const std::vector<SheetResult>& results,
                                       const OutsideFacts& judged,
                                       const SourceInfo& source,
                                       const std::vector<SheetTarget>& plan,
                                       const std::string& work_folder,
                                       const ImageFacts& facts) {
  const SheetTarget* without = nullptr;
  bool outside_failed = false;
  for (size_t i = 0; i < results.size(); ++i) {
    if (HoldsData(results[i])) return std::nullopt;
    outside_failed =
        outside_failed ||
        (results[i].outcome == Outcome::kFailed && results[i].outside);
    if (results[i].outcome == Outcome::kNoImagery && without == nullptr) {
      without = &batch.targets[i];
    }
  }
  if (without == nullptr && !outside_failed) return std::nullopt;
  if (MostlyOutside(judged)) return OutsideText(judged);
  if (batch.targets.size() == plan.size()) {
    if (outside_failed) return OutsideText(judged);
    return "the image source holds no data for any sheet of the plan: " +
           ExtentsText(without->sheet, batch.hemisphere, source);
  }
  if (!source.tile_service || without == nullptr) return std::nullopt;
  std::set<std::string, std::less<>> run_names;
  for (const SheetTarget& target : batch.targets) run_names.insert(target.name);
  if (OthersHaveImages(plan, run_names, work_folder, facts)) {
    return std::nullopt;
  }
  return "the tile service gave no data for any of the " +
         IntegerText(static_cast<int64_t>(batch.targets.size())) +
         " sheets of this run, and no other sheet of the plan has an image "
         "from it yet: its address may be wrong (" +
         ExtentsText(without->sheet, batch.hemisphere, source) +
         "); if these sheets lie wholly over the sea, fetch them again once "
         "other sheets of the plan have their images, or fetch the whole "
         "plan at once";
}

}  // namespace

std::vector<SheetTarget> PlanTargets(const Settings& settings,
                                     const std::string& work_folder,
                                     const std::string& tile_list_path,
                                     const std::string& source) {
  const ChartType* chart_type = &SettingsChartType(settings);
  Hemisphere hemisphere = SettingsHemisphere(settings);
  std::vector<SheetTarget> targets;
  for (TileListEntry& entry : ReadPlanTileList(tile_list_path, *chart_type)) {
    SheetTarget target;
    target.name = SheetName(entry.sheet);
    target.path = work_folder + "/" + entry.sheet.image_name;
    target.width = chart_type->pixel_width;
    target.height = chart_type->pixel_height;
    target.margin = kSheetMarginPixels;
    target.epsg = UtmEpsgCode(SheetZone(entry.sheet, hemisphere));
    target.source = source;
    target.line = std::move(entry.line);
    target.sheet = std::move(entry.sheet);
    targets.push_back(std::move(target));
  }
  return targets;
}

int Run(const Options& options, const std::string& folder, std::ostream& out,
        std::ostream& err, bool terminal) {
  Settings settings = ReadSettings(folder, kProgramName);
  CheckRequiredSettings(settings);
  std::string given =
      options.source.empty() ? settings.ImageSource : options.source;
  if (given.empty()) {
    throw Error(std::string(kSettingsPath) +
                ": ImageSource is not set; set ImageSource=DATASET there or "
                "give --source=DATASET");
  }
  std::string source_name = ResolveSource(folder, given);
  // GDAL would wait on a FIFO for ever.
  RefuseSpecialFile(options.source.empty()
                        ? std::string(kSettingsPath) + ": ImageSource"
                        : std::string("--source"),
                    source_name);
  std::string work_folder = ResolvePath(folder, settings.WorkPath);
  const std::vector<SheetTarget> plan_targets = PlanTargets(
      settings, work_folder, work_folder + "/" + std::string(kTileListFileName),
      source_name);

  std::vector<std::string> plan_names;
  plan_names.reserve(plan_targets.size());
  for (const SheetTarget& target : plan_targets) {
    plan_names.push_back(target.name);
  }
  Shard shard = ResolveShard(options.shard, ::getenv);
  // The sheets of this run, picked from the plan, which stays whole to
  // judge a run without data by.
  std::vector<std::string> run_names;
  std::vector<SheetTarget> targets;
  {
    std::vector<TileListEntry> entries(plan_targets.size());
    for (size_t i = 0; i < plan_targets.size(); ++i) {
      entries[i].sheet = plan_targets[i].sheet;
    }
    std::vector<size_t> picked = RunSheets(entries, options.names, shard);
    targets.reserve(picked.size());
    for (size_t i : picked) {
      run_names.push_back(plan_targets[i].name);
      targets.push_back(plan_targets[i]);
    }
  }

  // One batch at a time on the work folder, shards of one plan together;
  // --status only reads.
  std::optional<BatchLock> lock;
  if (!options.status) {
    lock.emplace(work_folder, ShardTag(shard), kImageBatchWords);
    // What a run killed with SIGKILL left behind of this run's files: its
    // sheets' images, sidecars and no-imagery markers, and its record
    // file.  The files of another shard, which may be running on another
    // machine, are kept.
    std::set<std::string, std::less<>> outputs = {
        RecordFileName(kImageRecordStem, ShardTag(shard))};
    for (const SheetTarget& target : targets) {
      std::string image = target.path.substr(work_folder.size() + 1);
      outputs.insert(ImageSidecarPath(image));
      outputs.insert(NoImageryPath(image));
      outputs.insert(std::move(image));
    }
    RemoveStrayTemporaries(work_folder, [&](std::string_view name) {
      return outputs.find(name) != outputs.end();
    });
  }

  TileServiceSettings service;
  service.timeout_seconds = TileTimeoutSeconds();
  if (options.force) service.refetch_since = std::time(nullptr);
  SourceHandle first = OpenSource(source_name, service);
  SourceInfo source = DescribeSource(source_name, first);
  SourcePool pool(source_name, std::move(first), service);

  CoverageRule coverage = MakeCoverageRule(
      settings, options.fill, options.min_coverage, options.strict);
  ImageFacts facts;
  facts.plan = PlanIdentity(folder);
  facts.coverage = CoverageRuleText(coverage);
  facts.hemisphere = HemisphereLetter(SettingsHemisphere(settings));
  facts.source_files = source.files;
  facts.version = std::string(ToolkitVersion());
  std::string record_path =
      work_folder + "/" + RecordFileName(kImageRecordStem, ShardTag(shard));
  BuildRecords records = ReadRecordFiles(work_folder, kImageRecordStem);

  Batch batch;
  ProductState state;
  state.sheets = targets.size();
  for (const SheetTarget& target : targets) {
    BuildInputs inputs = ImageInputs(target, facts);
    auto found = records.find(target.name);
    Judgement judgement =
        JudgeProduct(found == records.end() ? nullptr : &found->second, inputs,
                     ImageIdentity(target), "image");
    if (judgement.up_to_date) {
      state.up_to_date.push_back(target.name);
    } else if (HasCurrentNoImagery(target, inputs, coverage)) {
      state.no_imagery.push_back(target.name);
    } else {
      state.to_make.emplace_back(target.name, judgement.reason);
    }
    batch.up_to_date.push_back(judgement.up_to_date);
    batch.inputs.push_back(std::move(inputs));
  }
  NoteFolder(ListProducts(work_folder, kSheetImageExtension), plan_names,
             records, facts.plan, &state);
  if (options.status) {
    out << StatusText(state, settings.WorkPath, kImageWords) << std::flush;
    return state.to_make.empty() ? kExitOk : kExitError;
  }

  RecordStore store(record_path,
                    OwnRecords(records, plan_names, run_names, shard.n > 0));
  batch.targets = std::move(targets);
  batch.hemisphere = SettingsHemisphere(settings);
  batch.jobs = JobCount(options.jobs);
  batch.force = options.force;
  batch.records = &store;
  batch.coverage = coverage;

  Progress progress(err, ChooseProgressStyle(terminal, options.chatter),
                    batch.targets.size());
  std::vector<SheetResult> results;
  OutsideFacts outside;
  OutsideFacts judged;
  std::optional<std::string> wrong_source;
  try {
    results = FetchSheets(batch, source, &pool, &progress);
    // The sheets outside the source are told of once, after the batch.  A
    // run of part of the plan is judged by where the whole plan lies.
    outside =
        GatherOutsideFacts(batch.targets, results, batch.hemisphere, source);
    judged = outside.outside > 0 && batch.targets.size() < plan_targets.size()
                 ? PlanOutsideFacts(plan_targets, batch.hemisphere, source)
                 : outside;
    // The no-imagery markers replace earlier images only once the batch
    // holds: a wrong source leaves the work folder as it was.
    wrong_source = WrongSource(batch, results, judged, source, plan_targets,
                               work_folder, facts);
    if (!wrong_source) MarkNoImagery(batch, &results, &progress);
  } catch (...) {
    try {
      store.Flush();
    } catch (const Error&) {
      // The exception on its way out says what went wrong first.
    }
    throw;
  }
  store.Flush();
  progress.Finish();
  out << SummaryText(batch.targets, results, progress.elapsed())
      << FolderNotes(
             EndState(work_folder, plan_names, store.Records(), facts.plan),
             settings.WorkPath, kImageWords)
      << std::flush;
  if (wrong_source) throw Error(*wrong_source);
  bool failed = false;
  bool outside_failed = false;
  for (const SheetResult& result : results) {
    failed = failed || result.outcome == Outcome::kFailed;
    outside_failed = outside_failed ||
                     (result.outcome == Outcome::kFailed && result.outside);
  }
  // The sheets outside the source are told of once: when they failed
  // (--strict) and their errors were held back, or when they are most of
  // the plan (the hemisphere, zone or region is likely wrong).
  if (outside_failed) {
    err << kProgramName << ": error: " << OutsideText(outside) << '\n'
        << std::flush;
  } else if (MostlyOutside(judged)) {
    PrintWarning(kProgramName, OutsideText(judged), err);
  }
  return failed ? kExitError : kExitOk;
}

}  // namespace chartkit::sheetfetch
