#include "sheetfetch/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "common/build_record.h"
#include "common/error.h"
#include "common/no_imagery.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "common/workers.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/options.h"
#include "sheetfetch/sheet_margin.h"
#include "sheetfetch/warp.h"

namespace chartkit::sheetfetch {

namespace {

// What a no-imagery marker names as its source: the source's name and a
// digest of every input of the image it stands for (the source's files,
// the sheet line, the fill and coverage rule among them), so that a marker
// holds only while the image would be made from the same inputs.
std::string MarkerSource(const SheetTarget& target, const BuildInputs& inputs) {
  std::string text;
  for (const auto& [key, value] : inputs) text += key + "=" + value + "\n";
  return target.source + " " + ContentDigest(text);
}

// Whether TARGET has a no-imagery marker made from the same inputs, that
// RULE still reads as no imagery; sets *PERCENT.
bool NoImageryUpToDate(const SheetTarget& target, const std::string& source,
                       const CoverageRule& rule, double* percent) {
  struct stat status;
  if (rule.strict || stat(target.path.c_str(), &status) == 0) return false;
  std::optional<NoImagery> marker = ReadNoImagery(target.path);
  if (!marker || marker->source != source) return false;
  *percent = marker->coverage_percent;
  return *percent == 0 || *percent < rule.minimum_percent;
}

}  // namespace

bool HasCurrentNoImagery(const SheetTarget& target, const BuildInputs& inputs,
                         const CoverageRule& rule) {
  double percent = 0;
  return NoImageryUpToDate(target, MarkerSource(target, inputs), rule,
                           &percent);
}

namespace {

// Fetches the sheet of BATCH.targets[INDEX] into *RESULT; throws Error
// when it fails, *RESULT then saying whether the sheet lies outside the
// source.
void FetchOne(size_t index, const Batch& batch, const SourceInfo& source,
              SourcePool* pool, SheetResult* out) {
  const SheetTarget& target = batch.targets[index];
  SheetResult& result = *out;
  const CoverageRule& rule = batch.coverage;
  if (!batch.force) {
    // The record says the image is made from the same inputs (the fill and
    // the coverage rule among them); its sidecar gives its coverage.
    if (batch.up_to_date[index] &&
        ImageSuitsRule(target, rule, &result.coverage)) {
      result.outcome = Outcome::kKept;
      return;
    }
    if (NoImageryUpToDate(target, MarkerSource(target, batch.inputs[index]),
                          rule, &result.coverage)) {
      result.outcome = Outcome::kNoImagery;
      result.outside = LiesOutside(target.sheet, batch.hemisphere, source);
      return;
    }
  }
  size_t total =
      static_cast<size_t>(target.width) * static_cast<size_t>(target.height);
  size_t covered = 0;
  Dataset warped;
  result.outside =
      PlaceSheet(target.sheet, batch.hemisphere, source) == Placement::kOutside;
  if (!result.outside) {
    pool->Use([&](const SourceHandle& handle) {
      warped = WarpSheet(handle, target);
    });
    covered = FillUncovered(warped.get(), target, rule.fill);
  }
  result.coverage = CoveragePercent(covered, total);
  switch (JudgeCoverage(covered, total, rule)) {
    case CoverageVerdict::kRefuse:
      throw Error("the image source covers " + CoverageText(result.coverage) +
                  " of the sheet, and --strict (StrictCoverage=1) wants all "
                  "of it: " +
                  ExtentsText(target.sheet, batch.hemisphere, source));
    case CoverageVerdict::kNoImagery:
      // Written once the batch is judged (MarkNoImagery): the image of an
      // earlier run stays while the source may yet prove the wrong one.
      result.marker =
          NoImagery{result.coverage, MarkerSource(target, batch.inputs[index])};
      result.outcome = Outcome::kNoImagery;
      return;
    case CoverageVerdict::kMake:
      break;
  }
  RecordCoverage(warped.get(), covered, total, rule.fill);
  if (target.margin > 0 && !MarginCovered(warped.get(), target)) {
    WriteSheetImage(SheetPart(warped.get(), target).get(),
                    WithoutMargin(target));
  } else {
    WriteSheetImage(warped.get(), target);
  }
  RemoveNoImagery(target.path);
  BuildRecord record;
  record.name = target.name;
  record.product = ImageIdentity(target);
  record.inputs = batch.inputs[index];
  batch.records->Put(std::move(record));
  result.outcome = Outcome::kFetched;
}

// Records and prints the failure of BATCH.targets[INDEX], whose RESULT
// holds the message.
void ReportFailure(const Batch& batch, size_t index, const SheetResult& result,
                   Progress* progress) {
  const SheetTarget& target = batch.targets[index];
  BuildRecord record;
  record.name = target.name;
  record.failed = true;
  record.reason = result.message;
  record.inputs = batch.inputs[index];
  batch.records->Put(std::move(record));
  // The sheets outside the source are told of once, after the batch (see
  // OutsideText).
  if (!result.outside) {
    progress->Print(std::string(kProgramName) + ": error: " + target.name +
                    ": " + result.message);
  }
}

// Removes the no-imagery marker of TARGET, a sheet that failed: one left
// by an earlier run, from another source or rule, would have the batch
// runner take the sheet for one without imagery.  Returns "" or, when the
// marker cannot be removed, the reason to add to the sheet's message.
std::string RemoveStaleMarker(const SheetTarget& target) {
  try {
    RemoveNoImagery(target.path);
  } catch (const Error& error) {
    return std::string("; ") + error.what();
  }
  return "";
}

std::string Verdict(const SheetResult& result) {
  std::string partly =
      result.coverage < 100 ? ", " + CoverageText(result.coverage) : "";
  switch (result.outcome) {
    case Outcome::kFetched:
      return "fetched" + partly;
    case Outcome::kKept:
      return "kept" + partly;
    case Outcome::kNoImagery:
      return "no imagery" + (result.coverage > 0 ? partly : "");
    case Outcome::kFailed:
      break;
  }
  return "failed";
}

}  // namespace

std::vector<SheetResult> FetchSheets(const Batch& batch,
                                     const SourceInfo& source, SourcePool* pool,
                                     Progress* progress) {
  std::vector<SheetResult> results(batch.targets.size());
  PrepareTransforms(batch.targets, batch.hemisphere, source);
  RunTasks(batch.targets.size(), batch.jobs, [&](size_t index) {
    const SheetTarget& target = batch.targets[index];
    auto start = std::chrono::steady_clock::now();
    SheetResult& result = results[index];
    try {
      FetchOne(index, batch, source, pool, &result);
    } catch (const Error& error) {
      result.outcome = Outcome::kFailed;
      result.message = std::string(error.what()) + RemoveStaleMarker(target);
      ReportFailure(batch, index, result, progress);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    progress->SheetDone(target.name, Verdict(result), seconds,
                        result.outcome == Outcome::kFailed);
  });
  return results;
}

bool HoldsData(const SheetResult& result) {
  return result.outcome == Outcome::kFetched ||
         result.outcome == Outcome::kKept ||
         (result.outcome == Outcome::kNoImagery && result.coverage > 0);
}

void MarkNoImagery(const Batch& batch, std::vector<SheetResult>* results,
                   Progress* progress) {
  for (size_t i = 0; i < results->size(); ++i) {
    SheetResult& result = (*results)[i];
    if (!result.marker) continue;
    const SheetTarget& target = batch.targets[i];
    try {
      // The image of an earlier run is no longer what the source gives.
      RemoveFileIfThere(target.path);
      RemoveFileIfThere(ImageSidecarPath(target.path));
      WriteNoImagery(target.path, *result.marker);
    } catch (const Error& error) {
      result.outcome = Outcome::kFailed;
      result.message = error.what();
      ReportFailure(batch, i, result, progress);
    }
    result.marker.reset();
  }
}

std::string SummaryText(const std::vector<SheetTarget>& targets,
                        const std::vector<SheetResult>& results,
                        double seconds) {
  int64_t counts[4] = {0, 0, 0, 0};
  std::string partly;
  std::string no_imagery;
  std::string failed;
  for (size_t i = 0; i < results.size(); ++i) {
    const SheetResult& result = results[i];
    ++counts[static_cast<int>(result.outcome)];
    if (result.outcome == Outcome::kFailed) {
      failed += " " + targets[i].name;
    } else if (result.outcome == Outcome::kNoImagery) {
      no_imagery += " " + targets[i].name;
    } else if (result.coverage < 100) {
      partly += std::string(partly.empty() ? " " : ", ") + targets[i].name +
                " " + CoverageText(result.coverage);
    }
  }
  std::string text = "Fetched " + IntegerText(counts[0]) + ", kept " +
                     IntegerText(counts[1]) + ", ";
  if (counts[3] > 0) text += "no imagery " + IntegerText(counts[3]) + ", ";
  text += "failed " + IntegerText(counts[2]) + " of " +
          IntegerText(static_cast<int64_t>(results.size())) + " sheets in " +
          DurationText(seconds) + ".\n";
  if (!partly.empty()) text += "Partly covered:" + partly + "\n";
  if (!no_imagery.empty()) text += "No imagery:" + no_imagery + "\n";
  if (!failed.empty()) text += "Failed:" + failed + "\n";
  return text;
}

}  // namespace chartkit::sheetfetch
