// The GDAL session: its thread count (GDAL_NUM_THREADS as GDAL reads it,
// the usable processors otherwise), and drivers that threads may write
// with at once from the start.
#include "common/gdal_session.h"

#include <barrier>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "common/gdal_dataset.h"
#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"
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

// The JPEG driver builds its list of creation options on the first request
// for it; the session (made for this test program as main() makes it for a
// program) has made that request.  GDALMajorObject's own GetMetadata reads
// the list as stored, without building it.
TEST(GdalSessionTest, JpegCreationOptionsAreBuiltBeforeAnyThreadStarts) {
  GDALDriver* jpeg = GetGDALDriverManager()->GetDriverByName("JPEG");
  ASSERT_NE(jpeg, nullptr);
  char** stored = jpeg->GDALMajorObject::GetMetadata(nullptr);
  EXPECT_NE(CSLFetchNameValue(stored, GDAL_DMD_CREATIONOPTIONLIST), nullptr);
}

// Each test case runs in a process of its own, so these are the process's
// first JPEG files, all begun at the same moment: the first request for a
// driver's creation options, made by several threads at once, must not
// free the list another is reading (the address sanitizer build sees it
// now and then when it does; a plain build may crash or refuse an option).
TEST(GdalSessionTest, ThreadsWriteTheirFirstJpegFilesAtOnce) {
  constexpr size_t kThreads = 12;
  std::barrier start(static_cast<std::ptrdiff_t>(kThreads));
  std::vector<int> written(kThreads, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::string path = "/vsimem/first_" + std::to_string(i) + ".jpg";
      Dataset image = MemoryDataset(32, 24, 3, "a test image");
      start.arrive_and_wait();
      Dataset jpeg = TranslateDataset(
          image.get(), {"-of", "JPEG", "-co", "QUALITY=90"}, path);
      written[i] = jpeg != nullptr;
      jpeg.reset();
      VSIUnlink(path.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < kThreads; ++i)
    EXPECT_TRUE(written[i]) << "thread " << i;
}

}  // namespace
}  // namespace chartkit
