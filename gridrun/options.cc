#include "gridrun/options.h"

#include <charconv>
#include <string_view>

#include "common/program.h"
#include "common/shard.h"

namespace chartkit::gridrun {

namespace {

size_t ParseJobs(std::string_view text) {
  size_t jobs = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (text.empty() || result.ec != std::errc() ||
      result.ptr != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
    throw UsageError("--jobs takes a whole number from 1 to " +
                     std::to_string(kMaxJobs) + ", not '" + std::string(text) +
                     "'");
  }
  return jobs;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool have_jobs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view jobs_text;
    if (arg.starts_with("--jobs=")) {
      jobs_text = arg.substr(7);
    } else if (arg == "-j" || arg == "--jobs") {
      if (i + 1 == args.size()) {
        throw UsageError("option '" + std::string(arg) + "' needs a number");
      }
      jobs_text = args[++i];
    } else if (arg.starts_with("-j")) {
      jobs_text = arg.substr(2);
    } else if (arg == "--force") {
      if (options.force) throw UsageError("option '--force' given twice");
      options.force = true;
      continue;
    } else if (arg.starts_with("--shard=")) {
      if (!options.shard.empty()) {
        throw UsageError("option '--shard' given twice");
      }
      options.shard = arg.substr(8);
      if (options.shard != "auto") ParseShard(options.shard);
      continue;
    } else if (arg == "--status" || arg == "--dry-run") {
      if (options.status) throw UsageError("option '--status' given twice");
      options.status = true;
      continue;
    } else if (arg.starts_with("-")) {
      throw UsageError("unknown option '" + std::string(arg) + "'");
    } else {
      options.names.emplace_back(arg);
      continue;
    }
    if (have_jobs) throw UsageError("option '--jobs' given twice");
    have_jobs = true;
    options.jobs = ParseJobs(jobs_text);
  }
  return options;
}

}  // namespace chartkit::gridrun
