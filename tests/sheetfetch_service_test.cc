// A tile service's WMS file as sheetfetch opens it, and the tile requests'
// failures as GDAL reports them: parsed, judged transient or not, and
// told with the tile's URL.
#include <cstdlib>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gtest/gtest.h"
#include "sheetfetch/tile_requests.h"
#include "sheetfetch/tile_service.h"
#include "sheetfetch/warp.h"
#include "tests/test_support.h"

namespace chartkit::sheetfetch {
namespace {

// Written without a timeout, empty-tile codes or an expiry, so whatever the adjusted text holds of
// these was put in by AdjustServiceXml. It has three bands and no alpha, and its ${z}, ${x} and
// ${y} must come through the adjustment unchanged.
constexpr char kReadmeXml[] =
    "<GDAL_WMS>\n"
    "  <Service name=\"TMS\">\n"
    "    <ServerUrl>https://tiles.example.org/${z}/${x}/${y}.png</ServerUrl>\n"
    "  </Service>\n"
    "  <DataWindow><TileLevel>17</TileLevel></DataWindow>\n"
    "  <BandsCount>3</BandsCount>\n"
    "  <Cache/>\n"
    "</GDAL_WMS>\n";

// Turns a refusal (no text) into "(none)", so that a test can compare and print either outcome as
// a string. NOW counts only beside a refetch_since, so a test of expiry has to pass both.
std::string Adjusted(const std::string& xml, TileServiceSettings settings = {},
                     std::time_t now = 0) {
  std::optional<std::string> text = AdjustServiceXml(xml, settings, now);
  return text ? *text : "(none)";
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SheetfetchService, WmsFileAdjusted) {
  std::string readme = Adjusted(kReadmeXml);
  // One alpha band is added to the colour bands: 3 becomes 4 here, and 1 becomes 2 below.
  EXPECT_TRUE(Holds(readme, "<BandsCount>4</BandsCount>")) << readme;
  EXPECT_TRUE(Holds(readme, "<ZeroBlockHttpCodes>204,404</ZeroBlockHttpCodes>"))
      << readme;
  EXPECT_TRUE(Holds(readme, "<Timeout>30</Timeout>")) << readme;
  EXPECT_TRUE(Holds(readme, "${z}/${x}/${y}.png")) << readme;
  // Without refetch_since no expiry is written, so cached tiles stay usable.
  EXPECT_FALSE(Holds(readme, "Expires")) << readme;

  // What the file says is kept where it is safe: its own timeout, its own
  // codes (204 and 404 joined to them), an alpha band already there.
  std::string own = Adjusted(
      "<?xml version=\"1.0\"?><GDAL_WMS><BandsCount>1</BandsCount>"
      "<ZeroBlockHttpCodes>403, 204</ZeroBlockHttpCodes>"
      "<Timeout>5</Timeout></GDAL_WMS>");
  EXPECT_TRUE(Holds(own, "<BandsCount>2</BandsCount>")) << own;
  // The list is written anew: "403, 204" loses its space, 204 is not repeated, and 404 goes at the
  // end.
  EXPECT_TRUE(
      Holds(own, "<ZeroBlockHttpCodes>403,204,404</ZeroBlockHttpCodes>"))
      << own;
  EXPECT_TRUE(Holds(own, "<Timeout>5</Timeout>")) << own;
  std::string four = Adjusted("<GDAL_WMS><BandsCount>4</BandsCount></GDAL_WMS>",
                              {.timeout_seconds = 7});
  EXPECT_TRUE(Holds(four, "<BandsCount>4</BandsCount>")) << four;
  // The settings' timeout fills in only where the file has none: 7 here, while the file above kept
  // its own 5 against the default of 30.
  EXPECT_TRUE(Holds(four, "<Timeout>7</Timeout>")) << four;

  // --force: tiles cached before the run are expired, the cleaner off.
  std::string forced = Adjusted(kReadmeXml, {.refetch_since = 1000}, 1010);
  // The limit is the seconds since refetch_since plus one: 1010 - 1000 + 1 = 11. A tile cached in
  // second 1000 itself is 10 s old by then and still under the limit, so what the run has fetched
  // is not fetched again.
  EXPECT_TRUE(Holds(forced, "<Expires>11</Expires>")) << forced;
  EXPECT_TRUE(Holds(forced, "<CleanTimeout>0</CleanTimeout>")) << forced;

  // Text that is empty, has another root element, breaks off within its first tag or is no XML
  // gives no result instead of a half-adjusted text.
  for (const char* other : {"", "<VRTDataset/>", "<GDAL_WMS", "not xml"}) {
    EXPECT_EQ(Adjusted(other), "(none)") << other;
  }
}

TEST(SheetfetchService, DatasetToOpen) {
  test::TempFolder folder;
  test::WriteFile(folder / "tiles.xml", kReadmeXml);
  test::WriteFile(folder / "mosaic.vrt", "<VRTDataset/>\n");
  // A path to a WMS file gives the adjusted XML itself, not the path; inline XML is adjusted in
  // the same way.
  EXPECT_TRUE(Holds(ServiceDataset(folder / "tiles.xml", {}),
                    "<BandsCount>4</BandsCount>"));
  EXPECT_TRUE(
      Holds(ServiceDataset(kReadmeXml, {}), "<BandsCount>4</BandsCount>"));
  // Names that are no WMS XML come back unchanged, so opening them is left to GDAL. A missing file
  // is among them: it raises no error at this step.
  for (std::string name : {folder / "mosaic.vrt", folder / "missing.xml",
                           std::string("WMS:http://x/?a=b")}) {
    EXPECT_EQ(ServiceDataset(name, {}), name);
  }
}

TEST(SheetfetchService, TimeoutFromGdalSetting) {
  // Only a positive whole number replaces the default. Zero, a word and an empty value count as no
  // setting.
  const std::pair<const char*, int> cases[] = {{nullptr, kTileTimeoutSeconds},
                                               {"5", 5},
                                               {"0", kTileTimeoutSeconds},
                                               {"x", kTileTimeoutSeconds},
                                               {"", kTileTimeoutSeconds}};
  for (const auto& [setting, seconds] : cases) {
    // Unset and empty are separate cases, and setenv cannot take a null value.
    if (setting == nullptr) {
      unsetenv("GDAL_HTTP_TIMEOUT");
    } else {
      setenv("GDAL_HTTP_TIMEOUT", setting, 1);
    }
    EXPECT_EQ(TileTimeoutSeconds(), seconds) << (setting ? setting : "unset");
  }
  // The environment belongs to the whole process, so the last case's value would otherwise reach
  // the tests that run later.
  unsetenv("GDAL_HTTP_TIMEOUT");
}

TEST(SheetfetchTileRequests, FailuresParsedAndTold) {
  std::optional<TileFailure> busy = ParseRequestMessage(
      "HTTP: Request [3] http://127.0.0.1:8/17/1/2.png : status = 503, type = "
      "text/html, error = <html><body><h1>Service down</h1>\n<p>try "
      "later</p></body></html>");
  // An assertion that ends the test, since the lines below dereference the result.
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->url, "http://127.0.0.1:8/17/1/2.png");
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->type, "text/html");
  EXPECT_TRUE(IsTransient(*busy));
  // The server's page is reduced to its words: tags go, and the line break between the heading and
  // the paragraph becomes one space.
  EXPECT_EQ(TileFailureText(*busy),
            "tile http://127.0.0.1:8/17/1/2.png: HTTP status 503: Service "
            "down try later");

  // Status 0 means that no HTTP answer came, so the text gives the transfer's error alone. An
  // error of "(null)" adds nothing after the status, and the content type is told only with status
  // 200, where the status by itself would look like success. A reset connection, 429 and a broken
  // transfer are worth another try; timeouts, 403 and 410 are not.
  const struct {
    const char* message;
    bool transient;
    const char* text;
  } cases[] = {
      {"HTTP: Request [0] http://h/a : status = 0, type = (null), error = "
       "Recv failure: Connection reset by peer",
       true, "tile http://h/a: Recv failure: Connection reset by peer"},
      {"HTTP: Request [0] http://h/a : status = 0, type = (null), error = "
       "Operation timed out after 2002 milliseconds with 0 bytes received",
       false,
       "tile http://h/a: Operation timed out after 2002 milliseconds with 0 "
       "bytes received"},
      {"HTTP: Request [1] http://h/b : status = 429, type = (null), error = "
       "(null)",
       true, "tile http://h/b: HTTP status 429"},
      {"HTTP: Request [1] http://h/b : status = 410, type = text/plain, "
       "error = Gone",
       false, "tile http://h/b: HTTP status 410: Gone"},
      {"HTTP: Request [1] http://h/b : status = 403, type = text/plain, "
       "error = Forbidden",
       false, "tile http://h/b: HTTP status 403: Forbidden"},
      // A tile's transfer broken off: part of a tile came.
      {"HTTP: Request [2] http://h/c.jpg : status = 200, type = image/jpeg, "
       "error = transfer closed with 5684 bytes remaining to read",
       true,
       "tile http://h/c.jpg: HTTP status 200 (image/jpeg): transfer closed "
       "with 5684 bytes remaining to read"},
      // A server that stalls within the transfer fails in one timeout.
      {"HTTP: Request [2] http://h/c.jpg : status = 200, type = image/jpeg, "
       "error = Operation timed out after 2001 milliseconds with 3000 out of "
       "9000 bytes received",
       false,
       "tile http://h/c.jpg: HTTP status 200 (image/jpeg): Operation timed "
       "out after 2001 milliseconds with 3000 out of 9000 bytes received"},
  };
  for (const auto& c : cases) {
    std::optional<TileFailure> failure = ParseRequestMessage(c.message);
    ASSERT_TRUE(failure) << c.message;
    EXPECT_EQ(IsTransient(*failure), c.transient) << c.message;
    EXPECT_EQ(TileFailureText(*failure), c.text);
  }
  // A long page is cut short.
  TileFailure page{"http://h/c", 500, "", std::string(1000, 'x')};
  // Of the 1000 characters, the text after the prefix keeps 123, any mark of the cut included.
  EXPECT_EQ(TileFailureText(page).size(),
            std::string("tile http://h/c: HTTP status 500: ").size() + 123);

  // Messages that tell of no failure: a 200 without an error, the notice that a request starts,
  // and a message on something else. 204 and 404 belong here because the adjusted service file
  // lists them as codes for an empty block.
  for (const char* none :
       {"HTTP: Request [0] http://h/a : status = 200, type = image/png, "
        "error = (null)",
        "HTTP: Request [0] http://h/a : status = 204, type = (null), error = "
        "(null)",
        "HTTP: Request [0] http://h/a : status = 404, type = text/html, "
        "error = <html>no such tile</html>",
        "HTTP: Requesting [1/4] http://h/a", "GDAL: GDALOpen(x) succeeds"}) {
    EXPECT_EQ(ParseRequestMessage(none), std::nullopt) << none;
  }
  std::optional<TileFailure> unreadable = ParseUnreadableTile(
      "GDALWMS: ReadBlockFromFile (http://h/17/1/2.png) failed.");
  ASSERT_TRUE(unreadable);
  // The reader's message names only the URL, so the type has to be set from elsewhere; here by
  // hand, in TileRequestLog from the request's own message.
  unreadable->type = "text/html";
  EXPECT_FALSE(IsTransient(*unreadable));
  EXPECT_EQ(TileFailureText(*unreadable),
            "tile http://h/17/1/2.png: HTTP status 200 (text/html): not an "
            "image GDAL reads");
  // The wait grows with the number of the try, in line with doubling: 500, 1000, 2000.
  EXPECT_EQ(TileRetryDelay(1).count(), 500);
  EXPECT_EQ(TileRetryDelay(3).count(), 2000);
}

// GDAL's messages on one tile read as the WMS reader sends them: a tile
// whose transfer broke off is one transient failure, although what came
// of it is no image either; a whole answer that is no image is a failure
// for good, with its type.
TEST(SheetfetchTileRequests, LogTellsBrokenTransferFromUnreadableTile) {
  const struct {
    const char* error;  // of the request answered 200
    bool transient;
    const char* text;
  } cases[] = {
      {"transfer closed with 5684 bytes remaining to read", true,
       "tile http://h/1/2/3.jpg: HTTP status 200 (image/jpeg): transfer "
       "closed with 5684 bytes remaining to read"},
      {"(null)", false,
       "tile http://h/1/2/3.jpg: HTTP status 200 (image/jpeg): not an image "
       "GDAL reads"},
  };
  for (const auto& c : cases) {
    // Made before the messages are sent, so that it receives them, and anew for each case, so that
    // the counts below start from zero.
    TileRequestLog log;
    // CPLDebug puts the category and a colon before the text, which gives the "HTTP: Request [0]
    // ..." form that ParseRequestMessage reads.
    CPLDebug("HTTP",
             "Request [0] http://h/1/2/3.jpg : status = 200, type = "
             "image/jpeg, error = %s",
             c.error);
    CPLError(CE_Failure, CPLE_AppDefined,
             "libjpeg: Premature end of JPEG file");
    // Names the same URL as the request above. After a broken transfer it must not count as a
    // second failure; after a whole answer it is the only sign of one, and the type image/jpeg has
    // to be remembered from the request.
    CPLError(CE_Failure, CPLE_AppDefined,
             "GDALWMS: ReadBlockFromFile (http://h/1/2/3.jpg) failed.");
    ASSERT_EQ(log.failures().size(), 1u) << c.error;
    EXPECT_EQ(IsTransient(log.failures()[0]), c.transient) << c.error;
    EXPECT_EQ(TileFailureText(log.failures()[0]), c.text);
    // Both CPLError messages are kept as errors, the libjpeg one too, although it names no tile
    // and makes no failure. The debug message is not counted.
    EXPECT_EQ(log.errors().size(), 2u) << c.error;
  }
}

// A setting for this thread alone, and the thread's setting before (none,
// or a value) given back.
TEST(SheetfetchTileRequests, ThreadConfigOptionGivenBack) {
  const char kKey[] = "CHARTKIT_TEST_THREAD_OPTION";
  // The cast gives both elements one type, without which the list's type could not be deduced.
  for (const char* before : {static_cast<const char*>(nullptr), "NO"}) {
    CPLSetThreadLocalConfigOption(kKey, before);
    {
      ThreadConfigOption option(kKey, "TRUE");
      EXPECT_STREQ(CPLGetConfigOption(kKey, nullptr), "TRUE");
    }
    // Read from the thread's own settings, so a value set globally or in the environment cannot
    // pass for the one given back. EXPECT_STREQ takes two null pointers as equal and null as
    // different from "", which covers the round with no setting before.
    EXPECT_STREQ(CPLGetThreadLocalConfigOption(kKey, nullptr), before);
  }
  // The last round leaves "NO" set on this thread.
  CPLSetThreadLocalConfigOption(kKey, nullptr);
}

}  // namespace
}  // namespace chartkit::sheetfetch
