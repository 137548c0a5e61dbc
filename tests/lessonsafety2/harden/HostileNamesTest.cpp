// Names from outside that no file can carry: a settings file whose folders,
// pictures and recording name hold a lone surrogate or a NUL, and files
// beside the program whose names are not UTF-8. The board starts, shows its
// page and takes its defaults for what it cannot hold; what it can hold
// (a surrogate pair included) is taken as it stands.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uSettings.h"
#include "platform/Dialogs.h"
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

}  // namespace
}  // namespace veltra::test
