#include "chartkit/make_chain.h"

#include <signal.h>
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

// The signals that stop the chain.  While a step runs chartkit holds them
// back, passes each on to the step and ends with it only once the step has
// ended: a stopped step is never left running on its own, and gridrun gets
// to stop its sheets and print its summary first.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals held back while it exists, SIGCHLD too so that a step's
// end can be waited for together with them.  A stop signal that is ignored
// (as under nohup) stays ignored, and so it is in the steps.  Not
// thread-safe: it changes the calling thread's signal mask.
class HeldSignals {
 public:
  HeldSignals() {
    sigemptyset(&held_);
    for (int signal_number : kStopSignals) {
      struct sigaction action;
      if (sigaction(signal_number, nullptr, &action) == 0 &&
          action.sa_handler != SIG_IGN) {
        sigaddset(&held_, signal_number);
      }
    }
    sigaddset(&held_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &held_, &original_);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &original_, nullptr); }

  // The mask from before, for the step.
  const sigset_t& original() const { return original_; }
  const sigset_t& held() const { return held_; }

 private:
  sigset_t held_;
  sigset_t original_;
};

// Ends this program with SIGNAL_NUMBER as if it had never been held back,
// so that whoever started chartkit sees how it was stopped.
[[noreturn]] void EndWithSignal(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal_number);
}

// Waits for the step PID of PROGRAM to end while the signals of HELD are
// held back; its wait status.  A stop signal sent to chartkit is passed on
// to the step, unless the kernel sent it (Ctrl-C, a hang-up of the
// terminal), which reaches the whole foreground group, the step too: a
// second one would make gridrun kill its sheets at once.  Sets *STOPPED
// to the first stop signal that came.
int WaitForStep(pid_t pid, const std::string& program, const HeldSignals& held,
                int* stopped) {
  while (true) {
    int status = 0;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) {
      throw Error(SystemErrorMessage(program, "cannot wait for", errno));
    }
    siginfo_t info;
    int signal_number = sigwaitinfo(&held.held(), &info);
    if (signal_number <= 0 || signal_number == SIGCHLD) continue;
    if (*stopped == 0) *stopped = signal_number;
    if (info.si_code != SI_KERNEL) kill(pid, signal_number);
  }
}

// Starts PROGRAM with ARGS in FOLDER and waits for it; its exit status, or
// 128 + the signal that ended it.  When chartkit is sent a stop signal
// meanwhile, it ends with that signal once the step has ended.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  HeldSignals held;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The step starts with the signal mask chartkit was started with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &held.original());
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int error = program.find('/') == std::string::npos
                  ? posix_spawnp(&pid, program.c_str(), &actions, &attributes,
                                 argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw Error(SystemErrorMessage(program, "cannot start", error));
  }
  int stopped = 0;
  int status = WaitForStep(pid, program, held, &stopped);
  if (stopped != 0) EndWithSignal(stopped);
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
