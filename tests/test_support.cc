#include "tests/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/error.h"
#include "gtest/gtest.h"

namespace chartkit::test {

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "chartkit-test-XXXXXX")
          .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder";
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) ADD_FAILURE() << "cannot write " << path;
  }
  if (chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "cannot chmod " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

int FileMode(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

pid_t EndedProcessId() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  if (child < 0 || waitpid(child, nullptr, 0) != child) {
    ADD_FAILURE() << "cannot start and wait for a process";
    return 0;
  }
  return child;
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  if (error) ADD_FAILURE() << "cannot list " << folder;
  return names;
}

namespace {

// Adds the entries of FOLDER, named PREFIX + their name, to SNAPSHOT.
// Symbolic links are never followed, so a loop of links is just two
// entries.
void AddEntries(const std::filesystem::path& folder, const std::string& prefix,
                std::map<std::string, std::string>* snapshot) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(folder, error)) {
    const std::string name = prefix + entry.path().filename().string();
    std::error_code status_error;
    const fs::file_status status = entry.symlink_status(status_error);
    switch (status.type()) {
      case fs::file_type::regular:
        (*snapshot)[name] = "file " +
                            std::to_string(FileMode(entry.path().string())) +
                            "\n" + ReadFile(entry.path().string());
        break;
      case fs::file_type::directory:
        (*snapshot)[name] = "folder";
        AddEntries(entry.path(), name + "/", snapshot);
        break;
      case fs::file_type::symlink:
        (*snapshot)[name] =
            "link to " + fs::read_symlink(entry.path()).string();
        break;
      default:
        (*snapshot)[name] = "other";
    }
  }
  if (error) ADD_FAILURE() << "cannot list " << folder;
}

}  // namespace

std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
  std::map<std::string, std::string> snapshot;
  AddEntries(folder, "", &snapshot);
  return snapshot;
}

void MakeFolder(const std::string& path) {
  EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

void MakeFifo(const std::string& path) {
  EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void MakeSymlinkLoop(const std::string& path) {
  EXPECT_EQ(symlink((path + ".loop").c_str(), path.c_str()), 0) << path;
  EXPECT_EQ(symlink(path.c_str(), (path + ".loop").c_str()), 0) << path;
}

std::string Excerpt(const std::string& text) {
  return text.size() <= 300 ? text : text.substr(0, 300) + "...";
}

void CheckOneShortLine(const std::string& text) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << Excerpt(text);
  EXPECT_EQ(text.find('\0'), std::string::npos) << Excerpt(text);
  EXPECT_LE(text.size(), 8192u) << Excerpt(text);
}

std::string WithNul(const std::string& before, const std::string& after) {
  return before + '\0' + after;
}

std::string HugeToken() { return std::string(8 << 20, 'x'); }

void CheckFailedRun(const std::string& name, const RunResult& result,
                    const std::string& message, bool exact) {
  EXPECT_EQ(result.status, 1);
  CheckOneShortLine(result.err);
  const std::string head = name + ": error: ";
  if (exact) {
    EXPECT_EQ(result.err, head + message + "\n");
  } else {
    EXPECT_EQ(result.err.rfind(head, 0), 0u) << Excerpt(result.err);
    EXPECT_NE(result.err.find(message), std::string::npos)
        << Excerpt(result.err);
  }
}

RunResult RunProgramIn(const std::string& program,
                       const std::vector<std::string>& args,
                       const std::string& folder, const RunOptions& options) {
  RunResult result;
  // The output goes to files rather than pipes, so a program that writes a
  // lot cannot block on a full pipe while the test waits for it.
  TempFolder capture;
  std::string out_path = capture / "out";
  std::string err_path = capture / "err";
  int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out_fd < 0 || err_fd < 0) {
    ADD_FAILURE() << "cannot create capture files";
    return result;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  // The test's environment with OPTIONS.environment's names replaced; made
  // before the fork, as the child may only make async-signal-safe calls.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    bool replaced = false;
    for (const std::string& setting : options.environment) {
      std::string_view name =
          std::string_view(setting).substr(0, setting.find('=') + 1);
      replaced = replaced || text.starts_with(name);
    }
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& setting : options.environment) {
    envp.push_back(const_cast<char*>(setting.c_str()));
  }
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    if (options.file_size_limit >= 0) {
      // An ignored signal stays ignored across exec.
      signal(SIGXFSZ, options.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          static_cast<rlim_t>(options.file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // A pending alarm survives exec and ends the program with SIGALRM.
    if (options.deadline_seconds > 0) alarm(options.deadline_seconds);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << program;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    ADD_FAILURE() << program << " still ran after " << options.deadline_seconds
                  << " s";
  }
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

LimitedWrite WriteUnderFileSizeLimit(long limit, const std::string& path,
                                     const std::function<void()>& write) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const auto bytes = static_cast<rlim_t>(limit);
    struct rlimit file_size = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(1);
    try {
      write();
    } catch (const Error& error) {
      std::string message = error.what();
      _exit(message.rfind(path + ": cannot write: ", 0) == 0 ? 0 : 2);
    }
    _exit(3);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return LimitedWrite::kNoLimit;
  }
  switch (WEXITSTATUS(status)) {
    case 0:
      return LimitedWrite::kFailedAsExpected;
    case 2:
      return LimitedWrite::kOtherMessage;
    case 3:
      return LimitedWrite::kNoError;
    default:
      return LimitedWrite::kNoLimit;
  }
}

}  // namespace chartkit::test
