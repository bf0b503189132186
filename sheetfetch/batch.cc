#include "sheetfetch/batch.h"

#include <chrono>

#include "common/error.h"
#include "common/number_text.h"
#include "common/workers.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/options.h"
#include "sheetfetch/sheet_margin.h"
#include "sheetfetch/warp.h"

namespace chartkit::sheetfetch {

namespace {

Outcome FetchOne(size_t index, const Batch& batch, const SourceInfo& source,
                 SourcePool* pool) {
  const SheetTarget& target = batch.targets[index];
  if (!batch.force && batch.up_to_date[index]) return Outcome::kKept;
  CheckInsideSource(target.sheet, batch.hemisphere, source);
  Dataset warped;
  pool->Use([&](void* view) { warped = WarpSheet(view, target); });
  size_t uncovered = UncoveredPixels(warped.get(), target);
  if (uncovered > 0) {
    size_t total =
        static_cast<size_t>(target.width) * static_cast<size_t>(target.height);
    throw Error("the image source has no data for " +
                IntegerText(static_cast<int64_t>(uncovered)) + " of the " +
                IntegerText(static_cast<int64_t>(total)) + " pixels (" +
                FixedText(100.0 * static_cast<double>(uncovered) /
                              static_cast<double>(total),
                          1) +
                " %): " + ExtentsText(target.sheet, batch.hemisphere, source));
  }
  if (target.margin > 0 && !MarginCovered(warped.get(), target)) {
    WriteSheetImage(SheetPart(warped.get(), target).get(),
                    WithoutMargin(target));
  } else {
    WriteSheetImage(warped.get(), target);
  }
  BuildRecord record;
  record.name = target.name;
  record.product = ImageIdentity(target);
  record.inputs = batch.inputs[index];
  batch.records->Put(std::move(record));
  return Outcome::kFetched;
}

std::string_view Verdict(Outcome outcome) {
  switch (outcome) {
    case Outcome::kFetched:
      return "fetched";
    case Outcome::kKept:
      return "kept";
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
  RunTasks(batch.targets.size(), batch.jobs, [&](size_t index) {
    const SheetTarget& target = batch.targets[index];
    auto start = std::chrono::steady_clock::now();
    SheetResult& result = results[index];
    try {
      result.outcome = FetchOne(index, batch, source, pool);
    } catch (const Error& error) {
      result.outcome = Outcome::kFailed;
      result.message = error.what();
      BuildRecord record;
      record.name = target.name;
      record.failed = true;
      record.reason = result.message;
      record.inputs = batch.inputs[index];
      batch.records->Put(std::move(record));
      progress->Print(std::string(kProgramName) + ": error: " + target.name +
                      ": " + result.message);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    progress->SheetDone(target.name, Verdict(result.outcome), seconds,
                        result.outcome == Outcome::kFailed);
  });
  return results;
}

std::string SummaryText(const std::vector<SheetTarget>& targets,
                        const std::vector<SheetResult>& results,
                        double seconds) {
  int64_t counts[3] = {0, 0, 0};
  std::string failed;
  for (size_t i = 0; i < results.size(); ++i) {
    ++counts[static_cast<int>(results[i].outcome)];
    if (results[i].outcome == Outcome::kFailed) {
      failed += " " + targets[i].name;
    }
  }
  std::string text = "Fetched " + IntegerText(counts[0]) + ", kept " +
                     IntegerText(counts[1]) + ", failed " +
                     IntegerText(counts[2]) + " of " +
                     IntegerText(static_cast<int64_t>(results.size())) +
                     " sheets in " + DurationText(seconds) + ".\n";
  if (!failed.empty()) text += "Failed:" + failed + "\n";
  return text;
}

}  // namespace chartkit::sheetfetch
