// The tile requests of a read from a tile service, as GDAL's HTTP code
// reports them, so that a failure names the tile's URL, its HTTP status
// and a short excerpt of what the server sent, and so that a transient
// failure (a 5xx or 429 status, a connection reset, a transfer broken
// off) can be retried.
// GDAL 3.6's WMS reader neither retries (it ignores GDAL_HTTP_MAX_RETRY)
// nor names the URL of a tile that failed to download.
#ifndef CHARTKIT_SHEETFETCH_TILE_REQUESTS_H_
#define CHARTKIT_SHEETFETCH_TILE_REQUESTS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chartkit::sheetfetch {

// One tile request that did not give a tile.
struct TileFailure {
  std::string url;
  int status = 0;     // the HTTP status; 0 when there was no answer
  std::string type;   // the content type the server named, or ""
  std::string error;  // the body of an error answer, or the connection's
                      // failure (with status 200: the transfer's); "" for
                      // a tile that is no image GDAL reads
  bool operator==(const TileFailure&) const = default;
};

// The failure that one of GDAL's "HTTP" debug messages reports, "Request
// [3] URL : status = 503, type = text/html, error = BODY"; nullopt for
// any other message, and for a request answered 200 (a tile) without an
// error, 204 or 404 (an empty tile).  A request answered 200 with an
// error ("transfer closed with 5684 bytes remaining to read") is a
// failure: what came is part of a tile.
std::optional<TileFailure> ParseRequestMessage(std::string_view message);

// The tile named by GDAL's "ReadBlockFromFile (URL) failed." error: a tile
// that came with status 200 but is no image GDAL reads (an HTML page, a
// PNG cut short).
std::optional<TileFailure> ParseUnreadableTile(std::string_view message);

// The overview level that GDAL's warper reports it reads, "WARP: Selecting
// overview level 3 for NAME"; nullopt for any other message.
std::optional<int> ParseOverviewChoice(std::string_view message);

// Whether another try may succeed: HTTP 429 or 5xx, a connection reset
// or closed before the answer, or a transfer of a tile (status 200)
// broken off.  A timeout is not retried, before the answer or during
// the transfer, so a server that never answers or stalls fails within
// one timeout.
bool IsTransient(const TileFailure& failure);

// "tile URL: HTTP status 503: EXCERPT", "tile URL: Connection reset by
// peer", "tile URL: HTTP status 200 (text/html): not an image GDAL
// reads", "tile URL: HTTP status 200 (image/jpeg): transfer closed with
// 5684 bytes remaining to read".  The excerpt is the body without
// markup, its white space collapsed, cut to a short printable line.
std::string TileFailureText(const TileFailure& failure);

// Sets one of GDAL's configuration options for the calling thread alone
// while it lives, then restores the thread's own setting (or none).
// Not thread-safe: made and destroyed on one thread.
class ThreadConfigOption {
 public:
  ThreadConfigOption(const char* key, const char* value);
  ThreadConfigOption(const ThreadConfigOption&) = delete;
  ThreadConfigOption& operator=(const ThreadConfigOption&) = delete;
  ~ThreadConfigOption();

 private:
  std::string key_;
  std::optional<std::string> before_;  // this thread's setting; nullopt: none
};

// Records the failed tile requests of GDAL reads on the calling thread
// while it lives, and the overview level a warp read: it turns on GDAL's
// "HTTP" and "WARP" debug messages for this thread alone and takes them (and
// GDAL's errors, which stay GDAL's last error as before) through an error
// handler of its own.  Not thread-safe: made, used and destroyed on one thread.
class TileRequestLog {
 public:
  TileRequestLog();
  TileRequestLog(const TileRequestLog&) = delete;
  TileRequestLog& operator=(const TileRequestLog&) = delete;
  ~TileRequestLog();

  // The failures since the log was made or last cleared, in order.
  const std::vector<TileFailure>& failures() const { return failures_; }
  // GDAL's error messages since then, but for the failed reads of tiles
  // from GDAL's disk cache that GDAL 3.6's WMS reader reports for empty
  // tiles it never cached (and then reads as empty all the same).
  const std::vector<std::string>& errors() const { return errors_; }
  // The overview level the last warp since then read; -1 for the full
  // resolution (the warper names no level then).
  int overview_level() const { return overview_level_; }
  void Clear() {
    failures_.clear();
    answered_.clear();
    errors_.clear();
    overview_level_ = -1;
  }

 private:
  static void Handle(int level, int number, const char* message);
  void Take(int level, int number, std::string_view message);

  std::vector<TileFailure> failures_;
  std::vector<std::string> errors_;
  // The requests answered 200, by URL: the type, and the error of a
  // transfer broken off (then already a failure).
  std::map<std::string, TileFailure> answered_;
  int overview_level_ = -1;
  ThreadConfigOption debug_;  // GDAL's "HTTP" and "WARP" debug messages
};

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_TILE_REQUESTS_H_
