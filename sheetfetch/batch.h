// Fetching every sheet of a plan: the sheets shared out among worker
// threads, each failure reported with its sheet's name and the batch going
// on, the progress shown as sheets finish, and the closing summary.
#ifndef CHARTKIT_SHEETFETCH_BATCH_H_
#define CHARTKIT_SHEETFETCH_BATCH_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/build_record.h"
#include "common/no_imagery.h"
#include "common/progress.h"
#include "common/record_store.h"
#include "common/utm_zone.h"
#include "sheetfetch/coverage.h"
#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// Whether the sheet of TARGET, whose image would be made from INPUTS under
// RULE, has a no-imagery marker made from those same inputs that RULE
// still reads as no imagery: there is nothing to fetch for it.
bool HasCurrentNoImagery(const SheetTarget& target, const BuildInputs& inputs,
                         const CoverageRule& rule);

// kNoImagery: the source holds no data for the sheet (or less than the
// minimum), so no image is made and a no-imagery marker is left instead.
enum class Outcome { kFetched, kKept, kFailed, kNoImagery };

struct SheetResult {
  Outcome outcome = Outcome::kFailed;
  std::string message;    // why it failed
  double coverage = 100;  // the share of the sheet with data, in percent
  // The sheet lies wholly outside the source's rectangle.
  bool outside = false;
  // For a sheet judged to have no imagery in this run: the marker that
  // MarkNoImagery writes in place of its image once the batch is judged.
  std::optional<NoImagery> marker = std::nullopt;
};

// Whether RESULT shows that the source holds data for its sheet: an image
// fetched or kept, or some coverage, however far below the minimum.
bool HoldsData(const SheetResult& result);

struct Batch {
  std::vector<SheetTarget> targets;
  // For each target: the inputs its image is made from, and whether its
  // image is up to date with them.
  std::vector<BuildInputs> inputs;
  std::vector<bool> up_to_date;
  Hemisphere hemisphere = Hemisphere::kNorth;
  size_t jobs = 1;
  bool force = false;
  // Gets the record of each image fetched or failed; outlives the call.
  RecordStore* records = nullptr;
  CoverageRule coverage;
};

// Fetches every target of BATCH from the source of POOL (described by
// SOURCE), BATCH.jobs at a time; a target whose image is up to date is
// kept unless BATCH.force, and so is a sheet marked as having no imagery
// from the same source under the same rule.  A sheet the source covers
// in part is made with the uncovered part filled; one it does not cover
// (or less than the minimum) gets the no-imagery marker its result holds,
// written by MarkNoImagery.  Each image fetched, and each
// failure, is recorded in BATCH.records.  Each sheet's failure is printed
// through PROGRESS as "PROGRAM: error: NAME: MESSAGE", except a sheet's
// that lies outside the source, and the others go on.
// Returns one result per target, in the targets' order.  Throws only what
// no single sheet can be blamed for (running out of memory).
std::vector<SheetResult> FetchSheets(const Batch& batch,
                                     const SourceInfo& source, SourcePool* pool,
                                     Progress* progress);

// Writes the no-imagery marker of each of RESULTS that holds one, in place
// of the sheet's image and sidecar from an earlier run.  Called once the
// batch is judged sound: a run whose source turns out to be the wrong one
// leaves the images of earlier runs as they were.  A sheet whose image
// cannot be removed fails, recorded in BATCH.records and printed through
// PROGRESS as FetchSheets does.
void MarkNoImagery(const Batch& batch, std::vector<SheetResult>* results,
                   Progress* progress);

// The closing summary, ending in a line end: "Fetched 23, kept 0, failed 1
// of 24 sheets in 12.4 s." ("no imagery N, " before "failed" when there
// are such sheets), then, where there are any, "Partly covered: NAME
// 45.3 %, ...", "No imagery: NAME NAME ..." and "Failed: NAME NAME ...".
std::string SummaryText(const std::vector<SheetTarget>& targets,
                        const std::vector<SheetResult>& results,
                        double seconds);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_BATCH_H_
