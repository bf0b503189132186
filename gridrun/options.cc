#include "gridrun/options.h"

#include "common/program.h"
#include "common/shard.h"

namespace chartkit::gridrun {

namespace {

constexpr OptionSpec kOptions[] = {
    {"jobs", 'j', true}, {"force"},    {"shard", 0, true}, {"status"},
    {"dry-run"},         kQuietOption, kVerboseOption,
};

}  // namespace

std::span<const OptionSpec> OptionSpecs() { return kOptions; }

Options ReadOptions(const CommandLine& line) {
  Options options;
  if (line.Has("jobs")) {
    options.jobs = CountOption("jobs", line.Value("jobs"), kMaxJobs);
  }
  options.force = line.Has("force");
  if (line.Has("shard")) {
    options.shard = line.Value("shard");
    if (options.shard != "auto") ParseShard(options.shard);
  }
  if (line.Has("status") && line.Has("dry-run")) {
    throw UsageError("option '--status' given twice (as '--dry-run')");
  }
  options.status = line.Has("status") || line.Has("dry-run");
  options.chatter = ChatterOf(line);
  options.names = line.operands;
  return options;
}

Options ParseOptions(const std::vector<std::string>& args) {
  return ReadOptions(ParseCommandLine(args, OptionSpecs()));
}

}  // namespace chartkit::gridrun
