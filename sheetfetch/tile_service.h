// A tile service read through a GDAL WMS XML file, as sheetfetch opens
// it: whatever the file says, an empty tile (HTTP 204 or 404, a
// transparent PNG) reads as no data, never as black; a server that does
// not answer fails within a timeout that suits tiles; and --force fetches
// the tiles again instead of reading them from GDAL's disk cache.  The
// file is read and the adjusted XML opened in its place; the user's file
// is never changed.
#ifndef CHARTKIT_SHEETFETCH_TILE_SERVICE_H_
#define CHARTKIT_SHEETFETCH_TILE_SERVICE_H_

#include <ctime>
#include <optional>
#include <string>

namespace chartkit::sheetfetch {

// Seconds a tile request may take when neither the file (<Timeout>) nor
// GDAL's GDAL_HTTP_TIMEOUT says otherwise: GDAL's own default of 300 s
// would hold a sheet for minutes on a server that never answers.
inline constexpr int kTileTimeoutSeconds = 30;

struct TileServiceSettings {
  // For a file without <Timeout>: GDAL_HTTP_TIMEOUT when set, else
  // kTileTimeoutSeconds (see TileTimeoutSeconds).
  int timeout_seconds = kTileTimeoutSeconds;
  // With --force, the time the run began: tiles cached before it are
  // fetched again (and the cache refreshed); 0 reads the cache as usual.
  std::time_t refetch_since = 0;
};

// GDAL_HTTP_TIMEOUT when it is set to a whole number of seconds above 0,
// otherwise kTileTimeoutSeconds.
int TileTimeoutSeconds();

// XML, the text of a GDAL WMS file, adjusted: BandsCount 3 (or none)
// becomes 4 and 1 becomes 2, so that every tile has an alpha band and an
// empty or transparent tile reads as no data; 204 and 404 join
// <ZeroBlockHttpCodes>; <Timeout> is set when absent; with
// SETTINGS.refetch_since, the <Cache> holds tiles from before it expired
// (at NOW) and is not cleaned meanwhile.  Nullopt when XML is no GDAL WMS
// file.
std::optional<std::string> AdjustServiceXml(const std::string& xml,
                                            const TileServiceSettings& settings,
                                            std::time_t now);

// What to open for the source NAME (as ResolveSource gives it): for a
// GDAL WMS XML file or inline XML, the adjusted XML text; NAME itself
// otherwise.
std::string ServiceDataset(const std::string& name,
                           const TileServiceSettings& settings);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_TILE_SERVICE_H_
