#include "gridrun/scheduler.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <memory>

#include "common/error.h"

namespace chartkit::gridrun {

namespace {

using Clock = std::chrono::steady_clock;

struct Running {
  size_t index;
  std::unique_ptr<Child> child;
  Clock::time_point start;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A child whose pipes have ended is reaped; one whose pipes a process it
// started still holds is looked at again soon.
constexpr int kReapPollMs = 10;

}  // namespace

BatchEnd RunCommands(
    const std::vector<ChildCommand>& commands, size_t parallel,
    const StopSource& stop,
    const std::function<void(size_t index, const JobResult& result)>& done) {
  parallel = std::max<size_t>(parallel, 1);
  BatchEnd end;
  bool stopping = false;
  bool killed = false;
  Clock::time_point kill_time;
  std::vector<Running> running;
  size_t next = 0;

  auto signal_all = [&](int signal_number) {
    for (Running& job : running) job.child->Signal(signal_number);
  };

  while (true) {
    while (!stopping && next < commands.size() && running.size() < parallel) {
      size_t index = next++;
      Clock::time_point start = Clock::now();
      try {
        running.push_back(
            {index, std::make_unique<Child>(commands[index]), start});
      } catch (const Error& error) {
        JobResult result;
        result.not_started = true;
        result.err = error.what();
        done(index, result);
      }
    }
    if (running.empty()) break;

    // The pipes of every running child, then the stop source.
    std::vector<pollfd> fds;
    std::vector<Child*> owners;
    bool waiting_to_reap = false;
    for (Running& job : running) {
      for (int fd : {job.child->out_fd(), job.child->err_fd()}) {
        if (fd < 0) continue;
        fds.push_back({fd, POLLIN, 0});
        owners.push_back(job.child.get());
      }
      if (!job.child->PipesOpen()) waiting_to_reap = true;
    }
    size_t stop_slot = fds.size();
    if (stop.fd >= 0) fds.push_back({stop.fd, POLLIN, 0});
    int timeout = waiting_to_reap ? kReapPollMs : -1;
    if (stopping && !killed) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      kill_time - Clock::now())
                      .count();
      int left_ms = static_cast<int>(std::max<long long>(left, 0));
      timeout = timeout < 0 ? left_ms : std::min(timeout, left_ms);
    }
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      throw Error(
          SystemErrorMessage("poll", "cannot wait for the sheets", errno));
    }

    if (ready > 0) {
      for (size_t i = 0; i < stop_slot; ++i) {
        if (fds[i].revents != 0) owners[i]->ReadFrom(fds[i].fd);
      }
      if (stop_slot < fds.size() && fds[stop_slot].revents != 0) {
        int signal_number = stop.take ? stop.take() : 0;
        if (signal_number != 0 && !stopping) {
          stopping = true;
          end.stop_signal = signal_number;
          end.never_started = commands.size() - next;
          kill_time = Clock::now() + kStopGrace;
          signal_all(SIGTERM);
        } else if (signal_number != 0 && !killed) {
          killed = true;
          signal_all(SIGKILL);
        }
      }
    }
    if (stopping && !killed && Clock::now() >= kill_time) {
      killed = true;
      signal_all(SIGKILL);
    }

    // Children whose output has ended and that have exited are done.
    for (size_t i = 0; i < running.size();) {
      Child& child = *running[i].child;
      if (child.PipesOpen() || !child.Reap(false)) {
        ++i;
        continue;
      }
      JobResult result;
      result.end = child.end();
      result.out = child.out();
      result.err = child.err();
      result.seconds = SecondsSince(running[i].start);
      result.stopped = stopping && child.end().exit_status != 0;
      size_t index = running[i].index;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      done(index, result);
    }
  }
  return end;
}

}  // namespace chartkit::gridrun
