// The build records: the file's writer and reader, the identity of a file
// as a cheap check sees it, and the rule that judges a product.
#include "common/build_record.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/chart_type.h"
#include "common/plan_sheets.h"
#include "common/product_state.h"
#include "common/program.h"
#include "common/record_store.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

// Tests below change entries by position: the plan is at index 0 and the hemisphere at index 2, so
// the order must stay.
const BuildInputs kInputs = {{"plan", "/p/skysheet.ini"},
                             {"line", "a.jpg = 17 1 2 3 4"},
                             {"hemisphere", "N"}};

// The values hold the characters the format itself uses: a tab between fields, a newline between
// records, a backslash for escapes and an equals sign between key and value. An empty reason and
// an empty input value must survive as well.
TEST(BuildRecordTest, FileTextReadsBackWithAwkwardValues) {
  BuildRecords records = {
      {"b", {"b", false, "", "10@5.000000001", kInputs}},
      {"a",
       {"a",
        true,
        "mkchart.sh: error: a\tb\\c\nd",
        "",
        {{"key", "v=al\\t"}, {"empty", ""}}}},
  };
  std::string text = RecordFileText(records);
  // The header line takes 19 characters with its newline, so a search from 20 finds the end of the
  // first record's line, and the comparison covers both lines. Record a must come first although b
  // is listed first above. The newline in its reason is escaped, or the cut would fall too early.
  EXPECT_EQ(text.substr(0, text.find('\n', 20) + 1),
            "chartkit records 1\n"
            "a\tfailed\tmkchart.sh: error: a\\tb\\\\c\\nd\tkey=v=al\\\\t\t"
            "empty=\n");
  // The end line carries the number of records, here two.
  EXPECT_TRUE(text.ends_with("\nend 2\n"));
  BuildRecords back = ParseRecordFile(text, "r");
  EXPECT_EQ(back, records) << text;
}

TEST(BuildRecordTest, DamagedFilesAreRefusedByLine) {
  std::string whole =
      RecordFileText({{"a", {"a", false, "", "1@1.000000000", kInputs}}});
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "r:1: not a record file"},
      {whole.substr(0, whole.size() - 6), "r:3: the file ends before"},
      {"chartkit records 1\nend 2\n", "r:2: the end line counts another"},
      {"chartkit records 1\na\tmaybe\tx\nend 1\n", "r:2: not a record line"},
      {"chartkit records 1\na\tmade\tx\tnoequals\nend 1\n",
       "r:2: an input without KEY=VALUE"},
      {"chartkit records 1\na\tmade\tx\\q\nend 1\n", "r:2: not a record line"},
      {whole + "x\n", "r:4: text after the end line"},
  };
  // The expected message is only the start of the error, the name "r" and the line number
  // included. Each error must also close with the remedy, since a damaged file is refused rather
  // than read in part.
  for (const Case& c : cases) {
    std::string error = test::ErrorOf([&] { ParseRecordFile(c.text, "r"); });
    EXPECT_TRUE(error.starts_with(c.message)) << error;
    EXPECT_TRUE(error.ends_with("remove the file to make every product again"))
        << error;
  }
}

TEST(BuildRecordTest, WrittenWholeAndReadBack) {
  test::TempFolder folder;
  std::string path = folder / ".records";
  // A file that does not exist reads as no records, not as an error, as on a first run.
  EXPECT_TRUE(ReadRecordFile(path).empty());
  BuildRecords records = {{"a", {"a", false, "", "1@1.000000000", kInputs}}};
  WriteRecordFile(path, records);
  EXPECT_EQ(ReadRecordFile(path), records);
  // The folder must hold the record file alone, so a write may leave no temporary file behind.
  EXPECT_EQ(test::FolderEntries(folder.path()),
            std::set<std::string>{".records"});
}

TEST(BuildRecordTest, StoreWritesAtMostOncePerIntervalAndOnFlush) {
  test::TempFolder folder;
  std::string path = folder / ".records";
  // With an interval of an hour, Put alone must leave the file unwritten, and only Flush brings
  // the record to disk.
  RecordStore store(path, {}, std::chrono::hours(1));
  store.Put({"a", false, "", "1@1.000000000", kInputs});
  EXPECT_TRUE(ReadRecordFile(path).empty()) << "written before its time";
  store.Flush();
  EXPECT_EQ(ReadRecordFile(path).size(), 1u);
  // An interval of zero lets Put write at once. The store starts from the records read back, so
  // the file then holds both a and b; starting from none would lose a.
  RecordStore eager(path, ReadRecordFile(path), std::chrono::milliseconds(0));
  eager.Put({"b", true, "why", "", kInputs});
  EXPECT_EQ(ReadRecordFile(path).size(), 2u);
}

// Writes come at most once per interval, and for a file whose write takes
// long, no sooner than twenty times as long as the last one took.
TEST(BuildRecordTest, WriteDueAfterTheIntervalAndTwentyTimesTheLastWrite) {
  using std::chrono::milliseconds;
  // A last write of 60 ms asks for 20 x 60 = 1200 ms, more than the interval of 1000: 1199 is too
  // soon and 1200 is due. A write of 1 ms asks for only 20, so there the interval decides. With no
  // interval, the twenty times still hold, as the last case shows.
  const struct {
    int since, took, interval;  // milliseconds
    bool due;
  } cases[] = {
      {999, 1, 1000, false},    {1000, 1, 1000, true},   {0, 0, 0, true},
      {1000, 60, 1000, false},  {1199, 60, 1000, false}, {1200, 60, 1000, true},
      {5999, 300, 1000, false}, {6000, 300, 1000, true}, {20, 1, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordWriteDue(milliseconds(c.since), milliseconds(c.took),
                             milliseconds(c.interval)),
              c.due)
        << c.since << " ms since, the last took " << c.took << " ms";
  }
}

TEST(BuildRecordTest, FileIdentityIsSizeAndNanosecondTime) {
  test::TempFolder folder;
  test::WriteFile(folder / "f", "12345");
  // The first entry is the access time, left as it is; the second sets the modification time,
  // whose nanoseconds must appear in the identity in full.
  timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder / "f").c_str(), times, 0), 0);
  EXPECT_EQ(FileIdentityText(folder / "f"), "5@1700000000.123456789");
  EXPECT_EQ(FileIdentityText(folder / "missing"), "none");
  // A folder counts as no file, just like a missing path.
  EXPECT_EQ(FileIdentityText(folder.path()), "none");
}

// A fraction of zero on either side stands for a time rounded to the second and matches any
// fraction of that second; two fractions other than zero must be equal. Identities joined by "+"
// are compared part by part, so the rounded side may differ from one part to the next, and the
// number of parts must agree.
TEST(BuildRecordTest, SameIdentityAllowsWholeSecondsOnly) {
  struct Case {
    std::string recorded, now;
    bool same;
  } cases[] = {
      {"5@100.123456789", "5@100.123456789", true},
      {"5@100.123456789", "5@100.000000000", true},   // rounded to the second
      {"5@100.000000000", "5@100.987654321", true},   // recorded rounded
      {"5@100.123456789", "5@100.123456780", false},  // another fraction
      {"5@100.123456789", "5@101.000000000", false},  // another second
      {"5@100.000000000", "6@100.000000000", false},  // another size
      {"5@99.5", "5@99.000000000", true},
      {"5@1.1+2@1.000000000", "5@1.000000000+2@1.3", true},
      {"5@1.1+2@1.1", "5@1.1+2@2.1", false},
      {"5@1.1+2@1.1", "5@1.1", false},
      {"none", "5@1.000000000", false},
      {"none", "none", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFileIdentity(c.recorded, c.now), c.same)
        << c.recorded << " " << c.now;
  }
}

TEST(BuildRecordTest, DigestOfContent) {
  EXPECT_EQ(ContentDigest(""), "cbf29ce484222325");
  EXPECT_NE(ContentDigest("a"), ContentDigest("b"));
  test::TempFolder folder;
  test::WriteFile(folder / "t", "a");
  // A file's digest is that of its bytes, so a text and a file holding it can be compared. A
  // missing file gives a word instead of an error.
  EXPECT_EQ(FileDigest(folder / "t"), ContentDigest("a"));
  EXPECT_EQ(FileDigest(folder / "missing"), "none");
}

// Changed keys come in the order of the present inputs, whatever the order of the record: recorded
// as c, a, b, the changes are still a, c. A key on one side only counts as changed, and those only
// in the record come last.
TEST(BuildRecordTest, ChangedInputsInOrderThenTheRecordedOnly) {
  BuildInputs now = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  struct Case {
    BuildInputs recorded;
    std::vector<std::string> changed;
  } cases[] = {
      {now, {}},
      {{{"a", "1"}, {"b", "9"}, {"c", "3"}}, {"b"}},
      {{{"c", "0"}, {"a", "0"}, {"b", "2"}}, {"a", "c"}},
      {{{"a", "1"}, {"c", "3"}}, {"b"}},
      {{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"old", "x"}}, {"old"}},
      {{}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangedInputs(c.recorded, now), c.changed);
  }
  // An image's identity, its time rounded to the second on one side.
  EXPECT_TRUE(
      ChangedInputs({{"image", "5@7.000000000"}}, {{"image", "5@7.250000000"}})
          .empty());
  // Here neither time is rounded, so fractions .10 and .25 within the same second are a change.
  EXPECT_EQ(
      ChangedInputs({{"image", "5@7.100000000"}}, {{"image", "5@7.250000000"}}),
      std::vector<std::string>{"image"});
}

TEST(BuildRecordTest, JudgesEachWayAProductCanBeStale) {
  const std::string kNow = "10@5.000000001";
  BuildRecord made = {"a", false, "", kNow, kInputs};
  // A failed record carries a reason and no product identity.
  BuildRecord failed = {"a", true, "exit status 1", "", kInputs};
  BuildRecord other = made;
  // The plan's path is one of the inputs, but a difference there is reported as another plan, with
  // its path, and not as "inputs changed".
  other.inputs[0].second = "/q/skysheet.ini";
  BuildRecord changed = made;
  changed.inputs[2].second = "S";
  struct Case {
    const BuildRecord* record;
    std::string product_now;
    std::string reason;  // "" for up to date
    std::string other_plan;
  } cases[] = {
      {&made, kNow, "", ""},
      {&made, "none", "no chart", ""},
      {&made, "none+none", "no chart", ""},
      {nullptr, "none", "no chart", ""},
      {nullptr, kNow, "no record of how it was made", ""},
      {&failed, "none", "failed last time: exit status 1", ""},
      {&failed, kNow, "failed last time: exit status 1", ""},
      {&other, kNow, "made for another plan (/q/skysheet.ini)",
       "/q/skysheet.ini"},
      {&changed, kNow, "inputs changed: hemisphere", ""},
      {&made, "11@5.000000001", "chart changed since it was made", ""},
      {&made, "10@4.000000001", "chart changed since it was made", ""},
  };
  // The cases also fix which reason wins. A recorded failure is named whether or not the chart
  // exists, while a missing chart comes before a missing record. "none+none", a product of two
  // files with neither present, counts as missing. A different size or a different time is enough
  // to call the chart changed.
  for (const Case& c : cases) {
    // The last argument is the noun the reasons use for the product.
    Judgement j = JudgeProduct(c.record, kInputs, c.product_now, "chart");
    EXPECT_EQ(j.up_to_date, c.reason.empty()) << c.reason;
    EXPECT_EQ(j.reason, c.reason);
    EXPECT_EQ(j.other_plan, c.other_plan);
  }
}

TEST(PlanSheetsTest, MissingOrEmptyTileListSaysRunGridplan) {
  test::TempFolder folder;
  EXPECT_EQ(test::ErrorOf([&] {
              ReadPlanTileList(folder / "t.txt", *FindChartType("us"));
            }),
            folder / "t.txt" + ": no tile list: run gridplan first");
  // A list that exists but holds only a blank line gets a message of its own, apart from that of a
  // missing list.
  test::WriteFile(folder / "t.txt", "\n");
  EXPECT_EQ(test::ErrorOf([&] {
              ReadPlanTileList(folder / "t.txt", *FindChartType("us"));
            }),
            folder / "t.txt" + ": the plan has no sheets: run gridplan");
}

TEST(PlanSheetsTest, PicksNamedSheetsInPlanOrder) {
  std::vector<TileListEntry> entries(3);
  entries[0].sheet.image_name = "a.jpg";
  entries[1].sheet.image_name = "b.jpg";
  entries[2].sheet.image_name = "c.jpg";
  // No names means every sheet. Names are given without the extension, and the result is indexes
  // in plan order with duplicates dropped: c, a, c gives 0 and 2.
  EXPECT_EQ(PickSheets(entries, {}), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(PickSheets(entries, {"c", "a", "c"}), (std::vector<size_t>{0, 2}));
  // Caught by type, so that the test also fixes the class of the error: another exception would
  // escape and fail the test, and no exception reaches ADD_FAILURE.
  try {
    PickSheets(entries, {"a", "d"});
    ADD_FAILURE() << "accepted d";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "'d' is not a sheet of the plan");
  }
}

TEST(ProductStateTest, StatusNamesReasonsStraysAndOtherPlans) {
  ProductState state;
  state.sheets = 3;
  state.up_to_date = {"a"};
  state.to_make = {{"b", "no chart"}, {"c", "inputs changed: template"}};
  BuildRecords records = {
      {"c", {"c", false, "", "1@1.1", {{"plan", "/q"}}}},
      {"a", {"a", false, "", "1@1.1", {{"plan", "/p"}}}},
  };
  // The arguments are the names found in the folder, the sheets of the plan, the records and this
  // plan's path. old1 and old2 are in the folder but not in the plan, so they are strays. Sheet c
  // is recorded under /q, so it is listed as the other plan's even though the folder has no c.
  NoteFolder({"a", "b", "old1", "old2"}, {"a", "b", "c"}, records, "/p",
             &state);
  // The three words are the singular, the plural and the phrase for pending work, which lets the
  // same text serve charts and images.
  EXPECT_EQ(StatusText(state, "../charts", {"chart", "charts", "to make"}),
            "3 sheets: 1 up to date, 2 to make.\n"
            "  b: no chart\n"
            "  c: inputs changed: template\n"
            "2 charts in ../charts belong to no sheet of the plan: old1 old2\n"
            "../charts is shared with another plan, /q; the charts it made "
            "here: c\n");
}

TEST(ProductStateTest, StatusCountsSheetsWithoutImageryApart) {
  ProductState state;
  state.sheets = 3;
  state.up_to_date = {"a"};
  state.no_imagery = {"b", "c"};
  // Sheets without imagery are not pending work: 1 up to date, 2 without and 0 to fetch make up
  // the 3.
  EXPECT_EQ(StatusText(state, "../work", {"image", "images", "to fetch"}),
            "3 sheets: 1 up to date, 2 without imagery, 0 to fetch.\n"
            "Without imagery (the source has none there): b c\n");
  // Products an earlier run made for them, one and then two.
  state.to_remove = {"c"};
  EXPECT_EQ(StatusText(state, "../charts", {"chart", "charts", "to make"}),
            "3 sheets: 1 up to date, 2 without imagery, 0 to make.\n"
            "Without imagery (the source has none there): b c\n"
            "1 chart to remove, of a sheet now without imagery: c\n");
  // With two sheets the wording turns plural, "charts" and "sheets". The newline at the start of
  // the searched text makes sure the sentence begins a line.
  state.to_remove = {"b", "c"};
  EXPECT_NE(StatusText(state, "../charts", {"chart", "charts", "to make"})
                .find("\n2 charts to remove, of sheets now without imagery: "
                      "b c\n"),
            std::string::npos);
}

}  // namespace
}  // namespace chartkit
