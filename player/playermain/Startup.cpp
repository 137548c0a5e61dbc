// The life of the main window: creation, the language, the first show, the
// command-line open, a file handed over by a second start, the update
// messages, the close and the teardown.
#include "player/uPlayerMain.h"

#include "player/uFullScreen.h"

#include "platform/CaptureDevices.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/MediaPlayer.h"
#include "player/uConfig.h"
#include "player/uLang.h"
#include "player/uUpdateThread.h"
#include "shared/uProgress.h"
#include "shared/uToolkitTexts.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProxyStyle>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <fstream>
#include <sstream>

namespace veltra::player {

std::u16string ReceivedFile;
QRect RestoreBounds;
bool UpdateAvailable = false, UpdateAccepted = false;
std::u16string UpdateServer;

namespace {

// Tool tips appear after 300 ms over the player's buttons.
class TPlayerStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 300;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The progress window takes the player's font and texts.
void ProgressFont(QWidget* w) { player::SetFormFont(w); }
TfrmProgress::TTexts ProgressTexts() {
  return {QLang(u"Progress", 1100), QLang(u"Progress", 1101), QLang(u"Common", 2)};
}

}  // namespace

std::filesystem::path DefaultAppDataFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return std::filesystem::path(base.toStdU16String()) / "VeltraPlayer";
}

int SupportedLanguageID(int id) { return NarrowLanguageID(id); }

TfrmPlayerMain::TfrmPlayerMain(std::vector<std::u16string> commandLine, TPlayerEnvironment environment)
    : QWidget(nullptr, Qt::Window),
      platform::TMessageWindow(u"TfrmPlayerMain", this),
      FCommandLine(std::move(commandLine)),
      FEnvironment(std::move(environment)) {
  frmPlayerMain = this;
  if (FEnvironment.SettingsFolder.empty()) FEnvironment.SettingsFolder = PlayerSettingsFolder();
  if (FEnvironment.ProgramFolder.empty()) FEnvironment.ProgramFolder = platform::ProgramFolder();
  if (FEnvironment.AppDataFolder.empty()) FEnvironment.AppDataFolder = DefaultAppDataFolder();

  // A close request from another program closes the window, as it always has.
  OnMessage(platform::WM_CLOSE, [this](platform::TMessage&) { close(); });
  OnMessage(platform::WM_COPYDATA, [this](platform::TMessage& m) { WMCopyData(m); });
  OnMessage(WM_OPEN_RECEIVED, [this](platform::TMessage& m) { WMOpenReceived(m); });
  OnMessage(WM_UPDATE_ACCEPTED, [this](platform::TMessage& m) { WMUpdateAccepted(m); });
  OnMessage(WM_SERVER_LIST, [this](platform::TMessage& m) { WMServerList(m); });
  OnMessage(WM_STOP_PLAY, [this](platform::TMessage& m) { WMStopPlay(m); });
  OnMessage(WM_PLAY_TICK, [this](platform::TMessage& m) { WMPlayTick(m); });
  OnMessage(WM_MUTE_ON, [this](platform::TMessage& m) { WMMuteImage(m); });
  OnMessage(WM_MUTE_OFF, [this](platform::TMessage& m) { WMMuteImage(m); });
  for (std::uint32_t k = 0; k < 3; ++k)
    OnMessage(WM_USER_TICK1 + k, [this](platform::TMessage& m) { WMUserTick(m); });
  for (std::uint32_t t = 0; t < 4; ++t)
    OnMessage(WM_TRACK_TICK0 + t, [this](platform::TMessage& m) { WMTrackTick(m); });

  CreateWidgets();
  CreateTransport();
  FormCreate();
}

TfrmPlayerMain::~TfrmPlayerMain() {
  FormDestroy();
  if (frmPlayerMain == this) frmPlayerMain = nullptr;
}

void TfrmPlayerMain::FormCreate() {
  // 1.
  LoadPlayerConfig(FEnvironment.SettingsFolder);
  // 2.
  SelectLanguage();
  // 3.
  SetFormFont(this);
  TfrmProgress::SetLanguageHooks(&ProgressFont, &ProgressTexts);
  // 4.
  setWindowTitle(QStringLiteral("VeltraPlayer"));
  FirstShow = true;
  if (!dynamic_cast<TPlayerStyle*>(QApplication::style())) QApplication::setStyle(new TPlayerStyle);
  // 5.
  CreateMediaPlayer();
  // 6. The data folder holds the lists of play folders and recent files; a
  //    new account has none, and every open would fail without it.
  AppDataFolder = FEnvironment.AppDataFolder.u16string();
  if (AppDataFolder.empty() || AppDataFolder.back() != u'/') AppDataFolder.push_back(u'/');
  std::error_code ec;
  std::filesystem::create_directories(FEnvironment.AppDataFolder, ec);
  if (ec) WriteTrace(u"The player's data folder cannot be made: " + AppDataFolder);
  // 7.
  DeleteOldWorkFolders();
  // Lessons downloaded by a player that ended without clearing them (those
  // of a player that runs now stay).
  if (TempFolder.empty()) InitTempPath();
  if (!TempFolder.empty()) ClearStaleDownloads(std::filesystem::path(TempFolder));
  // 8.
  LoadButtonPictures();
}

void TfrmPlayerMain::SelectLanguage() {
  LanguageID = Language != 0 ? Language : platform::SystemDefaultLangID();
  // The 8-bit texts of the older headers and record files are in the code
  // page of the language in use.
  platform::SetActiveCodePage(platform::CodePageForLanguage(LanguageID));
  ApplyLanguage(SupportedLanguageID(LanguageID));
  // Message boxes and every other window read in the language's order too.
  ApplyReadingOrder(LanguageID);
}

void TfrmPlayerMain::ApplyLanguage(int LCID) {
  // The forms are laid out in code, the same for every language; a language
  // without its file falls back to English, as a missing layout module did.
  if (FindLanguageFile(LCID, FEnvironment.ProgramFolder).empty()) LCID = 1033;
  LoadLanguage(LCID, FEnvironment.ProgramFolder);
  // Message boxes name their standard buttons in the language too.
  const auto code = std::filesystem::path(LanguageFileName(LCID)).stem().u16string();
  InstallToolkitTexts(code, {Lang(u"Common", 1), Lang(u"Common", 2), Lang(u"Common", 4)});
}

void TfrmPlayerMain::CreateMediaPlayer() {
  if (MediaPlayer) return;
  MediaPlayer = std::make_unique<platform::TWindowsMediaPlayer>(pnlMediaPlayer);
  MediaPlayer->setObjectName(QStringLiteral("SmallPlayer"));
  pnlMediaPlayer->layout()->addWidget(MediaPlayer.get());
  MediaPlayer->SetOnOpenStateChange([this](platform::TOpenState s) {
    MediaPlayerOpenStateChange(static_cast<int>(s));
    MediaOpenStateChanged(static_cast<int>(s));
  });
  MediaPlayer->SetOnPlayStateChange([this](platform::TPlayState s) { MediaPlayerPlayStateChange(static_cast<int>(s)); });
  MediaPlayer->SetOnEndOfStream([this] { MediaPlayerEndOfStream(); });
  MediaPlayer->SetOnBuffering([this](bool start) { MediaPlayerBuffering(start); });
  // Without a sound output the lesson plays on the silent one; the user
  // hears about it once, while it plays.
  MediaPlayer->SetOnAudioOutputLost(
      [this] { ShowNotice(111, platform::MB_TOPMOST | platform::MB_ICONWARNING); });
  MediaPlayer->SetOnMouseMove(
      [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { MediaPlayerMouseMove(x, y); });
}

void TfrmPlayerMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored by the window manager is not shown anew.
  if (!event->spontaneous()) FormShow();
}

void TfrmPlayerMain::FormShow() {
  if (FirstShow) {
    FirstShow = false;
    // 1.
    AudioDeviceList = platform::ListCaptureDeviceNames(platform::TCaptureDeviceKind::Audio);
    VideoDeviceList = platform::ListCaptureDeviceNames(platform::TCaptureDeviceKind::Video);
    // 2. The speaker's volume and mute.
    SetUpVolume();
    // 3. Qt paints every widget double-buffered.
    // 4. The note list takes no keys of its own and shows its thumbnails
    //    above their captions.
    InstallNotesListProc();
    // 5.
    PlaceTrackBars();
    // 6.
    NoteFileList.clear();
    CacheNoteList.clear();
    ClearBookmarkList();
    // 7.
    InitTempPath();
    // 8.
    LoadRecentFiles();
    // 9.
    nbSmall->setCurrentWidget(tsSmallDummy);
    nbBig->setCurrentWidget(tsBigNotes);
    AdvPageControl1->setCurrentIndex(0);
    // 10.
    SetLanguageTexts();
    UpdateControls();
    // 11. (TPlayerStyle)
    // 12. The whole screen, less a task bar at its bottom edge.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect all = screen->geometry(), free = screen->availableGeometry();
      const bool bottomBar = free.top() == all.top() && free.left() == all.left() && free.right() == all.right() &&
                             free.bottom() < all.bottom();
      setGeometry(bottomBar ? QRect(all.left(), all.top(), all.width(), free.bottom() - all.top() + 1) : all);
    }
    // Under a window manager the rectangle is the frame's, as the window
    // manager's own maximised state gives it: the title bar and its close
    // button stay on the screen. Without one the state changes nothing.
    // Only a real display has a window manager to ask.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    // 13.
    RestoreBounds = geometry();
    // The side pane as wide as its texts need in this language.
    const int left = LeftPaneWidth(kDesignedLeftPaneWidth);
    Splitter->setSizes({left, width() - Splitter->handleWidth() - left});
    // 14. A new updater left in "temp" by the last update replaces the old one.
    const auto pending = FEnvironment.ProgramFolder / "temp" / "AutoUpdate";
    std::error_code ec;
    if (std::filesystem::is_regular_file(pending, ec))
      std::filesystem::copy_file(pending, FEnvironment.ProgramFolder / "AutoUpdate",
                                 std::filesystem::copy_options::overwrite_existing, ec);
    // 15. No update check starts at start-up.
    // The command-line file is opened once, after the first show; a later
    // show (back from a full-screen view) must not open it again.
    if (!FCommandLine.empty()) tmpOpenContents.SetEnabled(true);
  }
  btnPrint->hide();
  LayoutMediaPanel();
}

void TfrmPlayerMain::SetLanguageTexts() {
  btnSelStart->SetHint(QLang(u"Hint", 300));
  btnSelEnd->SetHint(QLang(u"Hint", 301));
  btnSelClear->SetHint(QLang(u"Hint", 302));
  btnPlay->SetHint(QLang(u"Hint", 303));
  btnStop->SetHint(QLang(u"Hint", 305));
  btnPrev->SetHint(QLang(u"Hint", 306));
  btnNext->SetHint(QLang(u"Hint", 307));
  btnSwap->SetHint(QLang(u"Hint", 308));
  btnEntireVideo->SetHint(QLang(u"Hint", 309));
  btnEntireNote->SetHint(QLang(u"Hint", 310));
  btnConfig->SetHint(QLang(u"Hint", 311));
  btnOpen->SetHint(QLang(u"Hint", 312));
  btnVideoSizeOringin->SetHint(QLang(u"Hint", 313));

  lblBookmarkView->setText(QLang(u"Bookmark", 403));
  cbBookmarkView->clear();
  cbBookmarkView->addItems({QLang(u"Bookmark", 404), QLang(u"Bookmark", 405), QLang(u"Bookmark", 406)});
  cbBookmarkView->setCurrentIndex(0);
  lblBookmarkEdit->setText(QLang(u"Bookmark", 407));
  lblBookmarkAdd->setText(QLang(u"Bookmark", 402));
  lvBookmark->setHeaderLabels({QLang(u"Bookmark", 409), QLang(u"Bookmark", 410), QLang(u"Bookmark", 411)});

  lblRecentFileAllCheck->setText(QLang(u"RecentFiles", 500));
  lblRecentFileDelete->setText(QLang(u"RecentFiles", 501));
  lvRecentFile->setHeaderLabels(
      {QLang(u"RecentFiles", 502), QLang(u"RecentFiles", 503), QLang(u"RecentFiles", 504)});

  lblNotesListView->setText(QLang(u"Note", 1100));
  // Refilling the box is not a change of view by the user.
  const QSignalBlocker quiet(cbNotesListView);
  cbNotesListView->clear();
  cbNotesListView->addItems({QLang(u"Note", 1101), QLang(u"Note", 1102), QLang(u"Note", 1103)});
  cbNotesListView->setCurrentIndex(0);
  lvNotes->setHeaderLabels({QLang(u"Note", 1104), QLang(u"Note", 1105)});

  AdvPageControl1->setTabText(0, QLang(u"TabControl", 800) + QStringLiteral("  "));
  AdvPageControl1->setTabText(1, QLang(u"TabControl", 801) + QStringLiteral("  "));
  AdvPageControl1->setTabText(2, QLang(u"TabControl", 802) + QStringLiteral("  "));
  // The mute picture shows the system's mute state.
  if (!jtVolume->isHidden() && SpeakerEndpointVolume)
    if (const auto muted = SpeakerEndpointVolume->GetMute())
      platform::SendMessage(Handle(), *muted ? WM_MUTE_ON : WM_MUTE_OFF, 0, 0);
}

void TfrmPlayerMain::tmpOpenContentsTimer() {
  tmpOpenContents.SetEnabled(false);
  if (!FCommandLine.empty()) OpenFile(FCommandLine.front());
}

void TfrmPlayerMain::WMCopyData(platform::TMessage& Message) {
  // The sender learns that the file arrived (it retries otherwise).
  Message.Result = 1;
  platform::SetForegroundWindow(Handle());
  const auto* data = reinterpret_cast<const platform::COPYDATASTRUCT*>(Message.LParam);
  if (!data || !data->lpData) return;
  // The path ends at its first zero unit, and never beyond the bytes sent.
  const auto* units = static_cast<const char16_t*>(data->lpData);
  const std::size_t count = data->cbData / 2;
  std::u16string path;
  for (std::size_t i = 0; i < count && units[i] != u'\0'; ++i) path.push_back(units[i]);
  // An empty path only brought the window to the front. Any other is
  // opened: the open knows a lesson by its content, whatever its name, and
  // tells the user about a file it cannot play.
  if (path.empty()) return;
  ReceivedFile = path;
  platform::PostMessage(Handle(), WM_OPEN_RECEIVED, 0, 0);
}

void TfrmPlayerMain::WMOpenReceived(platform::TMessage&) {
  if (FOpenRunning) {
    // An open is running (its progress window lets messages through): this
    // one follows when it is done.
    QTimer::singleShot(100, this, [this] { platform::PostMessage(Handle(), WM_OPEN_RECEIVED, 0, 0); });
    return;
  }
  OpenFile(ReceivedFile);
}

void TfrmPlayerMain::WMUpdateAccepted(platform::TMessage&) {
  UpdateAccepted = true;
  close();
}

void TfrmPlayerMain::WMServerList(platform::TMessage&) {
  const auto list = FEnvironment.ProgramFolder / "ServerList.dat";
  std::ifstream in(list, std::ios::binary);
  if (!in) return;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (ServerIndex == -1) ServerIndex = 0;
  if (ServerIndex < 0 || ServerIndex >= static_cast<int>(lines.size())) return;
  std::string first = lines[static_cast<std::size_t>(ServerIndex)];
  first = first.substr(0, first.find(';'));
  const auto b = first.find_first_not_of(" \t");
  const auto e = first.find_last_not_of(" \t");
  UpdateServer = b == std::string::npos
                     ? std::u16string()
                     : platform::FromCodePage(first.substr(b, e - b + 1), platform::ActiveCodePage());
  if (UpdateServer.empty()) return;
  // The check of the chosen server: the only way the player's check runs.
  FUpdateThread.reset();
  FUpdateThread = std::make_unique<TUpdateThread>(Handle(), this);
  FUpdateThread->isGetList = false;
  FUpdateThread->UpdateServer = UpdateServer;
  FUpdateThread->ProgramFolder = FEnvironment.ProgramFolder;
  FUpdateThread->TempFolder = std::filesystem::path(TempFolder);
  FUpdateThread->start();
}

void TfrmPlayerMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TfrmPlayerMain::FormClose() {
  try {
    // 1.
    Closing = true;
    // 2.
    if (MediaPlayer) {
      tmrPause.SetEnabled(false);
      SaveBookmark();
      MediaPlayer->SetOnPlayStateChange({});
      StopTimers();
    }
    // 3.
    if (!SavePlayerConfig(FEnvironment.SettingsFolder)) WriteTrace(u"The player's Config.ini could not be written");
    SaveRecentFiles();
    // 4. The board learns that the player has gone.
    if (const platform::HWND board = platform::FindWindow(u"TfrmCanvas", u""))
      platform::PostMessage(board, WM_PLAYER_CLOSED, 0, 0);
    // 5.
    const auto updater = FEnvironment.ProgramFolder / "AutoUpdate";
    if (UpdateAvailable && UpdateAccepted && IsSafeUpdaterAddress(UpdateServer) &&
        std::filesystem::is_regular_file(updater)) {
      QProcess::startDetached(QString::fromStdString(updater.string()), {QStringLiteral("2") + Q(UpdateServer)});
    }
  } catch (const std::exception& e) {
    WriteTrace(u"FormClose: " + platform::Utf8ToUtf16(e.what()));
  } catch (...) {
  }
}

void TfrmPlayerMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  FUpdateThread.reset();
  StopNoteListThread();
  // No tick may be posted to the window once it is going.
  StopTimers();
  // 1.
  AudioDeviceList.clear();
  VideoDeviceList.clear();
  // 2.
  TearDownVolume();
  // 4. The control lets go of the media file before its folder goes.
  if (MediaPlayer) {
    MediaPlayer->SetOnOpenStateChange({});
    MediaPlayer->SetOnPlayStateChange({});
    MediaPlayer->SetOnEndOfStream({});
    MediaPlayer->close();
    MediaPlayer.reset();
  }
  // 5.
  for (std::u16string* folder : {&WorkFolder, &CacheFolder, &CacheFolder2}) {
    std::error_code ec;
    if (!folder->empty() && std::filesystem::is_directory(std::filesystem::path(*folder), ec))
      DeleteFolder(*folder);
  }
  TfrmProgress::SetLanguageHooks(nullptr, nullptr);
}

void TfrmPlayerMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutMediaPanel();
  PlaceTrackBars();
  if (!FirstShow && FViewMode != TViewMode::vmEntireVideo) RestoreBounds = geometry();
  WindowSizing();
}

}  // namespace veltra::player
