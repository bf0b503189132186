// The GDAL session's thread count: GDAL_NUM_THREADS as GDAL reads it, the
// usable processors otherwise.
#include "common/gdal_session.h"

#include <cstddef>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(ThreadsFromSettingTest, NumberAllCpusOrTheUsableProcessors) {
  const struct {
    const char* text;
    size_t threads;
  } cases[] = {
      {nullptr, 6}, {"", 6},  {"ALL_CPUS", 6}, {"all_cpus", 6},  {"3", 3},
      {"12", 12},   {"0", 1}, {"-2", 1},       {"2 threads", 1}, {"x", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThreadsFromSetting(c.text, 6), c.threads)
        << (c.text == nullptr ? "(unset)" : c.text);
  }
}

}  // namespace
}  // namespace chartkit
