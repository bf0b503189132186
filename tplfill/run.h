// One run of the header filler: positions, chart type, template, header.
#ifndef CHARTKIT_TPLFILL_RUN_H_
#define CHARTKIT_TPLFILL_RUN_H_

#include <iosfwd>
#include <string>

#include "common/program.h"

namespace chartkit::tplfill {

inline constexpr std::string_view kUsage =
    "usage: tplfill [--help | --version]\n"
    "\n"
    "Fills one chart header in the current folder.  Reads:\n"
    "  tplfill.inf   two positions in degrees and decimal minutes with a\n"
    "                capital hemisphere letter, latitude (N or S) before\n"
    "                longitude (E or W), at most 90 and 180 degrees,\n"
    "                e.g. 41.30.25N 071.15.5W 41.20N 071.0W\n"
    "  gridplan.ini  the chart type code as its first token:\n"
    "                us, ub, ps, pb, ts or tb\n"
    "  tplfill.hdr   the header template\n"
    "and writes new.hdr: the template with every space, tab and line break\n"
    "dropped and each placeholder, '%' and the next letter, replaced:\n"
    "  %z  a line end              %4  four spaces\n"
    "  %a  a space, then the title %b  the title\n"
    "  %c  3000    %d  2000        %e  the scale, 15000 or 30000\n"
    "  %f  2009    %g  12          %h  10/10/2009\n"
    "  %i  %j  latitude and longitude of the first position\n"
    "  %l  %k  latitude and longitude of the second position\n"
    "in decimal degrees, negative south and west.  Any other letter writes\n"
    "nothing.  new.hdr is replaced only once it is complete; after an error\n"
    "it stays as it was.\n"
    "\n"
    "Options:\n"
    "  -h, --help  print this text\n"
    "  --version   print the version\n"
    "\n"
    "Exit status: 0 when new.hdr was written (a missing or unknown chart\n"
    "type only gives a warning naming the placeholders %a to %e written\n"
    "empty), 1 on an error, reported on standard error, 2 for a bad\n"
    "command line.\n";

inline constexpr ProgramInfo kProgramInfo = {"tplfill", kUsage};

// The names of the files a run reads and writes, relative to its folder.
inline constexpr std::string_view kPositionFileName = "tplfill.inf";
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
