/*
 * Learns from GDAL's messages what became of the tile requests made on a thread. While a
 * TileRequestLog lives, it turns on the HTTP and WARP debug messages and receives them, with
 * GDAL's errors, through an error handler. Take passes each message to the parsers in turn and
 * stores the overview level, the failed tiles and the errors. Separate functions judge whether a
 * failure may pass by itself and put it into words.
 */
#include "sheetfetch/tile_requests.h"

#include <charconv>
#include <utility>

#include "common/number_text.h"
#include "cpl_conv.h"
#include "cpl_error.h"

namespace chartkit::sheetfetch {

namespace {

// The parsers match these texts to the letter; a message worded otherwise is passed over, not
// reported as an error.
constexpr std::string_view kRequest = "HTTP: Request [";
constexpr std::string_view kStatus = " : status = ";
constexpr std::string_view kType = ", type = ";
constexpr std::string_view kError = ", error = ";
constexpr std::string_view kUnreadable = "ReadBlockFromFile (";
constexpr std::string_view kUnreadableEnd = ") failed.";
constexpr std::string_view kOverviewChoice = "WARP: Selecting overview level ";
// The longest excerpt of a server's answer put into a message.
constexpr size_t kExcerptLength = 120;

// A null C string printed into a message shows as "(null)", which here means that there was no
// type or no error.
std::string_view NullIsEmpty(std::string_view text) {
  return text == "(null)" ? std::string_view() : text;
}

// TEXT without markup, each run of white space or unprintable bytes one
// space, cut to kExcerptLength bytes with "..." after.
std::string Excerpt(std::string_view text) {
  // For example "<b>Not</b> <i>found</i>" gives "Not found": a tag counts as white space, so words
  // on either side of it stay apart.
  std::string out;
  bool in_tag = false;
  bool space = false;
  for (char c : text) {
    if (c == '<') {
      in_tag = true;
      space = true;
      continue;
    }
    if (in_tag) {
      in_tag = c != '>';
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7f) {
      space = true;
      continue;
    }
    // The space is written when the next kept character comes, so none stands at the start or the
    // end.
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
    if (out.size() >= kExcerptLength) {
      out += "...";
      break;
    }
  }
  return out;
}

// Whether REQUEST gave a tile: answered 200 and transferred whole (curl
// names no error), or answered 204 or 404, which the WMS file (as
// ServiceDataset adjusts it) reads as an empty tile.
bool GaveTile(const TileFailure& request) {
  if (request.status == 200) return request.error.empty();
  return request.status == 204 || request.status == 404;
}

// A request's report, whatever its status.
std::optional<TileFailure> ParseRequest(std::string_view message) {
  // "HTTP: Request [3] URL : status = 403, type = text/html, error = (null)" gives the URL, 403,
  // "text/html" and an empty error.
  if (!message.starts_with(kRequest)) return std::nullopt;
  size_t close = message.find("] ", kRequest.size());
  size_t status_at = message.find(kStatus);
  // The status must start after the bracket's end, or the length of the URL below would wrap
  // around.
  if (close == std::string_view::npos || status_at == std::string_view::npos ||
      status_at < close + 2) {
    return std::nullopt;
  }
  TileFailure failure;
  failure.url = message.substr(close + 2, status_at - close - 2);
  std::string_view rest = message.substr(status_at + kStatus.size());
  auto parsed =
      std::from_chars(rest.data(), rest.data() + rest.size(), failure.status);
  if (parsed.ec != std::errc()) return std::nullopt;
  rest.remove_prefix(static_cast<size_t>(parsed.ptr - rest.data()));
  if (!rest.starts_with(kType)) return std::nullopt;
  rest.remove_prefix(kType.size());
  // All that follows the first error mark belongs to the error, commas included.
  size_t error_at = rest.find(kError);
  if (error_at == std::string_view::npos) return std::nullopt;
  failure.type = NullIsEmpty(rest.substr(0, error_at));
  failure.error = NullIsEmpty(rest.substr(error_at + kError.size()));
  return failure;
}

}  // namespace

// Gives nullopt both for a message that is no request report and for a request that gave its tile.
std::optional<TileFailure> ParseRequestMessage(std::string_view message) {
  std::optional<TileFailure> request = ParseRequest(message);
  if (request && GaveTile(*request)) return std::nullopt;
  return request;
}

std::optional<TileFailure> ParseUnreadableTile(std::string_view message) {
  size_t start = message.find(kUnreadable);
  if (start == std::string_view::npos) return std::nullopt;
  start += kUnreadable.size();
  size_t end = message.find(kUnreadableEnd, start);
  if (end == std::string_view::npos) return std::nullopt;
  TileFailure failure;
  failure.url = message.substr(start, end - start);
  // The message names just the URL. Status 200 with an empty error stands for a tile that arrived
  // but could not be read, as TileFailureText words it.
  failure.status = 200;
  return failure;
}

// A server's 429 or 5xx counts as transient whatever the error text says; a timeout counts as
// lasting with any other status.
bool IsTransient(const TileFailure& failure) {
  if (failure.status == 429 ||
      (failure.status >= 500 && failure.status < 600)) {
    return true;
  }
  bool timeout = failure.error.find("timed out") != std::string::npos;
  // A tile whose transfer broke off: curl's error says how, "transfer
  // closed with 5684 bytes remaining to read" for one.
  if (failure.status == 200) return !failure.error.empty() && !timeout;
  // What remains is an answer such as 403, which is lasting, or status 0, where no HTTP answer
  // came and curl's wording decides: "Connection reset by peer" is transient, "Could not resolve
  // host" is not.
  if (failure.status != 0 || timeout) return false;
  for (std::string_view sign :
       {"reset", "Empty reply", "Recv failure", "Send failure", "closed"}) {
    if (failure.error.find(sign) != std::string::npos) return true;
  }
  return false;
}

// Text after the number is ignored: "WARP: Selecting overview level 2 for X" gives 2. A negative
// level gives nullopt.
std::optional<int> ParseOverviewChoice(std::string_view message) {
  if (!message.starts_with(kOverviewChoice)) return std::nullopt;
  message.remove_prefix(kOverviewChoice.size());
  int level = 0;
  auto [end, error] =
      std::from_chars(message.data(), message.data() + message.size(), level);
  if (error != std::errc() || end == message.data() || level < 0) {
    return std::nullopt;
  }
  return level;
}

// Status 0 gives the error text alone, and 403 with no error ends at "HTTP status 403". Server
// text goes through Excerpt, so markup and line breaks stay out of the message.
std::string TileFailureText(const TileFailure& failure) {
  std::string text = "tile " + failure.url + ": ";
  if (failure.status == 0) return text + Excerpt(failure.error);
  text += "HTTP status " + IntegerText(failure.status);
  if (failure.status == 200) {
    text += failure.type.empty() ? "" : " (" + Excerpt(failure.type) + ")";
    return text + ": " +
           (failure.error.empty() ? "not an image GDAL reads"
                                  : Excerpt(failure.error));
  }
  std::string excerpt = Excerpt(failure.error);
  return excerpt.empty() ? text : text + ": " + excerpt;
}

ThreadConfigOption::ThreadConfigOption(const char* key, const char* value)
    : key_(key) {
  // Read before the set below replaces it. Null means that this thread had no value of its own.
  const char* before = CPLGetThreadLocalConfigOption(key, nullptr);
  if (before != nullptr) before_ = before;
  CPLSetThreadLocalConfigOption(key, value);
}

// Setting null removes the thread's value, so an option that was unset before is unset again, and
// a global value shows through.
ThreadConfigOption::~ThreadConfigOption() {
  CPLSetThreadLocalConfigOption(key_.c_str(),
                                before_ ? before_->c_str() : nullptr);
}

// The handler gets this object's address, so the log must stay where it is until its destructor
// runs. Messages are not passed on to the handler that was there before.
TileRequestLog::TileRequestLog() : debug_("CPL_DEBUG", "HTTP,WARP") {
  CPLPushErrorHandlerEx(
      [](CPLErr level, CPLErrorNum number, const char* message) {
        Handle(level, number, message);
      },
      this);
}

// Pops the calling thread's newest handler, so logs must end on the thread that made them, in
// reverse order.
TileRequestLog::~TileRequestLog() { CPLPopErrorHandler(); }

void TileRequestLog::Handle(int level, int number, const char* message) {
  auto* log = static_cast<TileRequestLog*>(CPLGetErrorHandlerUserData());
  if (log != nullptr && message != nullptr) log->Take(level, number, message);
}

void TileRequestLog::Take(int level, int number, std::string_view message) {
  if (level >= CE_Failure) {
    // These messages are taken as a look for a tile that is not on disk yet, and stay out of the
    // errors. The message still goes through the parsers below.
    bool cache_miss = message == "GDALWMS: Unable to open downloaded block." ||
                      (number == CPLE_OpenFailed &&
                       message.ends_with(": No such file or directory"));
    if (!cache_miss) errors_.emplace_back(message);
  }
  if (std::optional<int> overview = ParseOverviewChoice(message)) {
    overview_level_ = *overview;
  } else if (std::optional<TileFailure> request = ParseRequest(message)) {
    // Kept by URL, the latest answer replacing an earlier one, for a later message that the tile
    // is unreadable. The copy must come before the move below.
    if (request->status == 200) answered_[request->url] = *request;
    if (!GaveTile(*request)) failures_.push_back(std::move(*request));
  } else if (std::optional<TileFailure> tile = ParseUnreadableTile(message)) {
    auto answer = answered_.find(tile->url);
    if (answer != answered_.end()) {
      // What came of a transfer broken off is no image GDAL reads; the
      // broken transfer, a failure already, is the one that tells why.
      if (!answer->second.error.empty()) return;
      // Lets the text say what came instead of an image, for example "HTTP status 200 (text/html):
      // not an image GDAL reads". Without a recorded answer the failure is kept with no type.
      tile->type = answer->second.type;
    }
    failures_.push_back(std::move(*tile));
  }
}

}  // namespace chartkit::sheetfetch
