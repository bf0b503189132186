// GDAL's own command-line options, as the programs that read rasters take
// them: "--config KEY VALUE" sets a GDAL configuration option and
// "--debug" turns on GDAL's debug messages (CPL_DEBUG=ON), printed on
// standard error.
#ifndef CHARTKIT_COMMON_GDAL_OPTIONS_H_
#define CHARTKIT_COMMON_GDAL_OPTIONS_H_

#include "common/command_line.h"

namespace chartkit {

// Sets each --config of LINE (kGdalConfigOption) as a GDAL configuration
// option, and CPL_DEBUG=ON for --debug (kGdalDebugOption).  Call it before
// the GdalSession is made, so that the settings it reads (GDAL_CACHEMAX,
// GDAL_NUM_THREADS, the drivers to skip) and every dataset opened see
// them.  Not thread-safe: call it from main() before any thread starts.
void ApplyGdalOptions(const CommandLine& line);

// With --debug, makes GDAL's debug messages print on standard error as
// "CATEGORY: MESSAGE" lines while its errors stay quiet (they are reported
// by whoever failed).  Call it after the GdalSession is made, which keeps
// every message quiet; the session's end undoes it.
void ShowGdalDebugMessages(const CommandLine& line);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_GDAL_OPTIONS_H_
