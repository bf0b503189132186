// Which image sources the chart maker reads straight from (WhyNotLocalSource)
// when the source is a VRT: GDAL's list of a VRT's files leaves out each
// member that is no file on disk, so each member named in the VRT's XML is
// checked, in nested VRTs too; a tile service wrapped in a VRT must send
// the chart to the image.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "gdal.h"
#include "gtest/gtest.h"
#include "kapmake/image_source.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

// A member of a VRT: the element that holds it, its name, and whether it
// is marked relative to the VRT's folder.
struct Member {
  std::string source;  // SimpleSource, ComplexSource, ...
  std::string name;    // XML-escaped, as a VRT writer escapes inline XML
  bool relative;
};

// A 4 x 4 VRT of one band per member.
std::string VrtText(const std::vector<Member>& members) {
  std::string text = "<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\">\n";
  int band = 0;
  for (const Member& m : members) {
    text += "  <VRTRasterBand dataType=\"Byte\" band=\"" +
            std::to_string(++band) + "\">\n    <" + m.source +
            ">\n      <SourceFilename relativeToVRT=\"" +
            (m.relative ? "1" : "0") + "\">" + m.name +
            "</SourceFilename>\n      <SourceBand>1</SourceBand>\n" +
            "      <SourceProperties RasterXSize=\"4\" RasterYSize=\"4\" "
            "DataType=\"Byte\" BlockXSize=\"4\" BlockYSize=\"4\"/>\n    </" +
            m.source + ">\n  </VRTRasterBand>\n";
  }
  return text + "</VRTDataset>\n";
}

// TEXT with the member elements and their attribute in lower case, which
// GDAL reads as well.
std::string InLowerCase(std::string text) {
  for (const std::string name : {"SourceFilename", "relativeToVRT"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at)) {
      text.replace(at, name.size(), lower);
    }
  }
  return text;
}

// A warped VRT of the file SOURCE, relative to the VRT's folder.
std::string WarpedVrtText(const std::string& source) {
  return "<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\" "
         "subClass=\"VRTWarpedDataset\">\n"
         "  <VRTRasterBand dataType=\"Byte\" band=\"1\" "
         "subClass=\"VRTWarpedRasterBand\"/>\n"
         "  <GDALWarpOptions>\n"
         "    <SourceDataset relativeToVRT=\"1\">" +
         source +
         "</SourceDataset>\n"
         "    <BandList><BandMapping src=\"1\" dst=\"1\"/></BandList>\n"
         "  </GDALWarpOptions>\n</VRTDataset>\n";
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    escaped += c == '<'   ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '&' ? "&amp;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
  }
  return escaped;
}

class LocalSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(dir_ / "sub");
    // A local GeoTIFF in the folder, and a tile service's WMS file.
    GDALDatasetH tif =
        GDALCreate(GDALGetDriverByName("GTiff"), (dir_ / "local.tif").c_str(),
                   4, 4, 1, GDT_Byte, nullptr);
    ASSERT_NE(tif, nullptr);
    GDALClose(tif);
    test::WriteFile(dir_ / "service.xml", test::kTileServiceXml);
  }

  test::TempFolder dir_;
};

TEST_F(LocalSourceTest, EveryMemberOfAVrtMustBeALocalFile) {
  const std::string local = dir_ / "local.tif";
  const std::string vsicurl = "/vsicurl/http://127.0.0.1:9/tile.tif";
  const std::string wms = "WMS:http://127.0.0.1:9/wms?SERVICE=WMS";
  struct Case {
    const char* label;
    // Files below the folder and their text; the first is the source.
    std::vector<std::pair<std::string, std::string>> files;
    // Nothing when the source is local, else what the reason must name.
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"a member relative to the VRT's folder",
       {{"sub/a.vrt", VrtText({{"SimpleSource", "../local.tif", true}})}},
       {}},
      {"an absolute member, and one of each kind of source",
       {{"a.vrt", VrtText({{"SimpleSource", local, false},
                           {"ComplexSource", local, false},
                           {"AveragedSource", local, false},
                           {"KernelFilteredSource", local, false}})}},
       {}},
      {"a local VRT in a local VRT",
       {{"a.vrt", VrtText({{"ComplexSource", "sub/b.vrt", true}})},
        {"sub/b.vrt", VrtText({{"SimpleSource", "../local.tif", true}})}},
       {}},
      {"a relative member not marked relative: taken from the working "
       "folder, where there is none",
       {{"sub/a.vrt", VrtText({{"SimpleSource", "../local.tif", false}})}},
       {"member ../local.tif", "no local file"}},
      {"a missing member",
       {{"a.vrt", VrtText({{"SimpleSource", "gone.tif", true}})}},
       {"member " + (dir_ / "gone.tif"), "no local file"}},
      {"a /vsicurl/ URL after a local member",
       {{"a.vrt", VrtText({{"SimpleSource", "local.tif", true},
                           {"ComplexSource", vsicurl, false}})}},
       {"member " + vsicurl, "no local file"}},
      {"a WMS: connection string",
       {{"a.vrt", VrtText({{"SimpleSource", XmlEscaped(wms), false}})}},
       {"member " + wms, "no local file"}},
      {"a tile service inline, as GDAL writes a VRT of one",
       {{"a.vrt", VrtText({{"SimpleSource", XmlEscaped(test::kTileServiceXml),
                            false}})}},
       {"member <GDAL_WMS><Service name=\"TMS\">", "no local file"}},
      {"a tile service's file",
       {{"a.vrt", VrtText({{"SimpleSource", "service.xml", true}})}},
       {"member " + (dir_ / "service.xml"), "through WMS"}},
      {"names in lower case: a relative local member, then a URL",
       {{"sub/a.vrt",
         InLowerCase(VrtText({{"SimpleSource", "../local.tif", true},
                              {"SimpleSource", vsicurl, false}}))}},
       {"member " + vsicurl, "no local file"}},
      {"a tile service in a VRT in a VRT",
       {{"a.vrt", VrtText({{"SimpleSource", "sub/b.vrt", true}})},
        {"sub/b.vrt", VrtText({{"AveragedSource", vsicurl, false}})}},
       {"member " + vsicurl, "no local file"}},
      {"a VRT that names itself, then a URL",
       {{"a.vrt", VrtText({{"SimpleSource", "a.vrt", true},
                           {"SimpleSource", vsicurl, false}})}},
       {"member " + vsicurl, "no local file"}},
      {"a warped VRT of a tile service's file",
       {{"a.vrt", WarpedVrtText("service.xml")}},
       {"member " + (dir_ / "service.xml"), "through WMS"}},
      {"a warped VRT of a local file",
       {{"a.vrt", WarpedVrtText("local.tif")}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [path, text] : c.files) test::WriteFile(dir_ / path, text);
    const std::string why = WhyNotLocalSource(dir_ / c.files.front().first);
    if (c.named.empty()) {
      EXPECT_EQ(why, "");
    } else {
      for (const std::string& words : c.named) {
        EXPECT_NE(why.find(words), std::string::npos) << words << ": " << why;
      }
    }
  }
}

}  // namespace
}  // namespace chartkit::kapmake
