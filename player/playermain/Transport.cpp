// The playback clock and the transport: the track timers and their ticks,
// which run the replay's steps against the media control's position; the
// reactions to the media control's states; play, pause, stop, the repeat
// range, the jumps, the enabling of the controls and the keyboard.
//
// The position bar counts bar time: with play ranges only the time inside
// the ranges, without them the media position itself. Every jump, key and
// range boundary maps between bar time and media position, so that a bar
// value is never taken for a media position.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"
#include "platform/Resources.h"
#include "player/uLang.h"
#include "shared/uTrace.h"

#include <QApplication>
#include <QComboBox>
#include <QSplitter>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>

namespace veltra::player {

namespace {

constexpr int kStopped = static_cast<int>(platform::TPlayState::psStopped);
constexpr int kPaused = static_cast<int>(platform::TPlayState::psPaused);
constexpr int kPlaying = static_cast<int>(platform::TPlayState::psPlaying);
constexpr int kReady = static_cast<int>(platform::TPlayState::psReady);
constexpr int kMediaOpen = static_cast<int>(platform::TOpenState::osMediaOpen);
// A step of a writer runs on every tenth tick of its 1 ms timer.
constexpr int kTicksPerStep = 10;

// The media-player control seen through the transport's interface.
class TMediaPlayerControl final : public IMediaControl {
 public:
  explicit TMediaPlayerControl(const std::unique_ptr<platform::TWindowsMediaPlayer>& player) : FPlayer(player) {}
  int PlayState() const override { return FPlayer ? static_cast<int>(FPlayer->playState()) : 0; }
  int OpenState() const override { return FPlayer ? static_cast<int>(FPlayer->openState()) : 0; }
  double Position() const override { return FPlayer ? FPlayer->currentPosition() : 0; }
  void SetPosition(double seconds) override {
    if (FPlayer) FPlayer->setCurrentPosition(seconds);
  }
  QString PositionString() const override { return FPlayer ? FPlayer->currentPositionString() : QString(); }
  double Duration() const override { return FPlayer ? FPlayer->duration() : 0; }
  QString DurationString() const override { return FPlayer ? FPlayer->durationString() : QString(); }
  int ImageSourceWidth() const override { return FPlayer ? FPlayer->imageSourceWidth() : 0; }
  void Play() override {
    if (FPlayer) FPlayer->play();
  }
  void Pause() override {
    if (FPlayer) FPlayer->pause();
  }
  void Stop() override {
    if (FPlayer) FPlayer->stop();
  }

 private:
  const std::unique_ptr<platform::TWindowsMediaPlayer>& FPlayer;
};

// The replay's clock: whatever media control the window drives. The replay
// stops the media at the repeat range's end the way the stop button does.
class TWindowClock final : public player43::IPlayClock43 {
 public:
  explicit TWindowClock(TfrmPlayerMain& window) : FWindow(window) {}
  int PlayState() const override { return FWindow.Media() ? FWindow.Media()->PlayState() : 0; }
  double Position() const override { return FWindow.Media() ? FWindow.Media()->Position() : 0; }
  void Play() override {
    if (FWindow.Media()) FWindow.Media()->Play();
  }
  void Pause() override {
    if (FWindow.Media()) FWindow.Media()->Pause();
  }
  void Stop() override { FWindow.btnStopClick(); }

 private:
  TfrmPlayerMain& FWindow;
};

class THourglass {
 public:
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

bool Idle(int state) { return state == kStopped || state == kPaused; }

}  // namespace

void TfrmPlayerMain::CreateTransport() {
  FMediaAdapter = std::make_unique<TMediaPlayerControl>(MediaPlayer);
  FClock = std::make_unique<TWindowClock>(*this);
  Player43 = std::make_unique<player43::TPlayer43>(Contents43, *FClock);
  Player41181 = std::make_unique<player41::TPlayer41181>(Contents41181, *FClock);
  Player41181->DrawLogo = [this](platform::TBitmap32& bmp) { DrawLogo(bmp); };
  FReplays[0] = MakeReplayEngine43(Contents43, *Player43);
  FReplays[1] = MakeReplayEngine41181(Contents41181, *Player41181);
  Player411710 = std::make_unique<player41::TPlayer411710>(Contents411710, *FClock);
  Player411710->DrawLogo = [this](platform::TBitmap32& bmp) { DrawLogo(bmp); };
  FReplays[2] = MakeReplayEngine411710(Contents411710, *Player411710);
  FReplays[3] = MakeReplayEngine43(Contents43, *Player43);
  tmrPause.SetOnTimer([this] { tmrPauseTimer(); });
  // Removed with the window.
  qApp->installEventFilter(this);
}

IMediaControl* TfrmPlayerMain::Media() const {
  if (FMediaOverride) return FMediaOverride;
  return MediaPlayer ? FMediaAdapter.get() : nullptr;
}

void TfrmPlayerMain::SetMediaControl(IMediaControl* control) { FMediaOverride = control; }

IReplayEngine* TfrmPlayerMain::Replay() const {
  const IReplayEngine* engine = ContentsVersion < FReplays.size() ? FReplays[ContentsVersion].get() : nullptr;
  return const_cast<IReplayEngine*>(engine ? engine : FReplays[0].get());
}

bool TfrmPlayerMain::HasPlayRanges() const {
  return ContentsVersion == 3 && Contents43.PlayRangeTotal != 0 && !Contents43.PlayRanges.empty();
}

double TfrmPlayerMain::BarToMediaPos(double value) const {
  if (!HasPlayRanges()) return value;
  const auto& ranges = Contents43.PlayRanges;
  double before = 0;
  for (const auto& r : ranges) {
    const double length = r.EndPos - r.StartPos;
    if (value <= before + length) return r.StartPos + std::max(0.0, value - before);
    before += length;
  }
  return ranges.back().EndPos;
}

double TfrmPlayerMain::MediaPosToBar(double pos) const {
  if (!HasPlayRanges()) return pos;
  // A position between two ranges stands at the start of the next one.
  double before = 0;
  for (const auto& r : Contents43.PlayRanges) {
    if (pos < r.StartPos) return before;
    if (pos <= r.EndPos) return before + pos - r.StartPos;
    before += r.EndPos - r.StartPos;
  }
  return before;
}

double TfrmPlayerMain::ViewingPosition() const { return BarToMediaPos(jtMediaTracker->Value()); }

// ---- timers and ticks

bool TfrmPlayerMain::TrackTimerRunning(int track) const {
  return track >= 0 && track < player43::kTrackCount && FTrackTimers[track] && FTrackTimers[track]->Running();
}

void TfrmPlayerMain::StartTrackTimers() {
  IReplayEngine* replay = Replay();
  if (!replay) return;
  for (int i = 0; i < player43::kTrackCount; ++i) {
    // The main writer's step also shows the position and stops at the
    // repeat range's end, so it ticks even in a lesson without drawing.
    if (!replay->Ticks(i)) continue;
    // A track that already ticks keeps its timer; the others still get theirs.
    if (TrackTimerRunning(i)) continue;
    auto timer = std::make_unique<platform::TMultimediaTimer>();
    const platform::HWND window = Handle();
    // The older formats' writers have the main timer's and the pen users'
    // messages; 4.3 tracks have one each.
    const std::uint32_t msg = ContentsVersion == 3 ? WM_TRACK_TICK0 + static_cast<std::uint32_t>(i)
                              : i == 0             ? WM_PLAY_TICK
                                                   : WM_USER_TICK1 + static_cast<std::uint32_t>(i - 1);
    if (!timer->Start(platform::TMultimediaTimer::kMinPeriodMs,
                      [window, msg, i] { platform::PostMessage(window, msg, 0, i); }))
      throw std::runtime_error(" Error !!");
    FTrackTimers[i] = std::move(timer);
    StepTickCount[i] = -1;
  }
}

void TfrmPlayerMain::StopTimers() {
  for (auto& timer : FTrackTimers) {
    if (timer) timer->Stop();
    timer.reset();
  }
}

// A tick posted for another version's writers before the open contents
// changed finds no writer of its kind and is dropped.
void TfrmPlayerMain::WMTrackTick(platform::TMessage& Message) {
  if (ContentsVersion == 3) TrackTick(static_cast<int>(Message.LParam));
}

void TfrmPlayerMain::TrackTick(int Index) {
  if (Index < 0 || Index >= player43::kTrackCount) return;
  IReplayEngine* replay = Replay();
  if (!replay) return;
  const int count = ++StepTickCount[Index];
  if (count == 0 || count % kTicksPerStep != 0 || replay->StepBusy(Index)) return;
  ++StepsRun[Index];
  replay->PlayStep(Index);
  ShowViewChanges();
  // The main writer's step shows where the replay stands.
  if (Index == 0 && Media() && Media()->PlayState() == kPlaying) ShowPlayPosition();
}

// The main timer of the older formats. Only the timer's own ticks count: a
// message carrying a rectangle is a drawing's refresh, not a tick.
void TfrmPlayerMain::WMPlayTick(platform::TMessage& Message) {
  if (Message.WParam != 0 || (ContentsVersion != 1 && ContentsVersion != 2)) return;
  TrackTick(0);
}

// The timers of the 4.1.18 pen users 1..3, one message each.
void TfrmPlayerMain::WMUserTick(platform::TMessage& Message) {
  const auto user = static_cast<int>(Message.Msg - WM_USER_TICK1) + 1;
  if (ContentsVersion != 1 || user < 1 || user > 3) return;
  TrackTick(user);
}

void TfrmPlayerMain::ShowPlayPosition() {
  IMediaControl* m = Media();
  if (!m) return;
  const double bar = MediaPosToBar(m->Position());
  // The bar holds a value outside its range back (a position read before
  // the media's length is known); the label shows the position anyway. A
  // thumb under the user's hand stays there: the release jumps to it, and a
  // step that runs before the media has paused must not move it away.
  if (!jtMediaTracker->Dragging()) jtMediaTracker->SetValue(bar);
  if (HasPlayRanges())
    lblTime->setText(QString::fromStdU16String(player43::RangeTimeText43(bar)));
  else
    lblTime->setText(m->PositionString());
  UpdateToolFront();
}

// ---- media events

void TfrmPlayerMain::SetPlayPictures(bool pause) {
  const std::u16string base = pause ? u"pause" : u"play";
  btnPlay->SetPngNormal(platform::LoadPngResource(base + u"_normal"));
  btnPlay->SetPngEnter(platform::LoadPngResource(base + u"_over"));
  btnPlay->SetPngPress(platform::LoadPngResource(base + u"_down"));
  btnPlay->SetPngDisable(platform::LoadPngResource(base + u"_disable"));
  btnPlay->SetHint(QLang(u"Hint", pause ? 304 : 303));
  // A picture that changes under a resting pointer (a key, the media's own
  // end) shows at once.
  btnPlay->update();
  UpdateToolFront();
}

void TfrmPlayerMain::MediaPlayerPlayStateChange(int NewState) {
  if (FMediaEventsDetached || !Media()) return;
  try {
    switch (NewState) {
      case kStopped:
        StopTimers();
        SetPlayPictures(false);
        PrepareReplay();
        break;
      case kPaused:
        StopTimers();
        SetPlayPictures(false);
        break;
      case kPlaying:
        StartTrackTimers();
        SetPlayPictures(true);
        break;
      case kReady:
        if (!Closing && !Opening) {
          Media()->Play();
          if (ContentsVersion == 3) {
            Contents43.LoadPlayRange();
            // A resumed viewing position stands in for the first range's start.
            if (HasPlayRanges() && !FViewTimeResumed) {
              JumpInProgress = true;
              try {
                JumpContentsSimulate(Contents43.PlayRanges.front().StartPos, false);
                FocusNotes();
              } catch (...) {
                JumpInProgress = false;
                throw;
              }
              JumpInProgress = false;
            }
          }
          StartTrackTimers();
          FViewTimeResumed = false;
        }
        SetPlayPictures(false);
        break;
      default:
        SetPlayPictures(false);
        break;
    }
  } catch (const std::exception& e) {
    WriteTrace(u"MediaPlayerPlayStateChange: " + QString::fromUtf8(e.what()).toStdU16String());
  } catch (...) {
  }
  UpdateControls();
  if (PausedBySwap && Media()) {
    PausedBySwap = false;
    Media()->Play();
  }
}

void TfrmPlayerMain::MediaPlayerOpenStateChange(int NewState) {
  if (FMediaEventsDetached || NewState != kMediaOpen || !Media()) return;
  IMediaControl* m = Media();
  try {
    if (HasPlayRanges()) {
      lblTime->setText(QStringLiteral("0:00:00"));
      lblTotalTime->setText(QString::fromStdU16String(player43::RangeTimeText43(Contents43.PlayRangeTotal)));
      jtMediaTracker->SetMaximum(Contents43.PlayRangeTotal);
      m->SetPosition(Contents43.PlayRanges.front().StartPos);
      JumpContents(m->Position(), false);
      jtMediaTracker->SetValue(0);
    } else {
      lblTime->setText(QStringLiteral("00:00"));
      lblTotalTime->setText(m->DurationString());
      jtMediaTracker->SetMaximum(m->Duration());
      jtMediaTracker->SetValue(0);
      JumpContents(0, false);
    }
    // The stored viewing time is a media position, so it is offered with
    // play ranges too.
    if (UsePlayPos && !Closing && !Opening) ShowViewTime();
    // 4. The left pane: a wide video keeps it, a narrow one gives it its own
    //    width, audio a narrow pane beside a large note view; either as
    //    wide as the pane's texts need.
    const int videoWidth = m->ImageSourceWidth();
    if (ContentsInfo.MediaKind == 2 && videoWidth > 360) {
      btnVideoSizeOringin->setEnabled(true);
      StartNoteListThread();
      FillBookmarkList();
    } else {
      const int left = LeftPaneWidth(ContentsInfo.MediaKind == 2 ? videoWidth + 13 : 173);
      const int total = Splitter->width() - Splitter->handleWidth();
      Splitter->setSizes({left, total - left});
      ApplySplitterLayout(1);
    }
  } catch (const std::exception& e) {
    WriteTrace(u"MediaPlayerOpenStateChange: " + QString::fromUtf8(e.what()).toStdU16String());
  } catch (...) {
  }
  UpdateToolFront();
}

void TfrmPlayerMain::MediaPlayerEndOfStream() { platform::SendMessage(Handle(), WM_STOP_PLAY, 0, 0); }

void TfrmPlayerMain::WMStopPlay(platform::TMessage&) { btnStopClick(); }

void TfrmPlayerMain::PrepareReplay() {
  IMediaControl* m = Media();
  if (!m) return;
  // 1.
  if (FViewMode == TViewMode::vmEntireVideo || FViewMode == TViewMode::vmEntireNote)
    SetViewMode(TViewMode::vmNormal);
  // 2. What the media reports while the replay is put back is not acted on.
  FMediaEventsDetached = true;
  struct TAttach {
    bool& flag;
    ~TAttach() { flag = false; }
  } attach{FMediaEventsDetached};
  lblTime->show();
  // 3.
  // A stop reported while a new contents is being loaded finds no document.
  if (IReplayEngine* replay = Replay(); replay && replay->Loaded()) replay->ResetPlay();
  ShowViewChanges();
  struct TMarkNote {
    TfrmPlayerMain& w;
    ~TMarkNote() { w.SetNoteIndex(); }
  } markNote{*this};
  if (isVisible()) {
    raise();
    // A notice not yet dismissed (the lost sound output, told while the
    // lesson plays) stays in front of the window it tells about.
    RaiseNotices();
  }
  const bool idle = Idle(m->PlayState());
  // 4.
  if (HasPlayRanges()) {
    lblTotalTime->setText(QString::fromStdU16String(player43::RangeTimeText43(Contents43.PlayRangeTotal)));
    lblTime->setText(QStringLiteral("0:00:00"));
    jtMediaTracker->SetMaximum(Contents43.PlayRangeTotal);
    const double selStart = jtMediaTracker->SelStart();
    const double start = selStart >= 0 ? BarToMediaPos(selStart) : Contents43.PlayRanges.front().StartPos;
    m->SetPosition(start);
    WasIdle = idle;
    JumpContents(m->Position(), false);
    return;
  }
  // 5.
  lblTotalTime->setText(m->DurationString());
  lblTime->setText(m->PositionString());
  if (jtMediaTracker->SelStart() >= 0) {
    // The replay waits at the range's start, whatever jump came before.
    WasIdle = idle;
    m->SetPosition(BarToMediaPos(jtMediaTracker->SelStart()));
    JumpContents(m->Position(), false);
  } else {
    jtMediaTracker->SetMaximum(100);
    m->SetPosition(0);
    jtMediaTracker->SetValue(m->Position());
    WasIdle = idle;
    JumpContents(0, false);
    jtMediaTracker->SetValue(0);
    jtMediaTracker->SetMaximum(m->Duration());
  }
}

// ---- buttons

void TfrmPlayerMain::btnPlayClick() {
  IMediaControl* m = Media();
  if (!m) return;
  switch (m->PlayState()) {
    case kStopped:
    case kReady:
      if (m->Position() > 0) {
        ResumePlay();
      } else {
        PrepareReplay();
        m->Play();
        LayoutMediaPanel();
      }
      break;
    case kPaused:
      ResumePlay();
      break;
    case kPlaying:
      m->Pause();
      LayoutMediaPanel();
      break;
    default:
      break;
  }
}

void TfrmPlayerMain::ResumePlay() {
  IMediaControl* m = Media();
  if (!m) return;
  // 1. After a jump from the note list the note shows its finished picture;
  //    playing goes on from the note as it was drawn at the position.
  if (NoteReloadPending) {
    NoteReloadPending = false;
    const int i = FCurrNote;
    if (i >= 0 && i < static_cast<int>(NoteFileList.size()) && player43::IsPlainName43(NoteFileList[i])) {
      const std::filesystem::path left = std::filesystem::path(CacheFolder2) / NoteFileList[i];
      std::error_code ec;
      LoadNoteBmp(std::filesystem::is_regular_file(left, ec) ? left
                                                             : std::filesystem::path(WorkFolder) / NoteFileList[i]);
    }
  }
  NoteReloadPending = false;
  // 2.
  RepaintNoteViews();
  // 3.
  m->Play();
  LayoutMediaPanel();
}

void TfrmPlayerMain::btnStopClick() {
  if (IMediaControl* m = Media()) m->Stop();
}

void TfrmPlayerMain::SetSelEndOfPlayer() {
  const double selEnd = jtMediaTracker->SelEnd();
  const double pos = selEnd < 0 ? -1 : BarToMediaPos(selEnd);
  for (const auto& replay : FReplays)
    if (replay) replay->SetSelEnd(pos);
}

void TfrmPlayerMain::btnSelStartClick() {
  IMediaControl* m = Media();
  if (!m) return;
  if (m->PlayState() == kPlaying) btnPlayClick();
  // Play stays off until the range has its end (UpdateControls keeps it so
  // when the pause arrives).
  FSelStartPending = true;
  btnPlay->setEnabled(false);
  TVorskTracker& bar = *jtMediaTracker;
  bar.SetSelStart(MediaPosToBar(m->Position()));
  if (bar.SelEnd() >= 0 && bar.SelEnd() <= bar.SelStart()) bar.SetSelEnd(-1);
  if (bar.SelEnd() < 0) bar.SetSelEnd(bar.Maximum());
  SetSelEndOfPlayer();
  UpdateToolFront();
}

void TfrmPlayerMain::btnSelEndClick() {
  IMediaControl* m = Media();
  if (!m) return;
  if (jtMediaTracker->SelStart() < 0) jtMediaTracker->SetSelStart(0);
  jtMediaTracker->SetSelEnd(MediaPosToBar(m->Position()));
  jtMediaTracker->setEnabled(false);
  FSelStartPending = false;
  btnPlay->setEnabled(true);
  SetSelEndOfPlayer();
  UpdateToolFront();
}

void TfrmPlayerMain::btnSelClearClick() {
  jtMediaTracker->SelClear();
  jtMediaTracker->setEnabled(true);
  if (FSelStartPending) {
    FSelStartPending = false;
    UpdateControls();
  }
  SetSelEndOfPlayer();
  UpdateToolFront();
}

void TfrmPlayerMain::jtMediaTrackerMouseDown() {
  IMediaControl* m = Media();
  if (ContentsFile.empty() || !m) return;
  WasIdle = Idle(m->PlayState());
  if (!WasIdle) m->Pause();
}

void TfrmPlayerMain::jtMediaTrackerMouseUp() {
  if (ContentsFile.empty() || !Media()) return;
  JumpInProgress = true;
  struct TDone {
    ~TDone() { JumpInProgress = false; }
  } done;
  const double pos = BarToMediaPos(jtMediaTracker->Value());
  JumpContents(pos, false);
  ShowJumpPosition(pos);
  ClearCacheFolder2();
  NoteReloadPending = false;
}

void TfrmPlayerMain::tmrPauseTimer() {
  lblTime->setVisible(!lblTime->isVisible());
  UpdateToolFront();
}

// ---- jumps

void TfrmPlayerMain::JumpContents(double Pos, bool isFromNoteList) {
  IMediaControl* m = Media();
  if (!m) return;
  THourglass hourglass;
  jtMediaTracker->SetValue(MediaPosToBar(Pos));
  m->SetPosition(Pos);
  if (IReplayEngine* replay = Replay(); replay && replay->Loaded()) {
    replay->JumpContents();
    ShowViewChanges();
    // A jump from the note list while idle shows the note's finished picture.
    if (!JumpInProgress && WasIdle && isFromNoteList) ShowFinishedNotePicture();
  }
  UpdateToolFront();
  if (!WasIdle) m->Play();
}

void TfrmPlayerMain::ShowFinishedNotePicture() {
  const int i = FCurrNote;
  if (i < 0 || i >= static_cast<int>(NoteFileList.size()) || !player43::IsPlainName43(NoteFileList[i])) return;
  if (!LoadNoteBmp(std::filesystem::path(CacheFolder) / NoteFileList[i])) RepaintNoteViews();
}

void TfrmPlayerMain::ShowJumpPosition(double Pos) {
  // The time label follows a jump also while the media stands still.
  if (HasPlayRanges())
    lblTime->setText(QString::fromStdU16String(player43::RangeTimeText43(MediaPosToBar(Pos))));
  else if (IMediaControl* m = Media())
    lblTime->setText(platform::MediaTimeString(m->Position()));
  UpdateToolFront();
}

void TfrmPlayerMain::JumpContentsSimulate(double Pos, bool isFromNoteList) {
  IMediaControl* m = Media();
  if (!m) return;
  THourglass hourglass;
  if (isFromNoteList) jtMediaTracker->SetValue(MediaPosToBar(Pos));
  m->SetPosition(Pos);
  // The older formats have one jump only, the full one.
  if (ContentsVersion != 3) {
    if (IReplayEngine* replay = Replay(); replay && replay->Loaded()) {
      replay->JumpContents();
      ShowViewChanges();
    }
  } else if (Contents43.Loaded) {
    Player43->JumpContentsSimulate();
    ShowViewChanges();
    if (!JumpInProgress && WasIdle && isFromNoteList) ShowFinishedNotePicture();
  }
  if (!WasIdle) m->Play();
}

// ---- enabling

void TfrmPlayerMain::UpdateControls() {
  IMediaControl* m = Media();
  if (!m) return;
  const int s = m->PlayState();
  const bool loaded = s >= kStopped && s <= kPlaying;
  const bool video = ContentsInfo.MediaKind == 2;
  for (QWidget* w : {static_cast<QWidget*>(btnSelStart), static_cast<QWidget*>(btnSelEnd),
                     static_cast<QWidget*>(btnSelClear), static_cast<QWidget*>(btnPrev),
                     static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnEntireNote)})
    w->setEnabled(loaded);
  btnPlay->setEnabled(loaded && !FSelStartPending);
  btnSwap->setEnabled(loaded && video);
  btnEntireVideo->setEnabled(loaded && video);
  btnStop->setEnabled(s == kPaused || s == kPlaying);
  btnOpen->setEnabled(s <= kPaused);
  btnConfig->setEnabled(s <= kPaused);
  tmrPause.SetEnabled(s == kPaused);
  lblTime->show();
  UpdateToolFront();
}

// ---- keyboard

bool TfrmPlayerMain::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (!UseShortKey) return false;
  // The modifiers are compared as a whole set.
  const Qt::KeyboardModifiers mods =
      Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const auto jumpTime = [&] {
    if (mods == Qt::ControlModifier) return static_cast<double>(CtrlJumpTime);
    if (mods == Qt::ShiftModifier) return static_cast<double>(ShiftJumpTime);
    return static_cast<double>(JumpTime);
  };
  IMediaControl* m = Media();
  switch (Key) {
    case Qt::Key_Space:
      if (btnPlay->isEnabled()) btnPlayClick();
      return true;
    case Qt::Key_Left:
      if (m) {
        const double J = jumpTime();
        WasIdle = Idle(m->PlayState());
        m->Pause();
        const double value = jtMediaTracker->Value();
        const double pos = BarToMediaPos(J > value ? 0 : value - J);
        JumpContents(pos, false);
        ShowJumpPosition(pos);
      }
      return true;
    case Qt::Key_Right:
      if (m) {
        const double J = jumpTime();
        const double value = jtMediaTracker->Value();
        if (value <= jtMediaTracker->Maximum() - J) {
          WasIdle = Idle(m->PlayState());
          m->Pause();
          const double pos = BarToMediaPos(value + J);
          JumpContents(pos, false);
          ShowJumpPosition(pos);
        }
      }
      return true;
    // The volume steps; the key still reaches the control that has the
    // focus (a view box goes on choosing with it).
    case Qt::Key_Up:
      UpVolume();
      return false;
    case Qt::Key_Down:
      DownVolume();
      return false;
    case Qt::Key_F2:
      if (btnOpen->isEnabled()) btnOpenClick();
      return true;
    case Qt::Key_F4:
      if (mods == Qt::AltModifier) {
        close();
        return true;
      }
      return false;
    case Qt::Key_F5:
      if (btnConfig->isEnabled()) btnConfigClick();
      return true;
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
      AdvPageControl1->setCurrentIndex(Key - Qt::Key_F6);
      return true;
    case Qt::Key_Escape:
      // The video full screen has no frame to leave it by.
      if (FViewMode == TViewMode::vmEntireVideo) {
        SetViewMode(PrevViewMode == TViewMode::vmEntireVideo ? TViewMode::vmNormal : PrevViewMode);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TfrmPlayerMain::FormKeyPress(QChar Key) {
  if (!UseShortKey) return false;
  switch (Key.toUpper().unicode()) {
    case u'S':
      if (btnStop->isEnabled()) btnStopClick();
      return true;
    case u'C':
      if (btnSwap->isEnabled()) {
        btnSwapClick();
        RepaintNoteViews();
      }
      return true;
    case u'[':
      if (btnSelStart->isEnabled()) btnSelStartClick();
      return true;
    case u']':
      if (btnSelEnd->isEnabled()) btnSelEndClick();
      return true;
    case u'\\':
      if (btnSelClear->isEnabled()) btnSelClearClick();
      return true;
    case u'M':
      if (btnMute->isEnabled()) btnMuteClick();
      return true;
    default:
      return false;
  }
}

bool TfrmPlayerMain::eventFilter(QObject* watched, QEvent* event) {
  // The wheel does not turn the choice of a box that has the focus.
  if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched) &&
      static_cast<QWidget*>(watched)->window() == this)
    return true;
  if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(key->key(), key->modifiers())) return true;
    if (!key->text().isEmpty() && FormKeyPress(key->text().front())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmPlayerMain::keyPressEvent(QKeyEvent* event) {
  if (FormKeyDown(event->key(), event->modifiers())) return event->accept();
  if (!event->text().isEmpty() && FormKeyPress(event->text().front())) return event->accept();
  QWidget::keyPressEvent(event);
}

}  // namespace veltra::player
