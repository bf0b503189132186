#include "chartkit/make_chain.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "common/error.h"
#include "common/number_text.h"

extern char** environ;

namespace chartkit::project {

namespace {

bool IsProgram(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// Starts PROGRAM with ARGS in FOLDER and waits for it; its exit status, or
// 128 + the signal that ended it.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int error = program.find('/') == std::string::npos
                  ? posix_spawnp(&pid, program.c_str(), &actions, nullptr,
                                 argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw Error(SystemErrorMessage(program, "cannot start", error));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw Error(SystemErrorMessage(program, "cannot wait for", errno));
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

std::vector<ChainStep> ChainSteps(size_t jobs, Chatter chatter) {
  std::vector<std::string> job_args;
  if (jobs > 0)
    job_args.push_back("--jobs=" + IntegerText(static_cast<int64_t>(jobs)));
  if (chatter == Chatter::kQuiet) job_args.emplace_back("--quiet");
  if (chatter == Chatter::kVerbose) job_args.emplace_back("--verbose");
  return {{"gridplan", {}},
          {"sheetfetch", job_args},
          {"gridrun", job_args},
          {"gridrun", {"--status"}}};
}

std::string RunFolder(const std::string& folder) { return folder + "/run"; }

void RunChain(const std::vector<ChainStep>& steps,
              const std::string& run_folder, const std::string& program_folder,
              std::ostream& out) {
  struct stat info;
  if (stat(run_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw Error(run_folder +
                ": no run folder: give the project folder that chartkit new "
                "made");
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    const ChainStep& step = steps[i];
    std::string shown = step.program;
    for (const std::string& arg : step.args) shown += " " + arg;
    out << "chartkit: " << i + 1 << "/" << steps.size() << ": " << shown << "\n"
        << std::flush;
    std::string beside = program_folder + "/" + step.program;
    int status = RunProgram(
        !program_folder.empty() && IsProgram(beside) ? beside : step.program,
        step.args, run_folder);
    if (status != 0) {
      std::string message =
          step.program + " ended with status " + IntegerText(status);
      if (i + 1 < steps.size()) message += "; the steps after it did not run";
      throw Error(message);
    }
  }
}

}  // namespace chartkit::project
