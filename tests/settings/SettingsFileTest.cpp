// The board's Config.ini: a file with every key set away from its default is
// read at start and written back at exit line for line, and values a hand or
// another program put there that the board cannot use read as defaults.
#include <QString>
#include <QStringList>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uSettings.h"
#include "platform/IniFile.h"
#include "settings/SettingsFixture.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Checks Config.ini in two ways: by running the whole board on a prepared file and comparing what
// it leaves behind, and by giving LoadConfig small files with one unusable value each. For the
// first, the file must be in place before the board windows are made and is read back after they
// are gone. Both sides of that comparison pass through Lines, which drops a byte order mark, the
// kind of line ending and empty lines at the end, so that the remaining lines and their order
// decide.
QStringList Lines(const std::string& text) {
  QString s = QString::fromUtf8(text);
  if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = s.split(u'\n');
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

TEST(SettingsFile, AFileWithEveryKeySetIsWrittenBackAtExitLineForLine) {
  // The board works on the global AppInfo, so globals are reset before it starts and again after
  // it ends, to keep values from passing between tests.
  ResetGlobals();
  platform::TDialogScript::Begin();
  const fs::path settings = FreshDir("settings"), program = FreshDir("program");
  // The fixture names folders below the settings folder as <settings>.
  QString fixture = QString::fromUtf8(ReadFile(FixtureDir() / "settings" / "Config.ini"));
  ASSERT_FALSE(fixture.isEmpty());
  // The replaced text serves both as input and as expectation, so the folder paths written at exit
  // can match exactly.
  fixture.replace(QStringLiteral("<settings>"), QString::fromStdString(settings.string()));
  WriteFile(settings / "Config.ini", fixture.toStdString());
  {
    TBoardWindows app({}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app.Board();
    b.show();
    // Waits until the window is exposed and the first showing is done before looking at the
    // settings or closing.
    ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 30000));
    // A few samples from the loaded record, since comparing the files alone would not show that
    // the values reached the board.
    EXPECT_EQ(AppInfo.NoteColor, 3);
    EXPECT_EQ(AppInfo.VideoProfile, u"Profile 640x480 700K.prx");
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
    ASSERT_TRUE(b.close());
  }
  platform::TDialogScript::End();
  ResetGlobals();
  const QStringList written = Lines(ReadFile(settings / "Config.ini"));
  const QStringList expected = Lines(fixture.toStdString());
  for (qsizetype i = 0; i < std::max(written.size(), expected.size()); ++i)
    EXPECT_EQ(i < written.size() ? written[i] : QStringLiteral("<none>"),
              i < expected.size() ? expected[i] : QStringLiteral("<none>"))
        << "line " << i + 1;
}

TEST(SettingsFile, ValuesTheBoardCannotUseReadAsTheirDefaults) {
  struct TCase {
    const char16_t *Section, *Key, *Value;
    std::function<bool(const TInfo&)> Default;
  };
  // Shared by the cases for one key, since every refused video profile has to end in the same
  // name.
  const auto videoDefault = [](const TInfo& i) { return i.VideoProfile == u"Profile 320x240 300K.prx"; };
  const auto audioDefault = [](const TInfo& i) { return i.AudioProfile == u"Profile 32K Stereo.prx"; };
  // Profiles with a folder part, a drive or just two dots are refused. An empty video profile
  // reads as the default, but an empty audio profile stays empty. Numbers fall back key by key: 0
  // for FPenWidth2 gives 3, 11 for FPenWidth3 gives 7.
  const std::vector<TCase> cases = {
      {u"Record", u"VideoProfile", u"../../../etc/passwd", videoDefault},
      {u"Record", u"VideoProfile", u"/etc/passwd", videoDefault},
      {u"Record", u"VideoProfile", u"..", videoDefault},
      {u"Record", u"VideoProfile", u"sub/Profile.prx", videoDefault},
      {u"Record", u"VideoProfile", u"C:\\Profiles\\x.prx", videoDefault},
      {u"Record", u"VideoProfile", u"", videoDefault},
      {u"Record", u"AudioProfile", u"../secret.prx", audioDefault},
      {u"Record", u"AudioProfile", u"/tmp/x.prx", audioDefault},
      {u"Record", u"AudioProfile", u"", [](const TInfo& i) { return i.AudioProfile.empty(); }},
      {u"Pen", u"FPenWidth2", u"0", [](const TInfo& i) { return i.FPenWidth2 == 3; }},
      {u"Pen", u"FPenWidth3", u"11", [](const TInfo& i) { return i.FPenWidth3 == 7; }},
      {u"Pen", u"Width", u"-4", [](const TInfo& i) { return i.PenWidth == 1; }},
      {u"Pen", u"EraserSize", u"25", [](const TInfo& i) { return i.EraserSize == 30; }},
      {u"Note", u"Color", u"17", [](const TInfo& i) { return i.NoteColor == 16; }},
      {u"Note", u"LogoPos", u"0", [](const TInfo& i) { return i.LogoPos == 9; }},
      {u"Note", u"BGTrans", u"256", [](const TInfo& i) { return i.BGTrans == 255; }},
      {u"Record", u"VideoPos", u"x", [](const TInfo& i) { return i.VideoPos == 3; }},
      {u"Record", u"ContentsType", u"9", [](const TInfo& i) { return i.ContentsType == 3; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(
        QString::fromStdU16String(std::u16string(c.Section) + u"/" + c.Key + u"=" + c.Value).toStdString());
    // A new folder for each case, so the file holds just the one key and the other settings cannot
    // affect the result.
    const fs::path folder = FreshDir("bad");
    {
      // The inner block ends the ini object after UpdateFile has written it out, before LoadConfig
      // reads the same file.
      platform::TIniFile ini(folder / "Config.ini");
      ini.WriteString(c.Section, c.Key, c.Value);
      ASSERT_TRUE(ini.UpdateFile());
    }
    TInfo info;
    std::vector<std::u16string> gallery;
    LoadConfig(folder, 1920, info, gallery);
    EXPECT_TRUE(c.Default(info));
  }
  // A plain profile name is taken as it stands.
  const fs::path folder = FreshDir("good");
  // Written as plain text this time. The space in the first name must survive, and neither file
  // needs to exist for its name to be accepted.
  WriteFile(folder / "Config.ini", "[Record]\r\nVideoProfile=My Profile.prx\r\nAudioProfile=Voice.prx\r\n");
  TInfo info;
  std::vector<std::u16string> gallery;
  LoadConfig(folder, 1920, info, gallery);
  EXPECT_EQ(info.VideoProfile, u"My Profile.prx");
  EXPECT_EQ(info.AudioProfile, u"Voice.prx");
}

}  // namespace
}  // namespace veltra::test
