// Opening projects of every version the board knows and files it must
// refuse: old projects ask whether to upgrade (No keeps the open document),
// 4.3 and later open (4.3 up to build 22 with short master records),
// unknown versions say so, and damaged or hostile files say they cannot be
// opened. Whatever is refused leaves the open document, its name and its
// work files exactly as they were.
#include "FilesFixture.h"

namespace veltra::test {
namespace {

constexpr std::u16string_view kCannotOpen = u"cannot be opened";
// This longer text contains kCannotOpen, so only a search for the longer one tells the message for
// an unknown version from the message for a damaged file.
constexpr std::u16string_view kUnknownVersion = u"whose projects cannot be opened";

// What the open document is before a refused open, to compare after it.
struct TBoardState {
  // The records, page names and picture names in memory; Work below holds the files on disk. A
  // refused open must leave both alone, so both are kept for comparison.
  TDocumentSnapshot Document;
  std::u16string FileName;
  bool Named = false;
  std::map<std::string, std::string> Work;
};

class OpenTest : public FilesTest {
 protected:
  // A board with a named, drawn document open.
  TfrmCanvas& BoardWithDocument() {
    TfrmCanvas& b = StartBoard();
    Draw(0);
    const fs::path file = Out("open.vlp");
    EXPECT_TRUE(b.SaveDoc(file.u16string(), 0));
    platform::TDialogScript::Begin();  // forget what the setup showed
    return b;
  }
  // The braces fill TBoardState by position, so a field added to that struct needs its value at
  // the same place here.
  TBoardState State() { return {Snapshot(), ProjectState.FileName, ProjectState.Named, WorkFiles()}; }
  // Takes everything afresh and compares it with the state from before the open. The checks are
  // EXPECTs, so one run reports each part that changed.
  void ExpectUnchanged(const TBoardState& before) {
    EXPECT_EQ(Snapshot(), before.Document);
    EXPECT_EQ(ProjectState.FileName, before.FileName);
    EXPECT_EQ(ProjectState.Named, before.Named);
    EXPECT_EQ(WorkFiles(), before.Work);
    // The refused project must not leave its unpacking folder behind under TempPath either.
    EXPECT_FALSE(fs::exists(fs::path(TempPath) / "$tmp_Veltra4_open"));
  }
};

// ---------------------------------------------------------------- versions

enum class TVersionOutcome { Opens, AsksUpgrade, Unknown };

struct TVersionCase {
  const char* Name;
  const char* Version;
  // Passed to THandProject::Of: true writes EM_0.dat with the 36-byte record, false with the
  // current one. It must fit the version, or the project is refused for its record length.
  bool ShortMasters;
  TVersionOutcome Outcome;
};

void PrintTo(const TVersionCase& c, std::ostream* os) { *os << c.Version; }

class OpenVersion : public OpenTest, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(OpenVersion, OpensAsksOrRefusesByTheVersionInTheHeader) {
  const TVersionCase& c = GetParam();
  TfrmCanvas& b = BoardWithDocument();
  // Taken after BoardWithDocument has saved and before OpenDoc runs, so a later difference can
  // only come from the open.
  const TBoardState before = State();
  const fs::path file = THandProject::Of(c.Version, c.ShortMasters).Pack(std::string(c.Name) + ".vlp");
  // The upgrade question is answered No.
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  // The queued No is there for each version. Where the project opens, no box is shown and the
  // answer stays unused.
  b.OpenDoc(file.u16string());

  const auto shown = platform::TDialogScript::Shown();
  switch (c.Outcome) {
    case TVersionOutcome::Opens: {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(ProjectState.FileName, file.u16string());
      // ASSERT rather than EXPECT, because the next lines index element 0 and must not run on an
      // empty list.
      ASSERT_EQ(MasterLists[0].size(), 1u);
      EXPECT_EQ(MasterLists[0][0]->Kind, TEventKind::ekLine);
      EXPECT_EQ(MasterLists[0][0]->NoteName, u"w_240102120000000");
      ASSERT_EQ(DetailLists[0].size(), 1u);
      EXPECT_EQ(DetailLists[0][0]->PenWidth, 3);
      ASSERT_EQ(NoteFileList.size(), 1u);
      // Notes.inx lists the page as w_240102120000000.jpg, but the open document lists it with the
      // ending .bmp.
      EXPECT_EQ(NoteFileList[0], u"w_240102120000000.bmp");
      break;
    }
    case TVersionOutcome::AsksUpgrade:
      ASSERT_EQ(shown.size(), 1u);
      // The lowest four bits of a message box style choose the buttons and the next four the icon,
      // so each part is masked out before it is compared.
      EXPECT_EQ(shown[0].Style & 0xF, platform::MB_YESNO);
      EXPECT_EQ(shown[0].Style & 0xF0, platform::MB_ICONQUESTION);
      // rfind with position 0 can match only at the start, so this checks that the text begins
      // with the file name.
      EXPECT_EQ(shown[0].Text.rfind(file.filename().u16string() + u" - ", 0), 0u);
      ExpectUnchanged(before);
      break;
    case TVersionOutcome::Unknown:
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].Text.find(kUnknownVersion), std::u16string::npos);
      EXPECT_NE(shown[0].Text.find(platform::Utf8ToUtf16(c.Version)), std::u16string::npos);
      ExpectUnchanged(before);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OpenVersion,
    ::testing::Values(TVersionCase{"V4_1_18_1", "4.1.18.1", false, TVersionOutcome::AsksUpgrade},
                      TVersionCase{"V4_1_18_7", "4.1.18.7", false, TVersionOutcome::AsksUpgrade},
                      TVersionCase{"V4_2_5_1", "4.2.5.1", false, TVersionOutcome::AsksUpgrade},
                      TVersionCase{"V4_3_0_22", "4.3.0.22", true, TVersionOutcome::Opens},
                      TVersionCase{"V4_3_0_23", "4.3.0.23", false, TVersionOutcome::Opens},
                      TVersionCase{"V4_4_0_0", "4.4.0.0", false, TVersionOutcome::Opens},
                      TVersionCase{"V4_1_17_3", "4.1.17.3", false, TVersionOutcome::Unknown},
                      TVersionCase{"V4_1_18_0", "4.1.18.0", false, TVersionOutcome::Unknown},
                      TVersionCase{"V5_0_0_0", "5.0.0.0", false, TVersionOutcome::Unknown}),
    [](const auto& info) { return std::string(info.param.Name); });

// A 4.3.0.22 project read with the records of later versions, or the other
// way round, does not fit its record length: refused, not misread.
TEST_F(OpenTest, MasterRecordsOfTheWrongLengthForTheVersionAreRefused) {
  TfrmCanvas& b = BoardWithDocument();
  // Each pair turns the rule round: build 22 gets the current records and build 23 the 36-byte
  // ones.
  for (const auto& [version, shortMasters] : {std::pair{"4.3.0.22", false}, std::pair{"4.3.0.23", true}}) {
    SCOPED_TRACE(version);
    // Starts a new dialog record for each pass; otherwise the message of the first pass would
    // satisfy the check of the second.
    platform::TDialogScript::Begin();
    const TBoardState before = State();
    b.OpenDoc(THandProject::Of(version, shortMasters).Pack("wrong-length.vlp").u16string());
    EXPECT_TRUE(Contains(ShownTexts(), kCannotOpen));
    ExpectUnchanged(before);
  }
}

// ---------------------------------------------------------------- bad input

struct TBadCase {
  const char* Name;
  // A function and not a path, because BadCases runs when the tests are registered. The archive is
  // made only when the test body calls Make.
  std::function<fs::path()> Make;
};

void PrintTo(const TBadCase& c, std::ostream* os) { *os << c.Name; }

class OpenBadInput : public OpenTest, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(OpenBadInput, SaysItCannotOpenAndKeepsTheOpenDocument) {
  TfrmCanvas& b = BoardWithDocument();
  const TBoardState before = State();
  const fs::path file = GetParam().Make();
  b.OpenDoc(file.u16string());
  const auto shown = ShownTexts();
  // Exactly one message: a second box for the same file would fail here, and an empty list must
  // not reach the index below.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(kCannotOpen), std::u16string::npos);
  EXPECT_EQ(shown[0].rfind(file.filename().u16string(), 0), 0u);
  ExpectUnchanged(before);
}

std::vector<TBadCase> BadCases() {
  auto edited = [](const char* name, std::function<void(THandProject&)> edit) {
    return [name, edit] {
      THandProject p = THandProject::Of("4.3.0.23");
      edit(p);
      return p.Pack(std::string(name) + ".vlp");
    };
  };
  // In VLP.dat the version's length byte lies at 804 and its ten characters follow. ShortHeader
  // therefore ends at 815, right after the version, and GarbageVersion overwrites exactly those 11
  // bytes with a valid length of 10 and unreadable text.
  return {
      {"NotAnArchive",
       [] {
         const fs::path file = TempDir() / "text.vlp";
         WriteFile(file, "this is not an archive at all");
         return file;
       }},
      {"TruncatedArchive",
       [] {
         const fs::path whole = THandProject::Of("4.3.0.23").Pack("whole.vlp");
         const std::string bytes = ReadFile(whole);
         const fs::path file = TempDir() / "truncated.vlp";
         // A zip keeps its directory of members at the end, so cutting off the last third removes
         // it while the start still looks like an archive.
         WriteFile(file, bytes.substr(0, bytes.size() * 2 / 3));
         return file;
       }},
      {"NoHeader", edited("no-header", [](THandProject& p) { p.Members.erase("VLP.dat"); })},
      {"ShortHeader", edited("short-header", [](THandProject& p) { p.Members["VLP.dat"].resize(804 + 11); })},
      {"GarbageVersion",
       edited("garbage-version",
              [](THandProject& p) { p.Members["VLP.dat"].replace(804, 11, "\x0A" "4.3.zz.\xff!?"); })},
      {"EmptyVersion", edited("empty-version", [](THandProject& p) { p.Members["VLP.dat"][804] = 0; })},
      {"RecordFileNotWholeRecords", edited("ragged-records", [](THandProject& p) { p.Members["ED_0.dat"] += 'x'; })},
      {"PointFileNotWholeRecords",
       edited("ragged-points", [](THandProject& p) { p.Members["FreePts_0.dat"] = std::string(26, '\1'); })},
      {"PageOutsideTheProject",
       edited("dotdot-page",
              [](THandProject& p) {
                // The archive does hold a real x.jpg. A reader that merely dropped the folder part
                // would find it and open the project, so the refusal has to come from the path.
                p.Members["Notes.inx"] = "../x.jpg\r\n";
                p.Members["x.jpg"] = THandProject::Jpeg(32, 32);
              })},
      {"PictureOutsideTheProject",
       edited("dotdot-picture", [](THandProject& p) { p.Members["StrData.dat"] = "..\\x.png\r\n"; })},
      {"ListedPageMissing",
       edited("missing-page",
              [](THandProject& p) { p.Members["Notes.inx"] += "w_240102120000001.jpg\r\n"; })},
      {"NoPageListed", edited("no-pages", [](THandProject& p) { p.Members["Notes.inx"] = ""; })},
      {"NoPageList", edited("no-page-list", [](THandProject& p) { p.Members.erase("Notes.inx"); })},
      {"PageNotAPicture",
       edited("not-a-picture", [](THandProject& p) { p.Members["w_240102120000000.jpg"] = "no picture here"; })},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, OpenBadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
