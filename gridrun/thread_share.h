// The processors shared among the sheets that run at once: each chart
// maker is told how many threads it may use, so that several of them do
// not each start a thread per processor.
#ifndef CHARTKIT_GRIDRUN_THREAD_SHARE_H_
#define CHARTKIT_GRIDRUN_THREAD_SHARE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit::gridrun {

// The variable kapmake takes its thread count from (see gdal_session.h);
// mkchart.sh passes the environment on to it.
inline constexpr std::string_view kThreadsVariable = "GDAL_NUM_THREADS";

// The threads each of PARALLEL sheets may use on CPUS processors: an equal
// share, at least 1.
size_t ThreadsPerSheet(size_t cpus, size_t parallel);

// The environment of the sheets' children: PARENT, plus
// GDAL_NUM_THREADS=ThreadsPerSheet(CPUS, PARALLEL) when more than one
// sheet runs at once and PARENT does not set the variable already (a
// user's setting, even an empty one, is kept as it is).
std::vector<std::string> SheetEnvironment(
    const std::vector<std::string>& parent, size_t cpus, size_t parallel);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_THREAD_SHARE_H_
