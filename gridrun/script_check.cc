#include "gridrun/script_check.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/error.h"
#include "common/input_file.h"
#include "common/paths.h"
#include "gridrun/sheet_calls.h"

namespace chartkit::gridrun {

namespace {

// The first bytes of the file at PATH, enough for any script's first
// lines.
std::string FileStart(const std::string& path) {
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) return "";
  std::string text(16384, '\0');
  text.resize(file.Read(text.data(), text.size()));
  return text;
}

}  // namespace

bool HasDosLineEnds(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos;
}

void CheckScript(const std::string& folder) {
  std::string script = ResolvePath(folder, std::string(kScriptPath));
  if (access(script.c_str(), X_OK) != 0) {
    throw Error(
        SystemErrorMessage(std::string(kScriptPath), "cannot run it", errno) +
        "; link or copy the toolkit's per-chart script there (see "
        "gridrun(1))");
  }
  if (!HasDosLineEnds(FileStart(script))) return;
  // dos2unix leaves a link alone: name the file it points to.
  char real[PATH_MAX];
  std::string target = realpath(script.c_str(), real) != nullptr
                           ? std::string(real)
                           : std::string(kScriptPath);
  throw Error(std::string(kScriptPath) +
              " has DOS line ends (CRLF): the carriage return becomes part "
              "of the interpreter's name on its first line, so no sheet "
              "could run; convert it with 'dos2unix " +
              target + "'");
}

}  // namespace chartkit::gridrun
