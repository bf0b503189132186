#include "common/gdal_options.h"

#include <cstdio>

#include "cpl_conv.h"
#include "cpl_error.h"

namespace chartkit {

namespace {

void PrintDebugMessage(CPLErr level, CPLErrorNum, const char* message) {
  if (level != CE_Debug || message == nullptr) return;
  // One write a line, so that lines from several threads do not mix.
  std::fprintf(stderr, "%s\n", message);
}

}  // namespace

void ApplyGdalOptions(const CommandLine& line) {
  for (const KeyValue& pair : line.Pairs(kGdalConfigOption.name)) {
    CPLSetConfigOption(pair.key.c_str(), pair.value.c_str());
  }
  if (line.Has(kGdalDebugOption.name)) CPLSetConfigOption("CPL_DEBUG", "ON");
}

void ShowGdalDebugMessages(const CommandLine& line) {
  if (line.Has(kGdalDebugOption.name)) CPLSetErrorHandler(PrintDebugMessage);
}

}  // namespace chartkit
