#include "common/settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/tokens.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::gridplan {

// How a failed comparison shows the settings.
void PrintTo(const Settings& s, std::ostream* out) {
  *out << "{ChartType=" << s.ChartType
       << " TerraFetcherPath=" << s.TerraFetcherPath
       << " WorkPath=" << s.WorkPath << " ChartPath=" << s.ChartPath
       << " DEBUG=" << s.DEBUG << " CLEAN=" << s.CLEAN
       << " Hemisphere=" << s.Hemisphere << "}";
}

namespace {

Settings Parse(std::string_view text) {
  TokenReader reader(text);
  return ParseSettings(&reader);
}

TEST(SettingsTest, Table) {
  // Fields in the order ChartType, TerraFetcherPath, WorkPath, ChartPath,
  // DEBUG, CLEAN.
  const struct {
    std::string text;
    Settings settings;
  } cases[] = {
      {"", {}},
      {"ChartType=us\nTerraFetcherPath=/i\nWorkPath=/w\nChartPath=/k\n"
       "DEBUG=1\nCLEAN=0\n",
       {"us", "/i", "/w", "/k", "1", "0"}},
      // All six keys on one line read like one key per line.
      {"ChartType=us TerraFetcherPath=/i WorkPath=/w ChartPath=/k DEBUG=1 "
       "CLEAN=0",
       {"us", "/i", "/w", "/k", "1", "0"}},
      // A later token with the same key wins.
      {"ChartType=us\nChartType=ps\n", {"ps", "", "", "", "", ""}},
      {"DEBUG=yes DEBUG=", {"", "", "", "", "", ""}},
      // A value cannot hold a separator: the next token is ignored.
      {"WorkPath= /data", {"", "", "", "", "", ""}},
      {"WorkPath=/my dir", {"", "", "/my", "", "", ""}},
      // Keys match exactly, case-sensitively, at the token's start.
      {"workpath=/data XWorkPath=/data chartType=us DEBUG", {}},
      // One token sets at most one field.
      {"ChartType=usWorkPath=/data", {"usWorkPath=/data", "", "", "", "", ""}},
      // A comment is not special: "# ChartType=us" still sets it, but
      // "#ChartType=us" is one token that begins with no key.
      {"# ChartType=us\n#WorkPath=/w\n", {"us", "", "", "", "", ""}},
      // Nothing is trimmed or unquoted; carriage returns separate.
      {"ChartPath=\"/k\"\r\nCLEAN=a=b\r\n", {"", "", "", "\"/k\"", "", "a=b"}},
      {"[section]\nTerraFetcherPath=C:\\tf\\\n",
       {"", "C:\\tf\\", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.text), c.settings) << "text: " << c.text;
  }
}

TEST(SettingsTest, ReadsTheParentFolderFile) {
  test::TempFolder root;
  test::WriteFile(root / "skysheet.ini", "ChartType=tb\nWorkPath=w\n");
  ASSERT_EQ(mkdir((root / "run").c_str(), 0755), 0);
  Settings settings = ReadSettings(root / "run", "gridplan");
  EXPECT_EQ(settings.ChartType, "tb");
  EXPECT_EQ(settings.WorkPath, "w");
}

TEST(SettingsTest, Hemisphere) {
  // The key is read like the others: the rest of the token, the last wins.
  EXPECT_EQ(Parse("Hemisphere=S ChartType=ts").Hemisphere, "S");
  EXPECT_EQ(Parse("Hemisphere=N Hemisphere=south").Hemisphere, "south");
  EXPECT_EQ(Parse("hemisphere=S").Hemisphere, "");

  // Only N, S and nothing are values.
  struct Case {
    std::string value;
    bool south;
    bool valid;
  };
  const Case kCases[] = {
      {"", false, true},    {"N", false, true},   {"S", true, true},
      {"s", false, false},  {"n", false, false},  {"South", false, false},
      {"SN", false, false}, {"N ", false, false},
  };
  for (const Case& c : kCases) {
    Settings settings;
    settings.Hemisphere = c.value;
    if (c.valid) {
      EXPECT_EQ(SettingsHemisphere(settings) == Hemisphere::kSouth, c.south)
          << c.value;
      continue;
    }
    try {
      SettingsHemisphere(settings);
      ADD_FAILURE() << "no error for " << c.value;
    } catch (const Error& error) {
      EXPECT_EQ(
          std::string(error.what()),
          "../skysheet.ini: Hemisphere '" + c.value + "' is neither N nor S");
    }
  }

  // Reading the file checks the value before anything else is done.
  test::TempFolder root;
  test::WriteFile(root / "skysheet.ini", "ChartType=us\nHemisphere=X\n");
  ASSERT_EQ(mkdir((root / "run").c_str(), 0755), 0);
  EXPECT_THROW(ReadSettings(root / "run", "gridplan"), Error);
}

// What kapmake --setting prints for the per-chart script: every key by its
// name, the hemisphere as the programs take it.
TEST(SettingsTest, ValueOfAKey) {
  Settings settings = Parse(
      "ChartType=us TerraFetcherPath=/i WorkPath=/w ChartPath=/k DEBUG=1 "
      "CLEAN=0 ImageSource=a.vrt PlaceName=Presque_Isle ChartScale=25000 "
      "ChartEdition=2026-01-31");
  const std::pair<const char*, const char*> cases[] = {
      {"ChartType", "us"},
      {"TerraFetcherPath", "/i"},
      {"WorkPath", "/w"},
      {"ChartPath", "/k"},
      {"DEBUG", "1"},
      {"CLEAN", "0"},
      {"ImageSource", "a.vrt"},
      {"PlaceName", "Presque_Isle"},
      {"ChartScale", "25000"},
      {"ChartEdition", "2026-01-31"},
      // Absent: N, as every program takes it.
      {"Hemisphere", "N"},
  };
  for (const auto& [key, value] : cases) {
    EXPECT_EQ(SettingValue(settings, key), value) << key;
  }
  EXPECT_EQ(SettingValue(Parse("Hemisphere=S"), "Hemisphere"), "S");
  EXPECT_EQ(SettingValue(Parse(""), "WorkPath"), "");
  for (const char* key : {"", "Zone", "hemisphere", "Hemisphere=", "DEBUG "}) {
    EXPECT_EQ(SettingValue(settings, key), std::nullopt) << key;
  }
  EXPECT_THROW(SettingValue(Parse("Hemisphere=s"), "Hemisphere"), Error);
  EXPECT_EQ(SettingKeyList(),
            "ChartType, TerraFetcherPath, WorkPath, ChartPath, DEBUG, CLEAN, "
            "Hemisphere, ImageSource, PlaceName, ChartScale, ChartEdition, "
            "FillColour, MinCoverage, StrictCoverage");
}

// Values the system would read otherwise than written: a NUL byte cuts a
// path short, a FIFO blocks its reader, a device is no data.
TEST(SettingsTest, RefusesNulBytesAndSpecialFilesNamingTheKey) {
  test::TempFolder root;
  test::MakeFolder(root / "run");
  test::MakeFifo(root / "fifo.tif");
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"ChartType=us\nWorkPath=" + test::WithNul("../wo", "rk") + "\n",
       "../skysheet.ini: WorkPath '../wo\\x00rk' holds a NUL byte"},
      {test::WithNul("ChartType=u", "s") + "\nWorkPath=w\n",
       "../skysheet.ini: ChartType 'u\\x00s' holds a NUL byte"},
      {"ChartType=us\nWorkPath=w\nImageSource=../fifo.tif\n",
       "../skysheet.ini: ImageSource: " + root / "run/../fifo.tif" +
           " is a FIFO, not a file or folder"},
      {"ChartType=us\nWorkPath=/dev/null\n",
       "../skysheet.ini: WorkPath: /dev/null is a device"},
      {"ChartType=us\nWorkPath=w\nChartPath=/dev/zero\n",
       "../skysheet.ini: ChartPath: /dev/zero is a device"},
  };
  for (const auto& c : cases) {
    test::WriteFile(root / "skysheet.ini", c.text);
    std::string error =
        test::ErrorOf([&] { ReadSettings(root / "run", "gridplan"); });
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // A setting that is no path may name anything.
  test::MakeFifo(root / "run/us");
  test::WriteFile(root / "skysheet.ini", "ChartType=us\nWorkPath=w\n");
  EXPECT_EQ(ReadSettings(root / "run", "gridplan").ChartType, "us");
}

TEST(SettingsTest, MissingFileIsAnErrorNamingIt) {
  test::TempFolder root;
  ASSERT_EQ(mkdir((root / "run").c_str(), 0755), 0);
  try {
    ReadSettings(root / "run", "gridplan");
    FAIL() << "no error";
  } catch (const Error& error) {
    // The message says where the planner must run and where it ran.
    EXPECT_EQ(std::string(error.what()),
              root / "run/../skysheet.ini: cannot open: No such file or "
                     "directory; gridplan runs in the folder below the "
                     "settings file; the current folder is " +
                  std::filesystem::canonical(root / "run").string());
  }
}

}  // namespace
}  // namespace chartkit::gridplan
