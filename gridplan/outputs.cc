#include "gridplan/outputs.h"

#include <initializer_list>

#include "common/number_text.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "gridplan/plan.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

constexpr std::string_view kBatchHead =
    "# CPATH - Working directory where jpgs and inf files are\n"
    "# KPATH - Directory for final BSB (KAP) files\n"
    "# CLEAN - Clean up files after we're done with them?\n"
    "# DEBUG - Show verbose messages\n"
    "\n";
// The calls pass the settings through unquoted variables, so that an empty
// setting is no argument; without this line the shell would also expand
// '*', '?' and '[' in them against the file names of its folder.
constexpr std::string_view kNoFileNameExpansion = "set -f\n";
constexpr std::string_view kBatchTail = "\nexit\n";
constexpr std::string_view kCallHead = "./bin/mkchart.sh ";
// Unquoted, so that the shell passes an empty setting as no argument.
constexpr std::string_view kCallArguments =
    " $CPATH $KPATH $CLEAN $DEBUG $IPATH\n";

// TEXT becomes the concatenation of PARTS, reusing its storage.
void Assemble(std::string* text,
              std::initializer_list<std::string_view> parts) {
  text->clear();
  for (std::string_view part : parts) text->append(part);
}

void WriteBatchHead(const Settings& settings, OutputFile* batch) {
  const struct {
    std::string_view variable;
    const std::string& value;
  } lines[] = {
      {"CPATH=", settings.WorkPath},
      {"KPATH=", settings.ChartPath},
      {"CLEAN=", settings.CLEAN},
      {"DEBUG=", settings.DEBUG},
      {"IPATH=", settings.TerraFetcherPath},
  };
  batch->Write(kBatchHead);
  for (const auto& line : lines) {
    batch->Write(line.variable);
    batch->Write(ShellDoubleQuoted(line.value));
    batch->Write("\n");
  }
  batch->Write("\n");
  batch->Write(kNoFileNameExpansion);
}

// One line per sheet to each file.  Everything that depends only on the
// column is assembled once per column into reused strings; per sheet only
// the y texts are formatted, into stack buffers, so the loop neither
// allocates nor touches a stream.
int64_t WriteSheets(const Plan& plan, OutputFile* batch, OutputFile* tiles) {
  const Grid& grid = plan.grid;
  SheetNamer namer(plan.chart_type, plan.zone_letter);
  std::string tile_middle;  // ".jpg = REGION XS "
  std::string tile_x_end;   // " XE "
  char xs_buffer[kIntegerTextCapacity];
  char xe_buffer[kIntegerTextCapacity];
  char ys_buffer[kIntegerTextCapacity];
  char ye_buffer[kIntegerTextCapacity];

  int64_t count = 0;
  ForEachSheet(
      grid,
      [&](int64_t x) {
        std::string_view xs = IntegerTextInto(x, xs_buffer);
        std::string_view xe = IntegerTextInto(x + grid.w - 1, xe_buffer);
        namer.SetColumn(x);
        Assemble(&tile_middle, {".jpg = ", plan.region.number, " ", xs, " "});
        Assemble(&tile_x_end, {" ", xe, " "});
      },
      [&](const SheetPlace& sheet) {
        std::string_view name = namer.Name(sheet.y);
        std::string_view ys = IntegerTextInto(sheet.y, ys_buffer);
        std::string_view ye = IntegerTextInto(sheet.y + grid.h - 1, ye_buffer);

        batch->Write(kCallHead);
        batch->Write(name);
        batch->Write(kCallArguments);

        tiles->Write(name);
        tiles->Write(tile_middle);
        tiles->Write(ye);
        tiles->Write(tile_x_end);
        tiles->Write(ys);
        tiles->Write("\n");
        ++count;
      });
  return count;
}

}  // namespace

std::string ShellDoubleQuoted(std::string_view value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '$' || c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

int64_t WriteOutputs(const Plan& plan, const std::string& folder) {
  OutputFile tiles(ResolvePath(folder, plan.tile_list_path));
  OutputFile batch(ResolvePath(folder, plan.batch_script_path));
  tiles.Open();
  batch.Open();
  WriteBatchHead(plan.settings, &batch);
  int64_t count = WriteSheets(plan, &batch, &tiles);
  batch.Write(kBatchTail);
  batch.Finish();
  tiles.Finish();
  // Neither target is replaced until both files are complete on disk, and
  // then both are or neither is.
  CommitBoth(&batch, &tiles);
  return count;
}

}  // namespace chartkit::gridplan
