#include "sheetfetch/options.h"

#include <charconv>
#include <string_view>

#include "common/number_text.h"
#include "common/program.h"
#include "common/shard.h"
#include "sheetfetch/coverage.h"

namespace chartkit::sheetfetch {

namespace {

constexpr std::string_view kSource = "--source=";
constexpr std::string_view kJobs = "--jobs=";
constexpr std::string_view kFill = "--fill=";
constexpr std::string_view kMinCoverage = "--min-coverage=";

size_t ParseJobs(std::string_view text) {
  size_t jobs = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      jobs < 1 || jobs > kMaxJobs) {
    throw UsageError("--jobs wants a whole number from 1 to " +
                     IntegerText(static_cast<int64_t>(kMaxJobs)) + ", not '" +
                     std::string(text) + "'");
  }
  return jobs;
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& args) {
  Options options;
  bool have_source = false;
  bool have_jobs = false;
  for (const std::string& arg : args) {
    std::string_view text = arg;
    if (text.starts_with(kSource)) {
      if (have_source) throw UsageError("--source is given twice");
      options.source = text.substr(kSource.size());
      if (options.source.empty()) {
        throw UsageError("--source wants a GDAL dataset name");
      }
      have_source = true;
    } else if (text.starts_with(kJobs)) {
      if (have_jobs) throw UsageError("--jobs is given twice");
      options.jobs = ParseJobs(text.substr(kJobs.size()));
      have_jobs = true;
    } else if (text == "--force") {
      options.force = true;
    } else if (text.starts_with("--shard=")) {
      if (!options.shard.empty()) throw UsageError("--shard is given twice");
      options.shard = text.substr(8);
      if (options.shard != "auto") ParseShard(options.shard);
    } else if (text == "--status" || text == "--dry-run") {
      if (options.status) throw UsageError("--status is given twice");
      options.status = true;
    } else if (!text.empty() && text[0] != '-') {
      options.names.push_back(arg);
    } else if (text == "--strict") {
      options.strict = true;
    } else if (text.starts_with(kFill)) {
      if (!options.fill.empty()) throw UsageError("--fill is given twice");
      options.fill = text.substr(kFill.size());
      if (!ParseFillColour(options.fill)) {
        throw UsageError("--fill wants a colour #RRGGBB, not '" + options.fill +
                         "'");
      }
    } else if (text.starts_with(kMinCoverage)) {
      if (options.min_coverage) {
        throw UsageError("--min-coverage is given twice");
      }
      std::string value(text.substr(kMinCoverage.size()));
      options.min_coverage = ParsePercent(value);
      if (!options.min_coverage) {
        throw UsageError(
            "--min-coverage wants a percentage from 0 to 100, not '" + value +
            "'");
      }
    } else {
      throw UsageError("unknown argument '" + arg + "'");
    }
  }
  return options;
}

}  // namespace chartkit::sheetfetch
