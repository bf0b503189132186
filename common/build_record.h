// The build records: for each product (a sheet image, a chart), what it
// was made from, kept in one small file beside the products.  A product is
// up to date only when its record says it was made, successfully, from
// exactly the inputs it would be made from now, and the product on disk is
// still the file that was made.  The record file's writer and reader are
// both here; so are the pure rules that compare a record with the inputs of
// now.
//
// The file, text, one product per line:
//
//   chartkit records 1
//   NAME<TAB>made<TAB>PRODUCT<TAB>KEY=VALUE<TAB>KEY=VALUE...
//   NAME<TAB>failed<TAB>REASON<TAB>KEY=VALUE...
//   end COUNT
//
// PRODUCT is the identity of the product's files (FileIdentityText, several
// joined by '+'); a backslash, tab or line end inside a field is written
// \\, \t or \n.  The closing "end COUNT" line shows that the file is whole.
#ifndef CHARTKIT_COMMON_BUILD_RECORD_H_
#define CHARTKIT_COMMON_BUILD_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chartkit {

// What a product was made from, in a fixed order: ("line", "usq... = 17
// ..."), ("hemisphere", "N"), ("template", DIGEST), ...
using BuildInputs = std::vector<std::pair<std::string, std::string>>;

// The record files: of the sheet images, in WorkPath; of the charts, in
// ChartPath; one for each shard of a plan run in pieces (see shard.h), or
// one for the whole plan: STEM.records or STEM.TAG.records.
inline constexpr std::string_view kImageRecordStem = ".sheetfetch";
inline constexpr std::string_view kChartRecordStem = ".gridrun";

// ".gridrun.records", or ".gridrun.3-of-16.records" for TAG "3-of-16".
std::string RecordFileName(std::string_view stem, std::string_view tag);

// The input key that names the plan a product was made for (its settings
// file's full path): a product of another plan is reported as such, not as
// one whose inputs changed.
inline constexpr std::string_view kPlanInput = "plan";

struct BuildRecord {
  std::string name;     // the product's sheet name, "usq573046640"
  bool failed = false;  // the last attempt failed
  std::string reason;   // why it failed
  std::string product;  // identity of the files made (when not failed)
  BuildInputs inputs;

  bool operator==(const BuildRecord&) const = default;
};

using BuildRecords = std::unordered_map<std::string, BuildRecord>;

// The size and modification time of a regular file, as a check sees it
// without reading it: "SIZE@SECONDS.NANOSECONDS"; "none" when PATH is no
// regular file.
std::string FileIdentityText(const std::string& path);

// Whether two identity texts name the same state of a file: the same text,
// or the same size and the same whole second when either time has no
// fraction of a second (a file system that keeps whole seconds, or a
// network file system that rounds them, shows one side that way).
bool SameFileIdentity(std::string_view recorded, std::string_view now);

// A digest of BYTES, 16 hexadecimal digits (64-bit FNV-1a): not proof
// against forgery, only against change.
std::string ContentDigest(std::string_view bytes);

// The digest of the whole file at PATH, "none" when it cannot be read.
// For small files (a header template, a service file).
std::string FileDigest(const std::string& path);

// The text of a record file holding RECORDS, sorted by name.
std::string RecordFileText(const BuildRecords& records);

// Reads the text of a record file.  Throws Error naming PATH and the line
// for a file of another form or one that is not whole.
BuildRecords ParseRecordFile(std::string_view text, const std::string& path);

// Reads the record file PATH; no records when it does not exist.  Throws
// Error naming PATH when it cannot be read or has another form.
BuildRecords ReadRecordFile(const std::string& path);

// Reads every record file of STEM in FOLDER (STEM.records and each
// shard's STEM.TAG.records): where two hold a record of one name, the one
// in the file written last counts.  Throws what ReadRecordFile throws.
BuildRecords ReadRecordFiles(const std::string& folder, std::string_view stem);

// The records a run writes to its own record file, from the MERGED
// records of every file (ReadRecordFiles): all of them, except, for a
// shard, those of the plan's names (PLAN_NAMES) that are not the
// shard's (RUN_NAMES), which other shards' files keep.
BuildRecords OwnRecords(BuildRecords merged,
                        const std::vector<std::string>& plan_names,
                        const std::vector<std::string>& run_names,
                        bool sharded);

// Writes RECORDS to PATH through a temporary file that is synced and
// renamed over PATH, the folder then synced: a crash leaves the previous
// file or the new one, never part of one.  Throws Error naming PATH.
void WriteRecordFile(const std::string& path, const BuildRecords& records);

// The keys whose values differ between RECORDED and WANTED: those of
// WANTED, in its order, that RECORDED lacks or holds another value for,
// then those only RECORDED has.  Values that are file identities are
// compared as SameFileIdentity does.
std::vector<std::string> ChangedInputs(const BuildInputs& recorded,
                                       const BuildInputs& wanted);

// Whether a product is up to date, and why not.
struct Judgement {
  bool up_to_date = false;
  std::string reason;  // empty when up to date
  // The plan the product was made for, when that is another plan.
  std::string other_plan;
};

// Judges a product from its record RECORDED (null when there is none),
// the inputs it would be made from now, and the identity of its files now
// (PRODUCT_NOW, "none" for a missing file).  PRODUCT names the product in
// reasons ("chart", "image").  Reasons: "no PRODUCT", "failed last time:
// REASON", "made for another plan (PLAN)", "inputs changed: KEY, KEY",
// "no record of how it was made", "PRODUCT changed since it was made".
Judgement JudgeProduct(const BuildRecord* recorded, const BuildInputs& wanted,
                       std::string_view product_now, std::string_view product);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_BUILD_RECORD_H_
