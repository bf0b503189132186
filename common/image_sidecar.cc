/*
 * Appends the extension to the whole image name, and joins both files' identities, image first,
 * into one text.
 */
#include "common/image_sidecar.h"

#include "common/build_record.h"

namespace chartkit {

std::string ImageSidecarPath(const std::string& path) {
  return path + kImageSidecarExtension;
}

std::string ImagePairIdentity(const std::string& path) {
  return FileIdentityText(path) + "+" +
         FileIdentityText(ImageSidecarPath(path));
}

}  // namespace chartkit
