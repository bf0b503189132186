// A fetched sheet image's sidecar, NAME.jpg.aux.xml beside NAME.jpg: it
// holds the image's georeferencing and names the source the image was cut
// from; and the identity of the pair that the image's build record keeps.
// The image fetcher writes them; the chart maker reads them to find the
// source again.
#ifndef CHARTKIT_COMMON_IMAGE_SIDECAR_H_
#define CHARTKIT_COMMON_IMAGE_SIDECAR_H_

#include <string>

namespace chartkit {

// What the sidecar's name adds to the image's, and the metadata item in it
// that names the source (as the fetcher resolved it from its run folder,
// see ResolveSource).
inline constexpr char kImageSidecarExtension[] = ".aux.xml";
inline constexpr char kImageSourceItem[] = "SHEETFETCH_SOURCE";

// The inputs of an image's build record that name its source (as the
// sidecar does), a digest of the source's files (SourceFilesText) and the
// coverage rule (CoverageRuleText) it was made with.
inline constexpr char kImageSourceInput[] = "source";
inline constexpr char kImageSourceFilesInput[] = "source-files";
inline constexpr char kImageCoverageInput[] = "coverage";

// The sidecar's path for the image at PATH.
std::string ImageSidecarPath(const std::string& path);

// The identity of the image PATH and its sidecar (FileIdentityText of
// each, joined by '+'), which the image's build record keeps.
std::string ImagePairIdentity(const std::string& path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_IMAGE_SIDECAR_H_
