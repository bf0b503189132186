// What end-to-end tests need: a temporary folder removed afterwards,
// whole-file reads and writes, and running a built program in a folder with
// its standard output, standard error and exit status captured.
#ifndef CHARTKIT_TESTS_TEST_SUPPORT_H_
#define CHARTKIT_TESTS_TEST_SUPPORT_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"

namespace chartkit::test {

// The message of the Error that F throws, or "" when it throws none.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes away.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::string& path() const { return path_; }
  // PATH/RELATIVE.
  std::string operator/(const std::string& relative) const {
    return path_ + "/" + relative;
  }

 private:
  std::string path_;
};

// Creates or replaces PATH with TEXT, then sets its permission bits to MODE.
// A test fails when the file cannot be written.
void WriteFile(const std::string& path, const std::string& text,
               mode_t mode = 0644);

// The bytes of PATH; a test fails (and "" is returned) when it cannot be
// read.
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);

// The permission bits of PATH, or -1 when it does not exist.
int FileMode(const std::string& path);

// The id of a process that has ended and been waited for, as a killed
// run leaves in the names of its temporary files; 0 (and a test failure)
// when no process can be started.
pid_t EndedProcessId();

// A tile service's WMS file: TMS tiles of one level at an address where
// nothing answers.  GDAL opens it without a request, so tests can tell a
// tile service from local files with it.
inline constexpr char kTileServiceXml[] =
    "<GDAL_WMS><Service name=\"TMS\"><ServerUrl>http://127.0.0.1:9/"
    "${z}/${x}/${y}.png</ServerUrl></Service><DataWindow>"
    "<UpperLeftX>-20037508.34</UpperLeftX><UpperLeftY>20037508.34"
    "</UpperLeftY><LowerRightX>20037508.34</LowerRightX><LowerRightY>"
    "-20037508.34</LowerRightY><TileLevel>15</TileLevel><TileCountX>1"
    "</TileCountX><TileCountY>1</TileCountY><YOrigin>top</YOrigin>"
    "</DataWindow><Projection>EPSG:3857</Projection><BandsCount>3"
    "</BandsCount></GDAL_WMS>";

// The names of the entries of FOLDER, without "." and "..".
std::set<std::string> FolderEntries(const std::string& folder);

// Every entry below FOLDER, by its path relative to FOLDER: a regular file
// as its permission bits and its bytes, anything else as its kind.  Two
// equal snapshots mean nothing below FOLDER was created, removed or changed.
std::map<std::string, std::string> FolderSnapshot(const std::string& folder);

// Creates the folder PATH, a FIFO at PATH, or a loop of two symbolic links
// PATH and PATH.loop; the test fails when it cannot.
void MakeFolder(const std::string& path);
void MakeFifo(const std::string& path);
void MakeSymlinkLoop(const std::string& path);

// At most the first 300 bytes of TEXT, for failure messages.
std::string Excerpt(const std::string& text);

// Checks that a diagnostic (an error or a warning) is one line, without NUL
// bytes and short enough to read.
void CheckOneShortLine(const std::string& text);

// What WriteUnderFileSizeLimit's child made of WRITE.
enum class LimitedWrite {
  kFailedAsExpected,  // Error "PATH: cannot write: ..."
  kNoLimit,           // the limit could not be set
  kOtherMessage,      // another Error message
  kNoError,           // WRITE threw nothing
};

// Runs WRITE in a child process whose files may not grow past LIMIT bytes,
// with SIGXFSZ ignored so that a write past it fails with EFBIG: a real
// full disk for the one run.
LimitedWrite WriteUnderFileSizeLimit(long limit, const std::string& path,
                                     const std::function<void()>& write);

// BEFORE, a NUL byte, AFTER.
std::string WithNul(const std::string& before, const std::string& after);

// A token of 8 MiB: more than every input buffer and the message length
// cap, so reading and quoting it take every long path.
std::string HugeToken();

struct RunResult {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;  // what it wrote on standard output
  std::string err;  // what it wrote on standard error
};

struct RunOptions {
  // When not negative: the largest file, in bytes, the program may write
  // (RLIMIT_FSIZE).  SIGXFSZ is ignored in the program, so a write past the
  // limit fails with EFBIG instead of killing it: a real write failure even
  // for root.
  int64_t file_size_limit = -1;
  // With a file size limit: false leaves SIGXFSZ at its default action, as
  // under a shell's ulimit -f, so the program itself must keep the signal
  // from ending it.
  bool ignore_file_size_signal = true;
  // When positive: the program is killed after this many seconds and the
  // test fails, so a program that hangs cannot hang the test.  The limit
  // only bounds a broken run.
  unsigned deadline_seconds = 300;
  // "NAME=VALUE" settings that the program's environment gets in place of
  // (or besides) the test's own.
  std::vector<std::string> environment = {};
};

// Runs PROGRAM with ARGS, its working folder FOLDER and standard input
// /dev/null, and waits for it.
RunResult RunProgramIn(const std::string& program,
                       const std::vector<std::string>& args,
                       const std::string& folder,
                       const RunOptions& options = {});

// Checks that RESULT is a failed run of the program NAME: exit status 1 and
// one short line on standard error, "NAME: error: MESSAGE" when EXACT, else
// one starting "NAME: error: " and holding MESSAGE.
void CheckFailedRun(const std::string& name, const RunResult& result,
                    const std::string& message, bool exact);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_TEST_SUPPORT_H_
