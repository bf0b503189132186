// Reading an SVG document back in tests: parsed with expat into a flat list
// of elements with their attributes and text.
#ifndef CHARTKIT_TESTS_PREVIEW_XML_H_
#define CHARTKIT_TESTS_PREVIEW_XML_H_

#include <map>
#include <string>
#include <vector>

namespace chartkit::test {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside the element
  int depth = 0;     // 0 for the root
  std::string Attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
  }
};

struct XmlDocument {
  bool well_formed = false;
  std::string error;                 // expat's message when not well formed
  std::vector<XmlElement> elements;  // in document order
};

XmlDocument ParseXml(const std::string& text);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_PREVIEW_XML_H_
