#include "gridplan/outputs.h"

#include <string>
#include <string_view>

#include "common/number_text.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/temporary_name.h"
#include "common/tile_list.h"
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

// One line per sheet to each file.  The name's column part is set once
// per column; per sheet the numbers are formatted into stack buffers and
// the tile-list line into one reused string, so the loop neither
// allocates once warm nor touches a stream.
int64_t WriteSheets(const Plan& plan, OutputFile* batch, OutputFile* tiles) {
  const Grid& grid = plan.grid;
  SheetNamer namer(plan.chart_type, plan.zone_letter);
  std::string tile_line;
  char xs_buffer[kIntegerTextCapacity];
  char xe_buffer[kIntegerTextCapacity];
  char ys_buffer[kIntegerTextCapacity];
  char ye_buffer[kIntegerTextCapacity];
  std::string_view xs;
  std::string_view xe;

  int64_t count = 0;
  ForEachSheet(
      grid,
      [&](int64_t x) {
        xs = IntegerTextInto(x, xs_buffer);
        xe = IntegerTextInto(TileListHighBound(x + grid.w), xe_buffer);
        namer.SetColumn(x);
      },
      [&](const SheetPlace& sheet) {
        std::string_view name = namer.Name(sheet.y);
        std::string_view ys = IntegerTextInto(sheet.y, ys_buffer);
        std::string_view ye =
            IntegerTextInto(TileListHighBound(sheet.y + grid.h), ye_buffer);

        batch->Write(kCallHead);
        batch->Write(name);
        batch->Write(kCallArguments);

        tile_line.clear();
        AppendTileListLine(&tile_line, name, plan.region.number, xs, ye, xe,
                           ys);
        tiles->Write(tile_line);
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
  // What a run killed with SIGKILL left beside them.
  RemoveStrayTemporariesOf(tiles.path());
  RemoveStrayTemporariesOf(batch.path());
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
