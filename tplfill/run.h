// One run of the header filler: positions, chart type, template, header.
#ifndef CHARTKIT_TPLFILL_RUN_H_
#define CHARTKIT_TPLFILL_RUN_H_

#include <iosfwd>
#include <string>
#include <string_view>

namespace chartkit::tplfill {

// The name the filler's warnings and errors start with.
inline constexpr std::string_view kProgramName = "tplfill";

// The names of the files a run reads and writes, relative to its folder;
// the position file is kCornerFileName (common/corner_file.h).
inline constexpr std::string_view kTypeFileName = "gridplan.ini";
inline constexpr std::string_view kTemplateFileName = "tplfill.hdr";
inline constexpr std::string_view kHeaderFileName = "new.hdr";

// One run with FOLDER as the working folder: writes FOLDER/new.hdr and
// prints warnings on ERR as "tplfill: warning: ..."; prints nothing on OUT.
// Returns the exit status; throws Error for failures a user must see, in
// which case new.hdr is left as it was.
int Run(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_RUN_H_
