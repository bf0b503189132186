#include "gridrun/options.h"

#include "common/product_state.h"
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
  options.shard = ShardOption(line);
  options.status = StatusOption(line);
  options.chatter = ChatterOf(line);
  options.names = line.operands;
  return options;
}

Options ParseOptions(const std::vector<std::string>& args) {
  return ReadOptions(ParseCommandLine(args, OptionSpecs()));
}

}  // namespace chartkit::gridrun
