#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/number_text.h"
#include "common/signal_cleanup.h"
#include "common/temporary_name.h"

namespace chartkit {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// A second name for the file at PATH, beside it, or "" when none can be
// made (a file system without hard links, for one).  Hidden and named like
// the temporary files, so that it is never mistaken for an output.
std::string KeepUnderSecondName(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryPath(path, attempt) + ".previous";
    if (link(path.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return "";
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  SignalBlock block;
  if (!committed_ && !temp_path_.empty()) unlink(temp_path_.c_str());
  UnregisterTemporary(signal_slot_);
}

void OutputFile::Fail(const std::string& what, int error_number) {
  throw Error(SystemErrorMessage(path_, what, error_number));
}

void OutputFile::Open() {
  // The system would take the name only up to a NUL byte and write another
  // file than the one named.
  if (path_.find('\0') != std::string::npos) {
    throw Error(path_ + ": cannot create: the name holds a NUL byte");
  }
  struct stat target;
  bool exists = stat(path_.c_str(), &target) == 0;
  // A folder cannot be renamed over; finding out now keeps a later Commit
  // from failing after another output has already been replaced.
  if (exists && S_ISDIR(target.st_mode)) Fail("cannot create", EISDIR);
  mode_t mode = exists ? (target.st_mode & 07777) : 0666;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string candidate = TemporaryPath(path_, attempt);
    // A signal between creating the file and registering it would leave
    // the file behind.
    SignalBlock block;
    fd_ =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temp_path_ = candidate;
      signal_slot_ = RegisterTemporary(temp_path_);
    } else if (errno != EEXIST || attempt >= 100) {
      Fail("cannot create", errno);
    }
  }
  // The umask may have taken bits away that the existing target has.
  if (exists && fchmod(fd_, mode) != 0) Fail("cannot set permissions", errno);
  buffer_.resize(kBufferSize);
  used_ = 0;
}

void OutputFile::WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd_, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
}

void OutputFile::FlushBuffer() {
  WriteAll(buffer_.data(), used_);
  used_ = 0;
}

void OutputFile::WriteSlow(std::string_view text) {
  FlushBuffer();
  if (text.size() >= buffer_.size()) {
    WriteAll(text.data(), text.size());
  } else {
    std::memcpy(buffer_.data(), text.data(), text.size());
    used_ = text.size();
  }
}

void OutputFile::Finish() {
  FlushBuffer();
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    Fail("cannot flush", errno);
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail("cannot close", errno);
}

void OutputFile::Commit() {
  Rename();
  SyncFolder();
}

void OutputFile::Rename() {
  SignalBlock block;
  if (rename(temp_path_.c_str(), path_.c_str()) != 0)
    Fail("cannot replace", errno);
  committed_ = true;
  UnregisterTemporary(signal_slot_);
  signal_slot_ = -1;
}

std::string OutputFile::Folder() const {
  size_t slash = path_.rfind('/');
  return slash == std::string::npos ? "."
         : slash == 0               ? "/"
                                    : path_.substr(0, slash);
}

void OutputFile::SyncFolder() {
  const std::string folder = Folder();
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open its folder to sync it", errno);
  // Some file systems cannot sync a folder; they say so with EINVAL.
  bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  int error_number = errno;
  close(fd);
  if (!synced) Fail("cannot sync its folder", error_number);
}

void CommitBoth(OutputFile* first, OutputFile* second) {
  SignalBlock block;
  const std::string& target = first->path();
  struct stat info;
  const bool had_target = lstat(target.c_str(), &info) == 0;
  const std::string previous = had_target ? KeepUnderSecondName(target) : "";
  try {
    first->Rename();
  } catch (const Error&) {
    if (!previous.empty()) unlink(previous.c_str());
    throw;
  }
  try {
    second->Rename();
  } catch (const Error& error) {
    std::string undone;  // why FIRST's target could not be put back
    if (!had_target) {
      if (unlink(target.c_str()) != 0) {
        undone = SystemErrorMessage(target, "cannot remove", errno);
      }
    } else if (previous.empty()) {
      undone = "no second name could keep the previous file";
    } else if (rename(previous.c_str(), target.c_str()) != 0) {
      undone = SystemErrorMessage(target, "cannot put back", errno);
      unlink(previous.c_str());
    }
    if (undone.empty()) throw;
    throw Error(std::string(error.what()) + "; " + target +
                " is already the new file (" + undone + ")");
  }
  if (!previous.empty()) unlink(previous.c_str());
  first->SyncFolder();
  if (second->Folder() != first->Folder()) second->SyncFolder();
}

void RemoveFileIfThere(const std::string& path, const char* what) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw Error(SystemErrorMessage(path, what, errno));
  }
}

}  // namespace chartkit
