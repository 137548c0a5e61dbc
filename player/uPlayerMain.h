// TfrmPlayerMain: the player's main window (class name "TfrmPlayerMain").
// It owns the media-player control, whose position is the clock of the
// replay, the button bar, the side pane with the small view and the note,
// bookmark and recent-file pages, and the large note view; it opens contents
// files (unpacking them into the play folder and handing them to the loader
// of their version) and answers the window messages of the timers, of a
// second start and of the update check. Its implementation is split by
// concern under player/playermain/.
#pragma once

#include "platform/Archive.h"
#include "platform/HttpClient.h"
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "platform/Volume.h"
#include "player/uContents41181.h"
#include "player/uContents411710.h"
#include "player/uContents43.h"
#include "player/uDownloadFolder.h"
#include "player/uLessonMedia.h"
#include "player/uMediaControl.h"
#include "player/uPlay41181.h"
#include "player/uPlay411710.h"
#include "player/uPlay43.h"
#include "player/uPub.h"
#include "player/uReplayEngine.h"
#include "player/VorskTracker.h"
#include "shared/PngImageButton.h"

#include <QPointer>
#include <QRect>
#include <Qt>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QPainter;
class QKeyEvent;
class QComboBox;
class QLabel;
class QMessageBox;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace veltra::platform {
class TWindowsMediaPlayer;
}

namespace veltra::player {

class TUpdateThread;  // player/uUpdateThread.h

// Message numbers of the player.
constexpr std::uint32_t WM_PLAY_TICK = platform::WM_USER + 100;     // main timer; the smoothing pen's refresh
constexpr std::uint32_t WM_STOP_PLAY = platform::WM_USER + 102;     // end of the media
constexpr std::uint32_t WM_PLAYER_CLOSED = platform::WM_USER + 103;  // posted to the board at close
constexpr std::uint32_t WM_OPEN_RECEIVED = platform::WM_USER + 104;  // open ReceivedFile
constexpr std::uint32_t WM_UPDATE_ACCEPTED = platform::WM_USER + 105;
constexpr std::uint32_t WM_MUTE_ON = platform::WM_USER + 106;
constexpr std::uint32_t WM_MUTE_OFF = platform::WM_USER + 107;
constexpr std::uint32_t WM_SERVER_LIST = platform::WM_USER + 108;
constexpr std::uint32_t WM_USER_TICK1 = platform::WM_USER + 110;  // ..+112: pen users 1..3 of 4.1.18
constexpr std::uint32_t WM_TRACK_TICK0 = platform::WM_USER + 200;  // ..+203: 4.3 tracks 0..3, LParam the track

// What a second start hands over: WM_COPYDATA with dwData 0 and the path as
// zero-terminated UTF-16.
constexpr std::uint64_t kHandOverData = 0;

// The left pane's width as the window was designed (its texts may need more).
constexpr int kDesignedLeftPaneWidth = 333;

// Program-wide state of the main window.
extern std::u16string ReceivedFile;  // the path received from a second start
extern QRect RestoreBounds;          // the window rectangle to return to
extern bool UpdateAvailable, UpdateAccepted;
extern std::u16string UpdateServer;

// Where the player finds what lies outside it; the program uses the
// defaults, tests point them at their own folders.
struct TPlayerEnvironment {
  std::filesystem::path SettingsFolder;  // empty: <documents>/VeltraPlayer
  std::filesystem::path ProgramFolder;   // empty: the executable's folder
  std::filesystem::path AppDataFolder;   // empty: the player's data folder (XDG data folder + "VeltraPlayer")
};

// The player's data folder of this user (not created here).
std::filesystem::path DefaultAppDataFolder();

// The supported language that stands for a language id (its texts and
// form layouts); 1033 for every id without one.
int SupportedLanguageID(int id);

// A panel whose children are placed by a layout routine whenever it is
// resized (the aligned panels of the form).
class TPanel : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// A paint box: a plain surface whose painting and size changes are handled
// by its form.
class TPaintBox : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&, const QRect&)> OnPaint;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

class TfrmFullScreen;
class TfrmToolFrontForm;

// What the player's bars share: the skin pictures "<base>_back",
// "<base>_track" and "<base>_thumb" (colours matching the dark bars without
// them), the played part filled, no caption, a thumb 10 pixels wide on a
// track 6 pixels high.
void SetUpTrackBar(TVorskTracker& bar, std::u16string_view base);

class TfrmPlayerMain : public QWidget, public platform::TMessageWindow {
 public:
  // Makes the window and runs FormCreate; the first show runs FormShow.
  explicit TfrmPlayerMain(std::vector<std::u16string> commandLine, TPlayerEnvironment environment = {});
  // Runs FormDestroy.
  ~TfrmPlayerMain() override;

  // ---- life of the window
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void SelectLanguage();
  void ApplyLanguage(int LCID);
  void SetLanguageTexts();
  void PlaceTrackBars();
  void tmpOpenContentsTimer();
  void CreateMediaPlayer();

  // ---- messages
  void WMCopyData(platform::TMessage& Message);
  void WMOpenReceived(platform::TMessage& Message);
  void WMUpdateAccepted(platform::TMessage& Message);
  void WMServerList(platform::TMessage& Message);
  void WMStopPlay(platform::TMessage& Message);
  void WMPlayTick(platform::TMessage& Message);
  void WMUserTick(platform::TMessage& Message);
  void WMTrackTick(platform::TMessage& Message);
  void WMMuteImage(platform::TMessage& Message);

  // ---- volume and mute of the speaker (playermain/Volume.cpp)
  void SetUpVolume();
  void TearDownVolume();
  // The system's volume or mute changed (here or elsewhere): show it.
  void VolumeChanged();
  void ChangeMuteBtn();
  void ShowMuteImages(bool muted);
  void btnMuteClick();
  void jtVolumeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void jtVolumeMouseUp();
  void ApplyVolumeBar();
  // A volume bar of either window was let go at Value: the system takes it
  // and both bars show it (both go back to the system's volume when the
  // system refuses it).
  void ApplyVolumeBar(double Value);
  void UpVolume();
  void DownVolume();

  // ---- opening a contents file
  void btnOpenClick();
  void OpenFile(const std::u16string& FileName);
  // True when the file was supported and loaded. A file refused by its
  // header leaves the open contents as it was; a failure after that point
  // leaves no contents open.
  bool OpenContents(const std::u16string& FileName);
  [[nodiscard]] std::uint8_t DetectContentsVersion(const std::u16string& FileName);
  void ExtractContents(const std::u16string& FileName);
  void PrepareNewContents();
  void ClearContents();
  void UpdateCaption();
  void LoadMediaFile();
  void ZipProgress(const platform::TZipProgress& progress);
  void ZipTotalProgress(int Percent);
  // OpenDescriptor's work; may throw on what it reads.
  std::u16string ReadAndDownload(const std::u16string& FileName);

  // ---- what the opening and the close call in the other parts of the
  // player (web launch, volume); each does what its part needs of it so far
  // Reads and deletes the descriptor (a regular file only: anything else
  // is told and left alone), then downloads the lesson it names into the
  // player's download folder behind the progress window (Cancel stops it);
  // the downloaded file's path, or empty with the reason told to the user.
  // Anything unreadable in the descriptor is told, never thrown.
  [[nodiscard]] std::u16string OpenDescriptor(const std::u16string& FileName);
  // The download's bounds: a connect within 10 s; the body streamed through
  // a buffer of 4 MB, given up when nothing came for a minute, and capped
  // by the free disk space and a lesson's plausible size (and by
  // MaxBodyBytes when that is set); a whole day for a slow link.
  platform::THttpOptions WebDownloadOptions{10000, 24 * 3600 * 1000, -1, std::int64_t{4} << 20, 60 * 1000};
  // What a download leaves free on the disk: the lesson is unpacked there.
  std::int64_t WebDownloadKeepFreeBytes = std::int64_t{64} << 20;
  // The downloaded lesson goes once its open has ended, whatever the end:
  // it has been unpacked into the play folder, or cannot be played.
  void DropDownloadedLesson();

  // ---- bookmarks and the last viewing position (playermain/Bookmarks.cpp)
  // The lesson file being opened: its bookmarks and position are stored
  // back into this file only, never into another one that takes its path.
  void RememberContentsArchive(const std::u16string& FileName);
  // The stored bookmarks of the lesson just opened (those kept for this
  // session when its file could not take them).
  void LoadBookmark();
  // Stores the bookmarks and the viewing position of the open lesson into
  // its archive, when they changed; what cannot be stored is kept for the
  // session and the user is told once.
  void SaveBookmark();
  // The offer to go on at the stored viewing position.
  void ShowViewTime();
  void FillBookmarkList();
  void FillBookmarkItems(int W, int H);
  void AddBookmarkItem(int W, int H);
  void lblBookmarkAddClick();
  void lblBookmarkEditClick();
  void lvBookmarkDblClick();
  void cbBookmarkViewChange();
  // The bookmarks of the open lesson can be written into its file: a local
  // lesson whose file is there, not read-only and still the file opened.
  [[nodiscard]] bool CanStoreBookmarks() const;

  // ---- recent files (playermain/RecentFiles.cpp)
  void AddRecentFile();
  void LoadRecentFiles();
  void SaveRecentFiles();
  void lvRecentFileDblClick();
  void imgRecentFileDeleteClick();
  void lblRecentFileAllCheckClick();
  void chkRecentFileAllCheckClick();

 private:
  struct TBookmarkState;
  struct TBookmarkStateDeleter {
    void operator()(TBookmarkState* state) const;
  };
  [[nodiscard]] TBookmarkState& Bookmarks();
  void TellBookmarksNotStored(int MessageKey);
  std::unique_ptr<TBookmarkState, TBookmarkStateDeleter> FBookmarkState;
  // The viewing position was resumed as the media opened: the start of the
  // first play range does not take its place when the media is ready.
  bool FViewTimeResumed = false;

 public:
  // ---- settings (playermain/Config.cpp)
  // The settings dialog, modal; its choices become the settings on OK.
  void btnConfigClick();

  // ---- views, zoom and painting (playermain/Views.cpp)
  void SetViewMode(TViewMode Value);
  [[nodiscard]] TViewMode ViewMode() const { return FViewMode; }
  void LayoutMediaPanel();
  // Gives the replay the size of the view that shows the note (the large
  // view, the small one when swapped, the full-screen one) and repaints it.
  void ResizeCanvasBmp();
  // Repaints what the replay changed since the last call (its dirty
  // rectangles, the whole view, the scroll position it wants).
  void ShowViewChanges();
  // Repaints every note view (large, small, full screen) whole and scrolls
  // the note view to the top.
  void RepaintNoteViews();
  // Puts a finished note picture (a file) in NoteBmp and shows it; false
  // when the file cannot be read (NoteBmp stays as it was).
  bool LoadNoteBmp(const std::filesystem::path& file);
  void btnSwapClick();
  void btnEntireNoteClick();
  void btnEntireVideoClick();
  void btnVideoSizeOringinClick();
  void tmrSwapTimer();
  void tmrEntireNoteTimer();
  // Splitter: a new left-pane width is accepted or refused; the notices of
  // a finished move lay the pane out.
  [[nodiscard]] bool SplitterCanResize(int NewSize);
  void SplitterMoved(bool hasSender);
  void ApplySplitterLayout(int Mode);
  // The left pane's width for a layout that asks for Designed pixels: at
  // least what the pane's pages need for all their texts to show whole, at
  // most what leaves the large view its minimum.
  [[nodiscard]] int LeftPaneWidth(int Designed);
  void MediaPlayerMouseMove(int X, int Y);
  void MediaPlayerBuffering(bool Start);
  void pbBigPaint(QPainter& canvas, const QRect& area);
  void pbSmallPaint(QPainter& canvas, const QRect& area);
  // Draws the contents logo onto the bitmap at its place and transparency.
  void DrawLogo(platform::TBitmap32& Bmp);
  // The paint box that shows the note now (the large view, the small one
  // when swapped, the full-screen one); null while none does.
  [[nodiscard]] TPaintBox* NoteViewBox() const;
  // The full-screen note window while the notes are shown full screen.
  [[nodiscard]] TfrmFullScreen* FullScreen() const { return FFullScreen.get(); }
  // The tool bar of the full-screen views (made when first wanted).
  [[nodiscard]] TfrmToolFrontForm& ToolFront();
  // The tool bar, while it is up, shows what this window shows now; nothing
  // once the window is closing.
  void UpdateToolFront();

  // ---- note list and note navigation (playermain/NoteList.cpp)
  [[nodiscard]] int CurrNote() const { return FCurrNote; }
  void SetCurrNote(int Value);
  void SetNoteIndex();
  void FocusNotes();
  // The time text of a note (1-based number) from the open version's player.
  [[nodiscard]] std::u16string GetNoteTime(int NoteNo);
  void StartNoteListThread();
  // Ends a running thumbnail pass, waits for it and empties the list: the
  // lists and folders the pass was made from may be replaced afterwards.
  void StopNoteListThread();
  void lvNotesDblClick();
  void btnPrevClick();
  void btnNextClick();
  void cbNotesListViewChange();
  // Sets the note list up once (at the first show): key presses in the list
  // itself are ignored while the window's own keys still work, and the
  // thumbnails stand above their captions. Further calls do nothing.
  void InstallNotesListProc();
  // Window-thread side of the thumbnail pass: the newest finished note, the
  // whole list again from the saved pictures, one thumbnail item (the last
  // picture), all of them.
  void ShowNewThumbnail43();
  void RebuildNoteThumbnails43();
  void AddThumbnailItem43(int W, int H);
  void AddAllThumbnailItems43(int W, int H);
  // A thumbnail pass is under way: from its start until the window has
  // taken its end.
  [[nodiscard]] bool NoteListPassRunning() const;

 private:
  struct TNoteListPass;
  struct TNoteListPassDeleter {
    void operator()(TNoteListPass* pass) const;
  };
  void NotePictureReady(std::uint64_t pass, int noteIndex, const std::u16string& fileName);
  void NoteListPassEnded(std::uint64_t pass);
  void ApplyNotesListView();
  [[nodiscard]] bool NotePicturesComplete() const;
  std::unique_ptr<TNoteListPass, TNoteListPassDeleter> FNoteListPass;
  std::uint64_t FNoteListPassNo = 0;  // the pass whose results the list takes
  QObject* FNotesKeyFilter = nullptr;

 public:

  // ---- the playback clock and the transport (playermain/Transport.cpp)
  // The media control the transport drives: the one set by
  // SetMediaControl, else the media-player control; null without either.
  [[nodiscard]] IMediaControl* Media() const;
  // Puts another media control in place of the media-player control (null:
  // back to it). The caller keeps it alive while it is set and delivers its
  // events to the Media* handlers below.
  void SetMediaControl(IMediaControl* control);
  // One 1 ms timer per writer (track) that has something to play, the main
  // writer always; each posts its tick message, every tenth tick steps.
  void StartTrackTimers();
  void StopTimers();
  void TrackTick(int Index);
  void UpdateControls();
  void PrepareReplay();
  void ResumePlay();
  void btnPlayClick();
  void btnStopClick();
  void btnSelStartClick();
  void btnSelEndClick();
  void btnSelClearClick();
  void jtMediaTrackerMouseDown();
  void jtMediaTrackerMouseUp();
  void tmrPauseTimer();
  // Pos is a media position; the bar shows it as bar time.
  void JumpContents(double Pos, bool isFromNoteList);
  void JumpContentsSimulate(double Pos, bool isFromNoteList);
  void MediaPlayerOpenStateChange(int NewState);
  void MediaPlayerPlayStateChange(int NewState);
  void MediaPlayerEndOfStream();
  // Keyboard; true when the key was taken.
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool FormKeyPress(QChar Key);
  // The bar time of a media position and back: with play ranges the bar
  // counts only the time inside the ranges, without them both are the same.
  [[nodiscard]] double BarToMediaPos(double value) const;
  [[nodiscard]] double MediaPosToBar(double pos) const;
  // Where the replay stands, as a media position (what the viewing time
  // keeps): the bar value mapped back to the media.
  [[nodiscard]] double ViewingPosition() const;
  // The position shown on the bar and the time label.
  void ShowPlayPosition();

  // ---- a lesson whose media cannot be played (playermain/MediaCheck.cpp)
  // Opens the media file of the open lesson in the media-player control; a
  // file that is missing or cannot be played is told to the user and the
  // lesson plays on a clock of its own (PlayWithoutMedia).
  void OpenLessonMedia();
  // The media-player control's open state changed: an open that failed, or
  // media that broke off, is told and replaced by the lesson's own clock.
  void MediaOpenStateChanged(int NewState);
  // Plays the lesson on its own clock once the window is idle, telling the
  // message (a key of section "Messages") in a notice while it plays;
  // nothing while a caller's control stands in for the media player or the
  // clock already runs.
  void PlayWithoutMedia(int MessageKey);
  // The lesson's own clock is given up (a new open, a failed one, closing).
  void DropLessonClock();
  [[nodiscard]] TLessonClock* LessonClock() const { return FLessonClock.get(); }

  // ---- notices (playermain/Notices.cpp)
  // Tells the user what the replay does not wait for (a key of section
  // "Messages", the style of a message box): the notice stays in front of
  // the window until dismissed while the lesson plays on. A text already
  // shown and not yet dismissed is not shown again.
  void ShowNotice(int MessageKey, std::uint32_t Style);
  // The notices shown and not yet dismissed, oldest first.
  [[nodiscard]] std::vector<QWidget*> Notices() const;
  // Puts the notices in front of the window again (after it was raised).
  void RaiseNotices();
  // Puts a notice in the side pane's lower corner.
  void PlaceNotice(QWidget* box);

 private:
  std::unique_ptr<TLessonClock> FLessonClock;
  std::vector<QPointer<QMessageBox>> FNotices;

 public:
  // ---- components
  TPanel* pnlBar;
  QLabel* imgBarBack;
  TPngImageButton *btnPlay, *btnStop, *btnPrev, *btnNext, *btnOpen;
  QLabel *Image3, *Image4;
  TPngImageButton *btnEntireNote, *btnEntireVideo, *btnConfig, *btnPrint, *btnOriginSize1, *PngImageButton5;
  TPanel* Panel8;
  QLabel* Image2;
  TPngImageButton* btnMute;
  TVorskTracker* jtVolume;  // volume, 0 .. 100
  // Tells of the speaker's volume and mute changes while the window lives;
  // null without a sound server.
  std::unique_ptr<platform::TEndpointChangeWatch> AudioEndpointVolumeCallback;
  QLabel *lblTime, *lblSlash, *lblTotalTime;
  TPanel* pnlMediaTracker;
  QLabel* Image1;
  // The position bar: Value and Maximum in bar time, SelStart / SelEnd the
  // repeat range in bar time (-1 when not set); disabled while a range is set.
  TVorskTracker* jtMediaTracker;
  TPanel* Panel1;
  QSplitter* Splitter;
  TPanel* pnlLeft;
  TPanel* pnlSmallWrapper;
  QStackedWidget* nbSmall;
  QWidget *tsSmallVideo, *tsSmallNotes, *tsSmallDummy;
  QWidget* pnlSmallNoteWrapper;
  TPaintBox* pbSmall;
  TPngImageButton *btnSelStart, *btnSelEnd, *btnSelClear, *btnVideoSizeOringin, *btnSwap;
  TPanel* pnlNoteList;
  QTabWidget* AdvPageControl1;
  QTreeWidget* lvNotes;
  QComboBox* cbNotesListView;
  QLabel* lblNotesListView;
  QTreeWidget* lvBookmark;
  QComboBox* cbBookmarkView;
  QLabel *lblBookmarkView, *lblBookmarkEdit, *lblBookmarkAdd;
  QTreeWidget* lvRecentFile;
  QCheckBox* chkRecentFileAllCheck;
  QLabel *lblRecentFileAllCheck, *lblRecentFileDelete, *imgRecentFileDelete;
  TPanel* pnlClient;
  QStackedWidget* nbBig;
  TPanel* tsBigNotes;
  QScrollArea* ScrollBox1;
  TPaintBox* pbBig;
  QWidget* tsBigVideo;
  QWidget* pnlBigVideo;
  QWidget* pnlMediaPlayer;
  QWidget* pnlBuffering;
  QLabel* Image5;
  platform::TTimer tmrPause, tmpOpenContents, tmrSwap, tmrEntireNote, tmrWriteNo;

  // The media-player control (shown in pnlMediaPlayer); null until
  // CreateMediaPlayer and after FormDestroy.
  std::unique_ptr<platform::TWindowsMediaPlayer> MediaPlayer;

  // The document of an open 4.3 contents file, and its replay against the
  // media control's clock.
  player43::TContents43 Contents43;
  std::unique_ptr<player43::TPlayer43> Player43;
  // The same for a 4.1.18 or 4.2 contents file.
  player41::TContents41181 Contents41181;
  std::unique_ptr<player41::TPlayer41181> Player41181;
  // And for a 4.1.17 contents file.
  player41::TContents411710 Contents411710;
  std::unique_ptr<player41::TPlayer411710> Player411710;
  // The replay of the open contents, whatever its version; the 4.3 one
  // (empty) while no contents is open.
  [[nodiscard]] IReplayEngine* Replay() const;

  // Clock state: ticks received per track (-1 after its timer started) and
  // the steps run by the ticks.
  std::array<int, player43::kTrackCount> StepTickCount{-1, -1, -1, -1};
  std::array<std::int64_t, player43::kTrackCount> StepsRun{};
  [[nodiscard]] bool TrackTimerRunning(int track) const;

  bool FirstShow = true;
  int FCurrNote = 0;
  // Names of the capture devices, read at the first show.
  std::vector<std::u16string> AudioDeviceList, VideoDeviceList;

  const TPlayerEnvironment& Environment() const { return FEnvironment; }
  const std::vector<std::u16string>& CommandLine() const { return FCommandLine; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The window sees the keys of its controls first (its shortcut keys work
  // wherever the focus is in it).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateTransport();
  [[nodiscard]] bool HasPlayRanges() const;
  void SetPlayPictures(bool pause);
  void ShowFinishedNotePicture();
  void ShowJumpPosition(double Pos);
  void SetSelEndOfPlayer();
  void CreateWidgets();
  void ConnectControls();
  void LoadButtonPictures();
  void LayoutBar();
  void RunContentsLoader(const std::u16string& FileName);
  void DropContents();
  void ShowUnsupportedMessage();
  void ShowOpenError(const std::string& text);

  std::vector<std::u16string> FCommandLine;
  TPlayerEnvironment FEnvironment;
  TViewMode FViewMode = TViewMode::vmNone;
  bool FDestroyed = false;
  bool FOpenRunning = false;  // an open is under way; a received file waits for it
  // This player's folder for downloaded lessons, made by the first web
  // launch; removed with the window.
  TDownloadFolder FDownloads;
  // The update check made for a server list that arrived (none otherwise).
  std::unique_ptr<TUpdateThread> FUpdateThread;
  std::int64_t FZipTotal = 0, FZipDone = 0;
  IMediaControl* FMediaOverride = nullptr;
  std::unique_ptr<IMediaControl> FMediaAdapter;  // over MediaPlayer
  std::unique_ptr<player43::IPlayClock43> FClock;  // the replay's view of Media()
  std::array<std::unique_ptr<platform::TMultimediaTimer>, player43::kTrackCount> FTrackTimers;
  // The window's replay of each contents version (index: ContentsVersion).
  std::array<std::unique_ptr<IReplayEngine>, 4> FReplays;
  // Loads the play folder with the older formats' loader of the version.
  void LoadOlderContents();
  bool FMediaEventsDetached = false;
  bool FSelStartPending = false;  // "[" given, "]" not yet
  // The view the replay draws for: its paint box and size.
  TPaintBox* FViewBox = nullptr;
  QSize FViewSize;
  std::unique_ptr<TfrmFullScreen> FFullScreen;
  struct TToolFrontDeleter {
    void operator()(TfrmToolFrontForm* form) const;
  };
  std::unique_ptr<TfrmToolFrontForm, TToolFrontDeleter> FToolFront;
  // A window being resized is paused once and played again when the sizes
  // have settled.
  platform::TTimer FSizeSettled;
  void WindowSizing();
  void ExitSizeMove();
};

// The one main window, while it exists.
inline TfrmPlayerMain* frmPlayerMain = nullptr;

}  // namespace veltra::player
