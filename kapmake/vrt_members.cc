#include "kapmake/vrt_members.h"

#include <cstdlib>

#include "common/source_name.h"
#include "cpl_error.h"
#include "cpl_minixml.h"
#include "cpl_port.h"

namespace chartkit::kapmake {

namespace {

// The elements that name a file a VRT reads: every kind of source has a
// SourceFilename, a warped VRT a SourceDataset.  GDAL finds them in any
// case of letters, and so does this.
bool NamesMember(const CPLXMLNode* node) {
  return node->eType == CXT_Element &&
         (EQUAL(node->pszValue, "SourceFilename") ||
          EQUAL(node->pszValue, "SourceDataset"));
}

// The member NODE names, as GDAL opens it from a VRT whose folder is
// FOLDER ("" or ending in '/').
std::string MemberName(const CPLXMLNode* node, const std::string& folder) {
  // Elements or no text give "" (CPLGetXMLValue's default).
  std::string name = CPLGetXMLValue(node, nullptr, "");
  const bool relative =
      std::atoi(CPLGetXMLValue(node, "relativeToVRT", "0")) != 0;
  if (!relative || !IsPlainSourcePath(name) || name.front() == '/') {
    return name;
  }
  return folder + name;
}

// Appends the members named in NODE, its children and its following
// siblings to MEMBERS.
void CollectMembers(const CPLXMLNode* node, const std::string& folder,
                    std::vector<std::string>* members) {
  for (; node != nullptr; node = node->psNext) {
    if (NamesMember(node)) {
      members->push_back(MemberName(node, folder));
    } else {
      CollectMembers(node->psChild, folder, members);
    }
  }
}

}  // namespace

std::optional<std::vector<std::string>> VrtMembers(
    const std::string& vrt_path) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLXMLNode* root = CPLParseXMLFile(vrt_path.c_str());
  CPLPopErrorHandler();
  if (root == nullptr) return std::nullopt;
  const std::string folder = vrt_path.substr(0, vrt_path.rfind('/') + 1);
  std::vector<std::string> members;
  CollectMembers(root, folder, &members);
  CPLDestroyXMLNode(root);
  return members;
}

}  // namespace chartkit::kapmake
