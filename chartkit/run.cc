/*
 * Reads the chartkit command line and hands the work on: "new" fills a NewProject for
 * MakeNewProject, and "make" builds the steps that RunChain runs. Failures leave as exceptions, so
 * both subcommands return only kExitOk.
 */
#include "chartkit/run.h"

#include <ostream>

#include "chartkit/make_chain.h"
#include "chartkit/new_project.h"
#include "common/command_line.h"
#include "common/program.h"

namespace chartkit::project {

namespace {

constexpr OptionSpec kNewOptions[] = {
    {"box", 'b', true},
    {"type", 't', true},
    {"source", 's', true},
    {"mkchart", 0, true},
};
constexpr OptionSpec kMakeOptions[] = {
    {"jobs", 'j', true}, kQuietOption, kVerboseOption};

// As many sheets at once as sheetfetch and gridrun take.
constexpr size_t kMaxJobs = 256;

// "/usr/bin/chartkit" gives "/usr/bin"; a path without a slash, such as the empty one of an
// unknown program, gives "".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

int New(const std::vector<std::string>& args, const std::string& program_path,
        std::ostream& out, std::ostream& err) {
  CommandLine line = ParseCommandLine(args, kNewOptions);
  if (line.operands.size() != 1) {
    throw UsageError("'chartkit new' takes one project folder");
  }
  for (const char* required : {"box", "type"}) {
    if (!line.Has(required)) {
      throw UsageError("'chartkit new' needs --" + std::string(required));
    }
  }
  // The fields are filled by position, in the order NewProject declares them. The installed script
  // is looked up even when --mkchart is given, and an empty result is left for MakeNewProject to
  // refuse.
  NewProject request{line.operands[0], line.Value("box"), line.Value("type"),
                     line.Value("source"),
                     line.Value("mkchart", InstalledMkchart(program_path))};
  MakeNewProject(request, out, err);
  return kExitOk;
}

int Make(const std::vector<std::string>& args, const std::string& program_path,
         std::ostream& out) {
  CommandLine line = ParseCommandLine(args, kMakeOptions);
  if (line.operands.size() > 1) {
    throw UsageError("'chartkit make' takes at most one project folder");
  }
  // 0 stands for no --jobs, which leaves each program its own default.
  size_t jobs =
      line.Has("jobs") ? CountOption("jobs", line.Value("jobs"), kMaxJobs) : 0;
  std::string folder = line.operands.empty() ? "." : line.operands[0];
  // RunChain throws when a step fails, so the line after it is reached only when the whole chain
  // has succeeded.
  RunChain(ChainSteps(jobs, ChatterOf(line)), RunFolder(folder),
           FolderOf(program_path), out);
  return kExitOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, const std::string& program_path,
        std::ostream& out, std::ostream& err) {
  // Must come before the copy below, which starts one past the first argument.
  if (args.empty()) throw UsageError("no command: 'new' or 'make'");
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "new") return New(rest, program_path, out, err);
  if (args[0] == "make") return Make(rest, program_path, out);
  throw UsageError("unknown command '" + args[0] + "': 'new' or 'make'");
}

}  // namespace chartkit::project
