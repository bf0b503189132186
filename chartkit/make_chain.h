// "chartkit make": the whole chain of a project, one program after the
// other in its run folder (the planner, the image fetcher, the batch
// runner), stopping at the first that fails.
#ifndef CHARTKIT_CHARTKIT_MAKE_CHAIN_H_
#define CHARTKIT_CHARTKIT_MAKE_CHAIN_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/command_line.h"

namespace chartkit::project {

struct ChainStep {
  std::string program;  // "sheetfetch"
  std::vector<std::string> args;
};

// The steps of a project's chain: gridplan, sheetfetch and gridrun, the
// last two with JOBS sheets at once (0: their default) and --quiet or
// --verbose by CHATTER, then gridrun --status, which ends with 0 only when
// every chart is up to date.
std::vector<ChainStep> ChainSteps(size_t jobs,
                                  Chatter chatter = Chatter::kNormal);

// The run folder of the project in FOLDER: FOLDER/run.
std::string RunFolder(const std::string& folder);

// Runs each of STEPS in RUN_FOLDER, in order, with the standard streams
// shared: a program is the one in PROGRAM_FOLDER when that holds it (the
// toolkit's own, installed together), otherwise the one PATH finds.
// Before each step prints "chartkit: STEP/COUNT: PROGRAM ARGS" on OUT.
// Throws Error when a program cannot be started, or when one ends with
// another status than 0 (naming it, its status, and that the rest did not
// run).  While a step runs, SIGINT, SIGTERM and SIGHUP do not end chartkit
// at once: each is passed on to the step (one from the terminal reaches it
// already), and once the step has ended chartkit ends with that signal.
// Not thread-safe: it changes the signal mask and waits for its own
// children.
void RunChain(const std::vector<ChainStep>& steps,
              const std::string& run_folder, const std::string& program_folder,
              std::ostream& out);

}  // namespace chartkit::project

#endif  // CHARTKIT_CHARTKIT_MAKE_CHAIN_H_
