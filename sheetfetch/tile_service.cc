/*
 * Turns the name of an image source into what GDAL is to open. ServiceDataset takes inline XML, or
 * the text of a small XML file, and passes it to AdjustServiceXml, which parses it, edits the tree
 * in place and writes it out again. When a step finds that the text is no tile service, the name
 * goes back as it came, so other sources pass through unchanged. The timeout and the refetch time
 * arrive in the settings.
 */
#include "sheetfetch/tile_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "cpl_conv.h"
#include "cpl_minixml.h"

namespace chartkit::sheetfetch {

namespace {

// A WMS file is a few kilobytes; anything far larger is no such file.
constexpr off_t kMaxServiceFileSize = 1 << 20;
constexpr std::string_view kRoot = "GDAL_WMS";

struct TreeDestroyer {
  void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using XmlTree = std::unique_ptr<CPLXMLNode, TreeDestroyer>;

// The whole text must be the number: "30s", " 30", "" and a value too large for an int give
// nullopt. "-5" is accepted, so a caller that needs a positive number checks the sign itself.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Whether TEXT, past a byte-order mark and white space, begins an XML
// element or declaration.
bool LooksLikeXml(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text[start] == '<';
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  struct stat status;
  // The checks come before the open, so a pipe or folder is not opened and a large image is not
  // read into memory just to look for XML.
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kMaxServiceFileSize) {
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // A file that could not be opened has its fail bit set but not its end-of-file bit, and ends
  // here.
  if (!file && !file.eof()) return std::nullopt;
  return text.str();
}

// The codes of a <ZeroBlockHttpCodes> list, with 204 and 404 added.
std::string ZeroBlockCodes(const char* given) {
  // The given codes keep their order and empty entries are dropped: "204, 500" becomes
  // "204,500,404".
  std::vector<std::string> codes;
  std::string_view list = given == nullptr ? "" : given;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view code = list.substr(0, comma);
    size_t start = code.find_first_not_of(' ');
    size_t end = code.find_last_not_of(' ');
    if (start != std::string_view::npos) {
      codes.emplace_back(code.substr(start, end + 1 - start));
    }
    // Without the test for npos, comma + 1 would wrap to 0 and the last code would be taken again
    // without end.
    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
  }
  for (const char* code : {"204", "404"}) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      codes.emplace_back(code);
    }
  }
  std::string text;
  for (const std::string& code : codes) {
    text += (text.empty() ? "" : ",") + code;
  }
  return text;
}

}  // namespace

int TileTimeoutSeconds() {
  const char* setting = CPLGetConfigOption("GDAL_HTTP_TIMEOUT", nullptr);
  std::optional<int> seconds =
      setting == nullptr ? std::nullopt : WholeNumber(setting);
  return seconds && *seconds > 0 ? *seconds : kTileTimeoutSeconds;
}

std::optional<std::string> AdjustServiceXml(const std::string& xml,
                                            const TileServiceSettings& settings,
                                            std::time_t now) {
  XmlTree tree(CPLParseXMLString(xml.c_str()));
  if (!tree) return std::nullopt;
  CPLXMLNode* root = tree.get();
  // The parser returns the top-level nodes as a chain, so an XML declaration or a comment may
  // stand before the root element. The tree pointer keeps owning the chain; root only points into
  // it.
  while (root != nullptr &&
         (root->eType != CXT_Element || kRoot != root->pszValue)) {
    root = root->psNext;
  }
  if (root == nullptr) return std::nullopt;

  const char* bands = CPLGetXMLValue(root, "BandsCount", "3");
  std::optional<int> count = WholeNumber(bands);
  // The default "3" above makes an absent count end as 4. Other counts, and text that is no whole
  // number, stay as the file has them.
  if (count == 3 || count == 1) {
    CPLSetXMLValue(root, "BandsCount", IntegerText(*count + 1).c_str());
  }
  CPLSetXMLValue(
      root, "ZeroBlockHttpCodes",
      ZeroBlockCodes(CPLGetXMLValue(root, "ZeroBlockHttpCodes", nullptr))
          .c_str());
  if (CPLGetXMLNode(root, "Timeout") == nullptr) {
    CPLSetXMLValue(root, "Timeout",
                   IntegerText(settings.timeout_seconds).c_str());
  }
  CPLXMLNode* cache = CPLGetXMLNode(root, "Cache");
  if (cache != nullptr && settings.refetch_since != 0) {
    // A cached tile counts as expired once older than this many seconds;
    // those fetched since the run began stay valid.  The cleaner, which
    // would delete every expired tile of a large cache, is kept off.
    std::time_t age = std::max<std::time_t>(now - settings.refetch_since, 0);
    // With a run begun at 1000 and now at 1060, the age is 60 and the limit 61: a tile cached at
    // 1005 is 55 s old and stays valid, one from 900 is 160 s old and expires. The max above keeps
    // the limit at 1 or more if the clock was set back.
    CPLSetXMLValue(cache, "Expires", IntegerText(age + 1).c_str());
    CPLSetXMLValue(cache, "CleanTimeout", "0");
  }
  // The text is GDAL's allocation, so it is copied and then released with CPLFree.
  char* text = CPLSerializeXMLTree(root);
  std::string adjusted = text == nullptr ? "" : text;
  CPLFree(text);
  if (adjusted.empty()) return std::nullopt;
  return adjusted;
}

std::string ServiceDataset(const std::string& name,
                           const TileServiceSettings& settings) {
  std::optional<std::string> xml;
  if (LooksLikeXml(name)) {
    xml = name;
  } else if (std::optional<std::string> text = ReadSmallFile(name);
             text && LooksLikeXml(*text) &&
             text->find(kRoot) != std::string::npos) {
    xml = std::move(text);
  }
  if (!xml) return name;
  std::optional<std::string> adjusted =
      AdjustServiceXml(*xml, settings, std::time(nullptr));
  return adjusted ? *adjusted : name;
}

}  // namespace chartkit::sheetfetch
