/*
 * Checks what a starting board sets up and how settings travel between Config.ini and the global
 * state. Tests with stored values write them with SetIni before Start, because the board takes
 * them over while starting; written values are read with Ini after Close. A second start within
 * one test needs the old board destroyed and ResetGlobals called, since the settings live in
 * globals that outlast the window. Other tests look at the windows, timers and work folders that
 * the first show leaves behind.
 */
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <regex>

#include "BoardFixture.h"
#include "board/gestures/Gestures.h"
#include "board/recording/Recording.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "platform/Folders.h"
#include "support/BoardParts.h"

using namespace veltra;
using namespace veltra::test;

namespace {

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

}  // namespace

TEST_F(BoardTest, FirstShowFillsThePrimaryScreenAndMakesTheToolWindowsInOrder) {
  TfrmCanvas& b = Start();
  EXPECT_FALSE(b.FirstShow);
  EXPECT_EQ(b.geometry(), QRect(0, 0, Screen().width(), Screen().height()));
  // Stops the test before the size checks below would go through a null bitmap.
  ASSERT_TRUE(PageBitmap(b));
  EXPECT_EQ(PageBitmap(b)->Width(), b.width());
  EXPECT_EQ(PageBitmap(b)->Height(), b.height());

  // Window handles are given out in creation order.
  const char16_t* order[] = {u"TfrmCanvas",      u"TfrmSplash",     u"TfrmFloatColor", u"TfrmFloatPen",
                             u"TfrmFloatFigure", u"TfrmFloatEraser", u"TfrmFloatNote",  u"TfrmFloatRec",
                             u"TfrmFloatZoom",   u"TfrmFloatMain"};
  // Zero is what FindWindow gives for no window, so the first real handle already has to be
  // greater.
  platform::HWND previous = 0;
  for (const char16_t* cls : order) {
    // The splash keeps its place in the list, but its window is gone. Skipping it leaves previous
    // at the TfrmCanvas handle, which TfrmFloatColor is then compared with.
    if (std::u16string_view(cls) == u"TfrmSplash") {
      EXPECT_EQ(platform::FindWindow(cls, u""), 0u) << "the splash is gone after the first show";
      continue;
    }
    const platform::HWND h = platform::FindWindow(cls, u"");
    ASSERT_NE(h, 0u) << QString::fromStdU16String(cls).toStdString();
    EXPECT_GT(h, previous);
    previous = h;
  }

  // The tool bar floats at its default place; undo and redo are put away.
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  // The default is 239 pixels in from the right edge and 27 down: on a screen 800 wide, x is 561.
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(Screen().width() - 239, 27));
  for (TPngImageButton* btn :
       {ToolButton(b, "btnUndo"), ToolButton(b, "btnRedo"), ToolButton(b, "btnUndoLR"),
        ToolButton(b, "btnRedoLR"), FloatFigureOf(b)->btnUndo, FloatFigureOf(b)->btnRedo})
    EXPECT_TRUE(btn->isHidden());
  EXPECT_FALSE(MenuItem(b, "mnuLanguage")->isVisible());
  EXPECT_FALSE(FloatMainOf(b)->mnuLanguage->isVisible());
  // No contents server is set: the upload items are offered in neither
  // menu.
  EXPECT_FALSE(MenuItem(b, "mnuSendFile")->isVisible());
  EXPECT_FALSE(FloatMainOf(b)->mnuSendFile->isVisible());
  EXPECT_EQ(b.Gestures().tmrGesture.Interval(), 200);
  ASSERT_TRUE(b.Recording().tmrPlayer1 && b.Recording().tmrPlayer2);
  EXPECT_EQ(b.Recording().tmrPlayer1->Interval(), 1000);
  EXPECT_FALSE(ToolButton(b, "btnPaper")->Hint().isEmpty() && ToolButton(b, "btnPrev")->Hint().isEmpty());
  EXPECT_EQ(ToolButton(b, "btnPrev")->Hint(), "Previous Note");
}

TEST_F(BoardTest, FirstStartMakesTheFoldersButWritesNoSettingsUntilExit) {
  Start();
  EXPECT_TRUE(std::filesystem::is_directory(settings / "Veltra Prj"));
  EXPECT_TRUE(std::filesystem::is_directory(settings / "Veltra Contents"));
  EXPECT_FALSE(std::filesystem::exists(settings / "Saved Notes"));
  EXPECT_FALSE(std::filesystem::exists(settings / "Config.ini"));

  // The work folders stand below the private temporary folder, fresh: the
  // new document's one page and its cache image, nothing being saved.
  ASSERT_FALSE(TempPath.empty());
  EXPECT_TRUE(platform::IsPrivateFolder(std::filesystem::path(TempPath)));
  auto names = [](const std::u16string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder)))
      found.push_back(e.path().filename().string());
    return found;
  };
  for (const auto* area : {&WorkArea, &SaveArea, &CacheArea}) {
    const std::filesystem::path p(*area);
    EXPECT_TRUE(std::filesystem::is_directory(p));
    // Counts on both paths ending in a separator. For "/t/p/w/" the first parent_path only sheds
    // the separator and the second gives "/t/p", while "/t/p/" needs a single step to get there.
    EXPECT_EQ(p.parent_path().parent_path(), std::filesystem::path(TempPath).parent_path());
  }
  const struct {
    const std::u16string* area;
    std::regex name;
  } expected[] = {{&WorkArea, std::regex("w_[0-9]{15}\\.bmp")}, {&CacheArea, std::regex("[0-9]{15}\\.bmp")}};
  for (const auto& e : expected) {
    // Each of the two folders must hold exactly one file. regex_match needs the whole name to fit,
    // so w_000000000000001.bmp passes for WorkArea and would fail for CacheArea.
    const auto found = names(*e.area);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(std::regex_match(found[0], e.name)) << found[0];
  }
  EXPECT_TRUE(names(SaveArea).empty());
  EXPECT_EQ(std::filesystem::path(WorkArea).parent_path().filename(), "$tmp_Veltra4");
  EXPECT_EQ(std::filesystem::path(SaveArea).parent_path().filename(), "$tmp_Veltra4_save");
  EXPECT_EQ(std::filesystem::path(CacheArea).parent_path().filename(), "$tmp_CacheNote");
}

TEST_F(BoardTest, WorkFoldersAreMadeAnewAndAPlantedLinkIsNeverFollowed) {
  // Called ahead of the board to learn the base folder, so that the link and the stale file can be
  // planted before Start.
  ASSERT_TRUE(InitTempPath());
  const std::filesystem::path base(TempPath);
  const auto victim = FreshDir("victim");
  WriteFile(victim / "keep.txt", "precious");
  // The name must be free first: create_directory_symlink fails on a name that is already taken.
  std::filesystem::remove_all(base / "$tmp_Veltra4");
  std::filesystem::create_directory_symlink(victim, base / "$tmp_Veltra4");
  WriteFile(base / "$tmp_CacheNote" / "old.bmp", "stale");

  Start();
  EXPECT_FALSE(std::filesystem::is_symlink(base / "$tmp_Veltra4"));
  // A recursive delete that went through the link would have emptied the victim folder, so the
  // surviving file shows that only the link itself was removed.
  EXPECT_EQ(ReadFile(victim / "keep.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists(base / "$tmp_CacheNote" / "old.bmp"));
}

TEST_F(BoardTest, ClosingWritesTheDefaultsAndTheNextStartReadsChangesBack) {
  Start();
  ASSERT_TRUE(Close());
  ASSERT_TRUE(std::filesystem::exists(settings / "Config.ini"));
  const struct {
    std::u16string_view section, key, value;
  } defaults[] = {
      {u"Position", u"FloatingY", u"27"},
      {u"Position", u"UseDual", u"0"},
      {u"Gallery", u"User", u""},
      {u"Record", u"ContentsType", u"3"},
      {u"Record", u"VideoProfile", u"Profile 320x240 300K.prx"},
      {u"Record", u"AudioProfile", u"Profile 32K Stereo.prx"},
      {u"Record", u"VideoPos", u"3"},
      {u"Note", u"Color", u"16"},
      {u"Note", u"LogoPos", u"9"},
      {u"Note", u"LogoTrans", u"255"},
      {u"Pen", u"Color", u"0"},
      {u"Pen", u"Width", u"1"},
      {u"Pen", u"FPenWidth2", u"3"},
      {u"Pen", u"FPenWidth4", u"10"},
      {u"Pen", u"EraserSize", u"30"},
      {u"Pen", u"MultiInputMode", u"1"},
      {u"Option", u"ToolPos", u"5"},
      {u"Option", u"RememberToolPos", u"1"},
      {u"Option", u"Language", u"0"},
      {u"Option", u"GestureMode", u"0"},
      {u"UpdateServer", u"UseDefaultServer", u"1"},
      {u"Spot", u"Color", u"0"},
      {u"Warp", u"Trans", u"0"},
  };
  // Ini answers "<missing>" for an absent key, so the empty Gallery value is matched only by a key
  // that was written with nothing in it.
  for (const auto& d : defaults)
    EXPECT_EQ(Ini(d.section, d.key), d.value) << QString::fromStdU16String(std::u16string(d.key)).toStdString();
  // These two depend on the screen and on the test's folder, so they cannot stand in the constant
  // table.
  EXPECT_EQ(Ini(u"Position", u"FloatingX"), QString::number(Screen().width() - 239).toStdU16String());
  EXPECT_EQ(Ini(u"Folder", u"DocFolder"), (settings / "Veltra Prj").u16string());

  // The changes come after the close, which writes the file itself and would have replaced them.
  SetIni(u"Pen", u"Color", u"9");
  SetIni(u"Pen", u"Width", u"7");
  SetIni(u"Note", u"Color", u"3");
  SetIni(u"Position", u"FloatingX", u"100");
  SetIni(u"Position", u"FloatingY", u"200");
  SetIni(u"Option", u"Language", u"1042");
  SetIni(u"Option", u"ToolPos", u"1");
  SetIni(u"Gallery", u"User", u"/srv/art; /srv/maps;;");
  // The old window goes first, then the globals are reset, so the values seen below can only have
  // come from the file.
  board.reset();
  ResetGlobals();

  TfrmCanvas& b = Start();
  EXPECT_EQ(AppInfo.PenColor, 9);
  EXPECT_EQ(CurrPenWidth, 7);
  EXPECT_EQ(AppInfo.NoteColor, 3);
  EXPECT_EQ(LanguageID, 1042);
  // The floating place is restored even though ToolPos 1 puts the tool bar at the bottom.
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(100, 200));
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
  // The list is split at semicolons, the blank before the second path is dropped and so are the
  // empty entries. The close below writes it back in this tidied form.
  EXPECT_EQ(UserGalleryList, (std::vector<std::u16string>{u"/srv/art", u"/srv/maps"}));
  FloatMainOf(b)->move(300, 40);
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Gallery", u"User"), u"/srv/art;/srv/maps");
  EXPECT_EQ(Ini(u"Position", u"FloatingX"), u"300");
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"1");
}

TEST_F(BoardTest, HandEditedValuesOutOfRangeFallBackToTheirDefaults) {
  const struct {
    std::u16string_view section, key, stored;
    // A pointer to member names the field a stored value ends up in, so one loop can check many
    // different fields.
    int TInfo::*field;
    int expected;
  } cases[] = {
      {u"Note", u"Color", u"17", &TInfo::NoteColor, 16},    {u"Note", u"Color", u"-1", &TInfo::NoteColor, 16},
      {u"Pen", u"Color", u"99", &TInfo::PenColor, 0},       {u"Note", u"LogoPos", u"0", &TInfo::LogoPos, 9},
      {u"Note", u"LogoPos", u"10", &TInfo::LogoPos, 9},     {u"Note", u"LogoTrans", u"256", &TInfo::LogoTrans, 255},
      {u"Note", u"BGTrans", u"-5", &TInfo::BGTrans, 255},   {u"Record", u"VideoPos", u"4", &TInfo::VideoPos, 3},
      {u"Record", u"ContentsType", u"9", &TInfo::ContentsType, 3},
      {u"Option", u"ToolPos", u"263", &TInfo::ToolPos, 5},  // its low byte 7 names no position
      // No camera is plugged in here: the choice waits for its device.
      {u"Record", u"VideoDevice", u"5", &TInfo::VideoDevice, 5},
      {u"Record", u"AudioDevice", u"-7", &TInfo::AudioDevice, 0},
      {u"Record", u"VideoDevice", u"-1", &TInfo::VideoDevice, -1},
  };
  for (const auto& c : cases) {
    // Each case starts from a file with its own single value; a value left by the case before
    // could hide or cause a failure.
    std::filesystem::remove(settings / "Config.ini");
    SetIni(c.section, c.key, c.stored);
    ResetGlobals();
    Start();
    EXPECT_EQ(AppInfo.*(c.field), c.expected) << QString::fromStdU16String(std::u16string(c.key)).toStdString() << "="
                                            << QString::fromStdU16String(std::u16string(c.stored)).toStdString();
    // Start builds the new board before it assigns over the old one, so without this two boards
    // would be alive at once.
    board.reset();
  }
}

TEST_F(BoardTest, ProfileNamesAndTheFloatingWindowFollowTheirOwnRules) {
  SetIni(u"Record", u"VideoProfile", u"");
  SetIni(u"Record", u"AudioProfile", u"");
  SetIni(u"Position", u"FloatingX", u"-5000");
  TfrmCanvas& b = Start();
  // An empty video profile is replaced by the default, while an empty audio profile is a valid
  // choice and stays empty.
  EXPECT_EQ(AppInfo.VideoProfile, u"Profile 320x240 300K.prx");
  EXPECT_EQ(AppInfo.AudioProfile, u"");
  // One unusable coordinate sends the window to its default place: x was -5000 and y was not
  // stored.
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(Screen().width() - 239, 27));
}

TEST_F(BoardTest, WithoutRememberingTheToolPositionItIsNotWrittenBack) {
  SetIni(u"Option", u"RememberToolPos", u"0");
  SetIni(u"Option", u"ToolPos", u"3");
  TfrmCanvas& b = Start();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpLeft);
  b.SetToolPosition(TToolPosition::fpTop);
  ASSERT_TRUE(Close());
  // The board moved from left to top, yet the stored 3 stays, because RememberToolPos is 0.
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"3");
}

TEST_F(BoardTest, AMultiUserLayoutStoresThePositionFromBeforeIt) {
  TfrmCanvas& b = Start();
  // Set by hand as the position to go back to. The close must store this one, 4 for fpRight, and
  // not the multi-user layout that is current.
  SingleUserToolPos = TToolPosition::fpRight;
  MultiUserCount = 2;
  b.SetToolPosition(TToolPosition::fpMulti);
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"4");
}
