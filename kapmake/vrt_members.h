// The files a VRT reads its pixels from, as named in its XML, so that the
// chart maker can tell a VRT of local files from one that wraps a tile
// service: GDAL's list of a VRT's files leaves out every member that is no
// file on disk (inline XML, a "WMS:" string, a URL), which is exactly the
// kind of member that matters here.
#ifndef CHARTKIT_KAPMAKE_VRT_MEMBERS_H_
#define CHARTKIT_KAPMAKE_VRT_MEMBERS_H_

#include <optional>
#include <string>
#include <vector>

namespace chartkit::kapmake {

// The source members of the VRT file VRT_PATH, as GDAL would open them, in
// the order of its XML: the text of each SourceFilename (of a SimpleSource,
// ComplexSource, AveragedSource, KernelFilteredSource, an overview, a mask
// band or a pan-sharpened band alike) and SourceDataset (of a warped VRT),
// taken from the VRT's folder when it is marked relativeToVRT="1" and is a
// plain relative path (IsPlainSourcePath).  A member given as anything but text
// (nested elements) is listed as "".  Nested VRTs are not read.  nullopt when
// VRT_PATH cannot be read as XML.
std::optional<std::vector<std::string>> VrtMembers(const std::string& vrt_path);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_VRT_MEMBERS_H_
