#include "sheetfetch/image_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/error.h"
#include "common/output_file.h"
#include "common/signal_cleanup.h"
#include "common/temporary_name.h"

namespace chartkit::sheetfetch {

namespace {

// Some file systems cannot sync a file or a folder; they say so with
// EINVAL (or EROFS on a read-only mount, where nothing is written).
bool SyncRefused(int error_number) {
  return error_number == EINVAL || error_number == EROFS;
}

void SyncFile(const std::string& path, const std::string& shown) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(SystemErrorMessage(shown, "cannot open", errno));
  bool synced = fsync(fd) == 0 || SyncRefused(errno);
  int error_number = errno;
  close(fd);
  if (!synced)
    throw Error(SystemErrorMessage(shown, "cannot flush", error_number));
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "."
         : slash == 0               ? "/"
                                    : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw Error(SystemErrorMessage(folder, "cannot open to sync it", errno));
  }
  bool synced = fsync(fd) == 0 || SyncRefused(errno);
  int error_number = errno;
  close(fd);
  if (!synced) {
    throw Error(SystemErrorMessage(folder, "cannot sync", error_number));
  }
}

void Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw Error(SystemErrorMessage(to, "cannot replace", errno));
  }
}

}  // namespace

ImagePairCommit::ImagePairCommit(const std::string& image,
                                 const std::string& sidecar_extension)
    : image_(image),
      sidecar_(image + sidecar_extension),
      temporary_image_(TemporaryPath(image, 0)),
      temporary_sidecar_(temporary_image_ + sidecar_extension) {
  SignalBlock block;
  image_slot_ = RegisterTemporary(temporary_image_);
  try {
    sidecar_slot_ = RegisterTemporary(temporary_sidecar_);
  } catch (...) {
    UnregisterTemporary(image_slot_);
    throw;
  }
  // Made here, so that a folder that takes no files (read-only, full,
  // not there) is reported with the system's reason; the writer then
  // writes over it.
  int fd = open(temporary_image_.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error_number = errno;
    UnregisterTemporary(image_slot_);
    UnregisterTemporary(sidecar_slot_);
    throw Error(SystemErrorMessage(image, "cannot write the sheet image",
                                   error_number));
  }
  close(fd);
}

ImagePairCommit::~ImagePairCommit() {
  SignalBlock block;
  if (image_slot_ >= 0) unlink(temporary_image_.c_str());
  if (sidecar_slot_ >= 0) unlink(temporary_sidecar_.c_str());
  UnregisterTemporary(image_slot_);
  UnregisterTemporary(sidecar_slot_);
}

void ImagePairCommit::Commit() {
  SyncFile(temporary_image_, image_);
  SyncFile(temporary_sidecar_, sidecar_);
  const std::string folder = FolderOf(image_);
  // Nothing inside the block allocates but on failure: a signal handler
  // waiting for the block may have interrupted a thread inside malloc.
  SignalBlock block;
  // From here until the sidecar is renamed the image has no sidecar, and
  // so is never taken for up to date.
  RemoveFileIfThere(sidecar_);
  SyncFolder(folder);
  Rename(temporary_image_, image_);
  UnregisterTemporary(image_slot_);
  image_slot_ = -1;
  Rename(temporary_sidecar_, sidecar_);
  UnregisterTemporary(sidecar_slot_);
  sidecar_slot_ = -1;
  SyncFolder(folder);
}

}  // namespace chartkit::sheetfetch
