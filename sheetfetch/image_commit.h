// A sheet image and its sidecar replaced as a pair.  Both are written to
// temporary files beside their targets, registered for removal on a
// signal from before they exist; Commit() makes them the image and the
// sidecar so that a crash or kill at any moment leaves the previous pair,
// the new pair, or an image without a sidecar (which no run takes for up
// to date, so the next run fetches it again), never an image under
// another image's sidecar.
#ifndef CHARTKIT_SHEETFETCH_IMAGE_COMMIT_H_
#define CHARTKIT_SHEETFETCH_IMAGE_COMMIT_H_

#include <string>

namespace chartkit::sheetfetch {

// Not thread-safe: one object per sheet, used by one thread.
class ImagePairCommit {
 public:
  // IMAGE is the target image's path; SIDECAR_EXTENSION what the sidecar
  // adds to an image's path (".aux.xml").  Creates the temporary image
  // (empty).  Throws Error naming IMAGE with the system's reason when it
  // cannot, or for a path too long for the system.
  ImagePairCommit(const std::string& image,
                  const std::string& sidecar_extension);
  ImagePairCommit(const ImagePairCommit&) = delete;
  ImagePairCommit& operator=(const ImagePairCommit&) = delete;
  // Removes the temporary files that were not committed.
  ~ImagePairCommit();

  // Where the image is to be written; its sidecar goes beside it.
  const std::string& temporary_image() const { return temporary_image_; }
  const std::string& temporary_sidecar() const { return temporary_sidecar_; }

  // Flushes both temporary files to disk, then, with the handler of
  // signal_cleanup.h held off: removes the previous sidecar and syncs the
  // folder, renames the image, then the sidecar (the commit point), and
  // syncs the folder again.  Throws Error naming the file and the reason.
  void Commit();

 private:
  std::string image_;
  std::string sidecar_;
  std::string temporary_image_;
  std::string temporary_sidecar_;
  int image_slot_ = -1;
  int sidecar_slot_ = -1;
};

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_IMAGE_COMMIT_H_
