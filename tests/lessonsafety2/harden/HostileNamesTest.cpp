// Names from outside that no file can carry: a settings file whose folders,
// pictures and recording name hold a lone surrogate or a NUL, and files
// beside the program whose names are not UTF-8. The board starts, shows its
// page and takes its defaults for what it cannot hold; what it can hold
// (a surrogate pair included) is taken as it stands. A name handed over by
// another program, and a kept recording whose journal names a file no file
// can bear, are refused with a message while the board goes on.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "board/recording/RecordingFolder.h"
#include "board/recording/RecordingJournal.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uSettings.h"
#include "board/recording/Recording.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const std::u16string kLone = std::u16string(u"lone") + char16_t(0xD834) + u"half";
const std::u16string kLoneLow = std::u16string(u"low") + char16_t(0xDD1E);
const std::u16string kNul = std::u16string(u"/tmp/a.png") + char16_t(0) + u"/etc/passwd";
const std::u16string kPair = u"clef \U0001D11E pictures";

// Lines as a UTF-16LE file with a byte-order mark, which is how a settings
// file carries every UTF-16 unit, paired or not.
void WriteUtf16(const fs::path& file, const std::vector<std::u16string>& lines) {
  std::string bytes = "\xFF\xFE";
  for (const std::u16string& line : lines) {
    for (char16_t c : line + u"\r\n") {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  }
  WriteFile(file, bytes);
}

struct TNameKey {
  const char16_t* Section;
  const char16_t* Key;
  std::u16string TInfo::*Field;
};

const TNameKey kNameKeys[] = {
    {u"Folder", u"DocFolder", &TInfo::DocFolder},       {u"Folder", u"SaveNote", &TInfo::SaveNote},
    {u"Record", u"Folder", &TInfo::RecFolder},          {u"Record", u"Name", &TInfo::RecName},
    {u"Record", u"VideoProfile", &TInfo::VideoProfile}, {u"Record", u"AudioProfile", &TInfo::AudioProfile},
    {u"Note", u"LogoFile", &TInfo::LogoFile},           {u"Note", u"BGFile", &TInfo::BGFile},
    {u"Gallery", u"User", &TInfo::UserGallery},
};

TEST(HostileNames, ASettingThatCannotNameAFileTakesItsDefaultAndTheOthersStand) {
  const fs::path defaults = FreshDir("defaults");
  TInfo fallback;
  std::vector<std::u16string> gallery;
  LoadConfig(defaults, 1920, fallback, gallery);
  for (const TNameKey& k : kNameKeys) {
    for (const std::u16string& bad : {kLone, kLoneLow, kNul}) {
      SCOPED_TRACE(QString::fromStdU16String(std::u16string(k.Section) + u"/" + k.Key).toStdString());
      // The same folder each time, so that the defaults made from it match.
      const fs::path folder = FreshDir("defaults");
      WriteUtf16(folder / "Config.ini",
                 {u"[" + std::u16string(k.Section) + u"]", std::u16string(k.Key) + u"=" + bad, u"[Upload]",
                  u"SavedID=" + kLone, u"[Pen]", u"Width=7"});
      TInfo info;
      LoadConfig(folder, 1920, info, gallery);
      EXPECT_EQ(info.*k.Field, fallback.*k.Field);
      // The rest of the file is read as it stands: a login name is only text.
      EXPECT_EQ(info.PenWidth, 7);
      EXPECT_EQ(info.SavedID, kLone);
    }
    const fs::path folder = FreshDir("pair");
    const bool profile = std::u16string_view(k.Key).ends_with(u"Profile");
    const std::u16string good = profile ? kPair + u".prx" : u"/lessons/" + kPair;
    WriteUtf16(folder / "Config.ini",
               {u"[" + std::u16string(k.Section) + u"]", std::u16string(k.Key) + u"=" + good});
    TInfo info;
    LoadConfig(folder, 1920, info, gallery);
    EXPECT_EQ(info.*k.Field, good) << "a surrogate pair is a character like any other";
  }
}

TEST(HostileNames, TheLanguageFileIsFoundBesideNamesThatAreNotUtf8) {
  const fs::path program = FreshDir("program");
  WriteFile(program / "stray-\xFF\xFE.txt", "x");
  fs::create_directories(program / "language");
  WriteFile(program / "language" / "caf\xE9.lng", "x");
  WriteFile(program / "language" / "\xC3(.lng", "x");
  // German is missing: every name is looked at, and none is it.
  EXPECT_TRUE(FindLanguageFile(1031, program).empty());
  EXPECT_FALSE(LanguageAvailable(1031, program));
  WriteFile(program / "language" / "deu.LNG",
            "\xEF\xBB\xBF[Upload]\r\n2200=Fern\xC3\xBC"
            "bertragung\r\n");
  EXPECT_EQ(FindLanguageFile(1031, program), program / "language" / "deu.LNG");
  LoadLanguage(1031, program);
  EXPECT_EQ(Lang(u"Upload", 2200), u"Fern\u00FCbertragung");
  LoadLanguage(1033, FreshDir("no-language-files"));
}

class HostileNamesBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    platform::TDialogScript::End();
    ResetGlobals();
  }
};

TEST_F(HostileNamesBoard, TheBoardStartsAndShowsItsPageWithSettingsAndFilesItCannotName) {
  const fs::path settings = FreshDir("board-settings");
  const fs::path program = FreshDir("board-program");
  // German chosen, and no German file beside the program: every name there
  // is looked at, those that are not UTF-8 too.
  WriteFile(program / "stray-\xFF\xFE.txt", "x");
  fs::create_directories(program / "Language");
  WriteFile(program / "Language" / "caf\xE9.lng", "x");
  WriteUtf16(settings / "Config.ini",
             {u"[Option]", u"Language=1031", u"[Note]", u"LogoFile=" + kLone, u"BGFile=" + kLoneLow,
              u"[Folder]", u"DocFolder=" + kLone, u"SaveNote=" + kNul, u"[Record]", u"Folder=" + kLone,
              u"Name=" + kLone, u"[Gallery]", u"User=" + kLone + u"|/pictures"});
  auto app =
      std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  TfrmCanvas& b = app->Board();
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return !b.FirstShow; }, 30000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  // What the teacher sees: the board and its page, painted.
  const QImage picture = b.grab().toImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 100);
  // What it could not name became the defaults.
  EXPECT_TRUE(AppInfo.LogoFile.empty());
  EXPECT_TRUE(AppInfo.BGFile.empty());
  EXPECT_EQ(fs::path(AppInfo.DocFolder), settings / "Veltra Prj");
  EXPECT_EQ(fs::path(AppInfo.SaveNote), settings / "Saved Notes");
  EXPECT_EQ(fs::path(AppInfo.RecFolder), settings / "Veltra Contents");
  EXPECT_TRUE(AppInfo.UserGallery.empty());
  // And the texts are the English ones, as for any missing language file.
  EXPECT_EQ(Lang(u"Upload", 2200), u"Remote Transmission");
  app.reset();
}

// A second start hands the running board the name of a project to open; a
// name with a lone surrogate is told as a file that cannot be opened.
TEST_F(HostileNamesBoard, AProjectNameHandedOverThatNoFileCanBearIsToldAndTheBoardGoesOn) {
  const fs::path settings = FreshDir("handover-settings");
  const fs::path program = FreshDir("handover-program");
  auto app =
      std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  TfrmCanvas& b = app->Board();
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return !b.FirstShow; }, 30000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  const std::u16string name = kLone + u".vlp";
  std::u16string block = u"/tmp/" + name;
  block.push_back(u'\0');
  platform::COPYDATASTRUCT cds;
  cds.dwData = 1;
  cds.cbData = static_cast<std::uint32_t>(block.size() * 2);
  cds.lpData = block.data();
  (void)platform::SendCopyData(b.Handle(), 0, cds);
  ASSERT_TRUE(WaitUntil([&] { return !platform::TDialogScript::Shown().empty(); }, 20000));
  EXPECT_EQ(platform::TDialogScript::Shown().back().Text,
            name + u" - The file cannot be opened: it is damaged or it is not a project file.");
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(NoteFileList.size(), 1u) << "the board's page stays";
  app.reset();
}

// A kept recording whose journal, read at the next start, names its lesson,
// its media or a page with a name no file can bear (or one that leaves its
// folder): offered, and on Yes told with the reason; the board goes on and
// the recording stays for the teacher to throw away.
struct TBadJournal {
  const char* Case;
  int MediaKind;
  std::u16string ContentsName, MediaName, Page;
};

void PrintTo(const TBadJournal& c, std::ostream* out) { *out << c.Case; }

class KeptRecordingNames : public HostileNamesBoard, public ::testing::WithParamInterface<TBadJournal> {};

TEST_P(KeptRecordingNames, AreRefusedWithTheirReasonNotThrown) {
  const TBadJournal& c = GetParam();
  const fs::path settings = FreshDir("kept-settings");
  const fs::path program = FreshDir("kept-program");
  ASSERT_TRUE(InitTempPath());
  const fs::path folder = TRecording::RecordingsRoot() / "20261214-101500";
  fs::create_directories(folder / "Pages");
  {
    TJournalStart start;
    start.ContentsName = c.ContentsName;
    start.MediaKind = c.MediaKind;
    start.StartMs = 1797243300000;
    start.MediaName = c.MediaName;
    start.CodePage = 1252;
    TJournalState state;
    state.CurrNote = 1;
    state.NoteFileList = {c.Page};
    state.CurrMediaPos = 4;
    TJournalWriter writer(folder / kRecordingJournalName);
    ASSERT_TRUE(writer.IsOpen()) << writer.Error();
    writer.Append(TJournalKind::Start, start.Encode());
    writer.Append(TJournalKind::State, state.Encode());
    ASSERT_TRUE(writer.Flush()) << writer.Error();
  }
  ASSERT_EQ(FindInterruptedRecordings(TRecording::RecordingsRoot()).size(), 1u);
  platform::TDialogScript::AnswerMessageBox(6);  // recover it: yes
  platform::TDialogScript::AnswerMessageBox(0);  // the reason: OK
  auto app =
      std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  TfrmCanvas& b = app->Board();
  b.show();
  ASSERT_TRUE(WaitUntil([&] { return platform::TDialogScript::Shown().size() >= 2; }, 30000)) << c.Case;
  const std::u16string told = platform::TDialogScript::Shown()[1].Text;
  EXPECT_NE(told.find(u"names a file wrongly"), std::u16string::npos) << c.Case;
  EXPECT_TRUE(b.isVisible());
  EXPECT_TRUE(fs::is_regular_file(folder / kRecordingJournalName)) << "the recording is kept";
  app.reset();
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Names, KeptRecordingNames,
                         ::testing::Values(TBadJournal{"a screen recording's video", kScreenMediaKind,
                                                       u"/tmp/" + kLone + u".wmv", u"", u"Page0001.bmp"},
                                           TBadJournal{"a lesson's name", 1, u"/tmp/" + kLone + u".vlt",
                                                       u"$Audio.wma", u"Page0001.bmp"},
                                           TBadJournal{"media outside its folder", 1, u"/tmp/lesson.vlt",
                                                       u"../../$Audio.wma", u"Page0001.bmp"},
                                           TBadJournal{"a page", 2, u"/tmp/lesson.vlt", u"$Video.wmv",
                                                       kLoneLow + u".bmp"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace veltra::test
