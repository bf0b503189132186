#include "tests/preview_xml.h"

#include <expat.h>

namespace chartkit::test {

namespace {

struct ParseState {
  XmlDocument* document;
  std::vector<size_t> open;  // indexes of the elements not yet closed
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  XmlElement element;
  element.name = name;
  element.depth = static_cast<int>(state->open.size());
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    element.attributes[attributes[i]] = attributes[i + 1];
  }
  state->open.push_back(state->document->elements.size());
  state->document->elements.push_back(std::move(element));
}

void OnEnd(void* data, const XML_Char*) {
  static_cast<ParseState*>(data)->open.pop_back();
}

void OnText(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  if (state->open.empty()) return;
  state->document->elements[state->open.back()].text.append(
      text, static_cast<size_t>(length));
}

}  // namespace

XmlDocument ParseXml(const std::string& text) {
  XmlDocument document;
  ParseState state{&document, {}};
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) ==
      XML_STATUS_OK) {
    document.well_formed = true;
  } else {
    document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) +
                     " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return document;
}

}  // namespace chartkit::test
