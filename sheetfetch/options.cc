/*
 * Defines which options sheetfetch accepts and turns a parsed command line into Options. Values
 * are checked here, so a bad one ends in a UsageError before any work starts; settings-file values
 * are not consulted.
 */
#include "sheetfetch/options.h"

#include "common/product_state.h"
#include "common/program.h"
#include "common/shard.h"
#include "sheetfetch/coverage.h"

namespace chartkit::sheetfetch {

namespace {

// Each entry gives the long name, the one-letter form (0 for none) and whether a value follows;
// left-out fields keep their defaults.
constexpr OptionSpec kOptions[] = {
    {"source", 0, true},
    {"jobs", 'j', true},
    {"force"},
    {"fill", 0, true},
    {"min-coverage", 0, true},
    {"strict"},
    {"shard", 0, true},
    {"status"},
    {"dry-run"},
    kQuietOption,
    kVerboseOption,
    kGdalConfigOption,
    kGdalDebugOption,
};

}  // namespace

std::span<const OptionSpec> OptionSpecs() { return kOptions; }

Options ReadOptions(const CommandLine& line) {
  Options options;
  // An empty string in Options means "not given", so an explicit empty --source is refused rather
  // than silently falling back to ImageSource.
  if (line.Has("source")) {
    options.source = line.Value("source");
    if (options.source.empty()) {
      throw UsageError("option '--source' needs a GDAL dataset name");
    }
  }
  if (line.Has("jobs")) {
    options.jobs = CountOption("jobs", line.Value("jobs"), kMaxJobs);
  }
  options.force = line.Has("force");
  if (line.Has("fill")) {
    options.fill = line.Value("fill");
    // Parsed only as a check; the text itself is stored.
    if (!ParseFillColour(options.fill)) {
      throw UsageError("option '--fill' takes a colour #RRGGBB, not '" +
                       options.fill + "'");
    }
  }
  if (line.Has("min-coverage")) {
    std::string value = line.Value("min-coverage");
    options.min_coverage = ParsePercent(value);
    // Tests for a missing number, not for zero: --min-coverage=0 is kept and still overrides
    // MinCoverage.
    if (!options.min_coverage) {
      throw UsageError(
          "option '--min-coverage' takes a percentage from 0 to 100, not '" +
          value + "'");
    }
  }
  options.strict = line.Has("strict");
  options.shard = ShardOption(line);
  options.status = StatusOption(line);
  options.chatter = ChatterOf(line);
  options.names = line.operands;
  return options;
}

Options ParseArguments(const std::vector<std::string>& args) {
  return ReadOptions(ParseCommandLine(args, OptionSpecs()));
}

}  // namespace chartkit::sheetfetch
