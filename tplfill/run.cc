#include "tplfill/run.h"

#include <bitset>
#include <optional>
#include <ostream>
#include <vector>

#include "common/chart_type.h"
#include "common/corner_file.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/program.h"
#include "common/tokens.h"
#include "tplfill/expand.h"
#include "tplfill/header_fields.h"
#include "tplfill/position.h"

namespace chartkit::tplfill {

namespace {

constexpr size_t kTemplateBufferSize = 256 * 1024;

class OutputFileSink : public ExpansionSink {
 public:
  explicit OutputFileSink(OutputFile* file) : file_(file) {}
  void Write(std::string_view text) override { file_->Write(text); }

 private:
  OutputFile* file_;
};

// Sets fields a to e from the chart type code that the type file PATH
// begins with.  Returns nothing on success, or what was found instead: a
// missing or unknown code is not fatal, the header just lacks what they hold.
std::optional<std::string> ApplyTypeFile(const std::string& path,
                                         HeaderFields* fields) {
  std::string found;
  InputFile file;
  std::string code;
  if (!file.Open(path, &found)) {
    // found already says why the file could not be opened.
  } else if (TokenReader reader(&file); !reader.Next(&code)) {
    found = path + ": holds no chart type code";
  } else if (!ApplyChartTypeProfile(code, fields)) {
    found = path + ": first token '" + code + "' is not a chart type code";
  } else {
    return std::nullopt;
  }
  return found + " (expected one of " + ChartTypeCodeList() + ")";
}

// Returns the letters of the placeholders the template used.
std::bitset<256> ExpandTemplateFile(const std::string& template_path,
                                    const std::string& header_path,
                                    const HeaderFields& fields) {
  InputFile input;
  input.OpenOrThrow(template_path);
  OutputFile output(header_path);
  output.Open();
  OutputFileSink sink(&output);
  TemplateExpander expander(fields, &sink);
  std::vector<char> buffer(kTemplateBufferSize);
  while (size_t got = input.Read(buffer.data(), buffer.size())) {
    expander.Feed(std::string_view(buffer.data(), got));
  }
  expander.Finish();
  output.Finish();
  output.Commit();
  return expander.letters_used();
}

std::string PathIn(const std::string& folder, std::string_view name) {
  return ResolvePath(folder, std::string(name));
}

}  // namespace

int Run(const std::string& folder, std::ostream&, std::ostream& err) {
  HeaderFields fields;
  ReadPositions(PathIn(folder, kCornerFileName), &fields);
  const std::optional<std::string> no_profile =
      ApplyTypeFile(PathIn(folder, kTypeFileName), &fields);
  ApplyFixedFields(&fields);
  const std::bitset<256> letters_used =
      ExpandTemplateFile(PathIn(folder, kTemplateFileName),
                         PathIn(folder, kHeaderFileName), fields);
  const std::string unknown = UnknownPlaceholders(letters_used);
  if (!unknown.empty()) {
    PrintWarning(kProgramName,
                 PathIn(folder, kTemplateFileName) + ": unknown placeholders " +
                     unknown + " write nothing",
                 err);
  }
  // Without a profile the warning says what the header really lacks; a
  // template that uses none of the profile's fields lacks nothing.
  if (no_profile) {
    const std::string empty = ProfileFieldsWrittenEmpty(letters_used);
    if (!empty.empty())
      PrintWarning(kProgramName, *no_profile + "; " + empty, err);
  }
  return kExitOk;
}

}  // namespace chartkit::tplfill
