#include "common/output_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "common/error.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { old_umask_ = umask(022); }
  void TearDown() override { umask(old_umask_); }

  test::TempFolder folder_;
  mode_t old_umask_ = 0;
};

TEST_F(OutputFileTest, WritesSmallAndLargePiecesInOrder) {
  // Pieces that cross the buffer's end, and one larger than the buffer.
  std::string expected;
  OutputFile file(folder_ / "out.txt");
  file.Open();
  for (int i = 0; i < 100000; ++i) {
    std::string piece = std::to_string(i) + ",";
    file.Write(piece);
    expected += piece;
  }
  std::string big(3 << 20, 'b');
  file.Write(big);
  expected += big;
  file.Write("end\n");
  expected += "end\n";
  file.Finish();
  EXPECT_FALSE(test::FileExists(folder_ / "out.txt"));
  file.Commit();
  EXPECT_EQ(test::ReadFile(folder_ / "out.txt"), expected);
  EXPECT_EQ(test::FileMode(folder_ / "out.txt"), 0644);
  EXPECT_EQ(test::FolderEntries(folder_.path()),
            std::set<std::string>{"out.txt"});
}

// Two outputs in two folders are replaced together: when the second
// cannot be renamed, the first target is put back as it was.
TEST_F(OutputFileTest, CommitBothReplacesBothOrNeither) {
  ASSERT_EQ(mkdir((folder_ / "a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder_ / "b").c_str(), 0755), 0);
  const std::string first_path = folder_ / "a/runall.sh";
  const std::string second_path = folder_ / "b/terrafetcher.txt";
  const struct {
    const char* name;
    bool first_existed;
    bool second_fails;
  } cases[] = {
      {"both replaced", true, false},
      {"first is new, both written", false, false},
      {"second fails, first put back", true, true},
      {"second fails, new first removed", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(first_path);
    std::filesystem::remove_all(second_path);
    if (c.first_existed) test::WriteFile(first_path, "old first\n", 0750);
    test::WriteFile(second_path, "old second\n");
    OutputFile first(first_path);
    OutputFile second(second_path);
    first.Open();
    second.Open();
    first.Write("new first\n");
    second.Write("new second\n");
    first.Finish();
    second.Finish();
    if (c.second_fails) {
      // A folder now stands where the second file goes: its rename fails.
      ASSERT_EQ(unlink(second_path.c_str()), 0);
      ASSERT_EQ(mkdir(second_path.c_str(), 0755), 0);
      try {
        CommitBoth(&first, &second);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  second_path + ": cannot replace: Is a directory");
      }
      if (c.first_existed) {
        EXPECT_EQ(test::ReadFile(first_path), "old first\n");
        EXPECT_EQ(test::FileMode(first_path), 0750);
      } else {
        EXPECT_FALSE(test::FileExists(first_path));
      }
    } else {
      CommitBoth(&first, &second);
      EXPECT_EQ(test::ReadFile(first_path), "new first\n");
      EXPECT_EQ(test::ReadFile(second_path), "new second\n");
    }
    // No temporary file and no second name of the previous file is left.
    EXPECT_EQ(test::FolderEntries(folder_ / "a"),
              c.first_existed || !c.second_fails
                  ? std::set<std::string>{"runall.sh"}
                  : std::set<std::string>{});
  }
}

TEST_F(OutputFileTest, ReplacingKeepsPermissionBits) {
  // The umask would take the group and other bits away from a new file.
  umask(077);
  for (int mode : {0755, 0640, 0604}) {
    std::string path = folder_ / "script.sh";
    test::WriteFile(path, "old\n", static_cast<mode_t>(mode));
    OutputFile file(path);
    file.Open();
    file.Write("new\n");
    file.Finish();
    file.Commit();
    EXPECT_EQ(test::ReadFile(path), "new\n");
    EXPECT_EQ(test::FileMode(path), mode) << std::oct << mode;
  }
}

TEST_F(OutputFileTest, UncommittedFileLeavesTargetAndNoTemporary) {
  std::string path = folder_ / "list.txt";
  test::WriteFile(path, "previous\n");
  {
    OutputFile file(path);
    file.Open();
    file.Write("replacement\n");
    file.Finish();
  }
  {
    OutputFile file(path);
    file.Open();
    file.Write("abandoned before Finish\n");
  }
  EXPECT_EQ(test::ReadFile(path), "previous\n");
  EXPECT_EQ(test::FolderEntries(folder_.path()),
            std::set<std::string>{"list.txt"});
}

TEST_F(OutputFileTest, OpenFailuresNameTheFile) {
  test::WriteFile(folder_ / "plain", "");
  const std::string paths[] = {
      folder_ / "missing/out.txt",  // no such folder
      folder_ / "plain/out.txt",    // a file where a folder should be
      folder_.path(),               // the target is a folder
  };
  for (const std::string& path : paths) {
    OutputFile file(path);
    try {
      file.Open();
      ADD_FAILURE() << "no error for " << path;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path + ": cannot create: ", 0),
                0u)
          << error.what();
    }
  }
  EXPECT_EQ(test::FolderEntries(folder_.path()),
            std::set<std::string>{"plain"});
}

// A real write failure: in a child process limited to a small file size,
// with SIGXFSZ ignored so that the write fails with EFBIG.
TEST_F(OutputFileTest, WriteFailureLeavesPreviousFileAndNoTemporary) {
  std::string path = folder_ / "list.txt";
  test::WriteFile(path, "previous\n");
  EXPECT_EQ(
      test::WriteUnderFileSizeLimit(4096, path,
                                    [&] {
                                      OutputFile file(path);
                                      file.Open();
                                      file.Write(std::string(3 << 20, 'x'));
                                      file.Finish();
                                      file.Commit();
                                    }),
      test::LimitedWrite::kFailedAsExpected);
  EXPECT_EQ(test::ReadFile(path), "previous\n");
  EXPECT_EQ(test::FolderEntries(folder_.path()),
            std::set<std::string>{"list.txt"});
}

}  // namespace
}  // namespace chartkit
