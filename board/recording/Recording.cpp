// Recording control of the board: the record, stop and preview buttons, the
// audio, camera and screen starts, the recording clock that stamps every
// drawing event with the media position, the time overlay, the stop that
// saves the contents file, and the hand-over to the player and the board's
// return when the player closes.
#include "board/canvas/FloatWindows.h"
#include "board/recording/Recording.h"

#include <stdlib.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "board/canvas/BoardNotice.h"
#include "board/files/DocumentFiles.h"
#include "board/files/Files.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/DurableRecording.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/selection/ObjectCommands.h"
#include "board/tools/Tools.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uPreviewVideo.h"
#include "board/uScreenEncoder.h"
#include "board/uSelRecType.h"
#include "board/uVideoCap.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/MediaProfile.h"
#include "platform/MediaRecorder.h"
#include "platform/MediaRepair.h"
#include "platform/ShellOpen.h"
#include "shared/uLang.h"
#include "shared/uOutsideName.h"
#include "shared/uRunOsk.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t WM_RECORD_TICK = platform::WM_USER + 100;
constexpr int kInformation = 64, kQuestion = 32, kWarning = 48;
constexpr int kOk = 0, kYesNoCancel = 3, kYesNo = 4;
constexpr int kYes = 6, kNo = 7;
constexpr int kParkedLeft = -20000;
constexpr int kTimeWidth = 74, kTimeHeight = 40;

fs::path PathOf(const std::u16string& text) {
  return PathOfText(text);
}

std::u16string Text(const std::string& utf8) {
  return QString::fromStdString(utf8).toStdU16String();
}

void PutInt32(std::size_t offset, std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    ContentsHeader[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The media file a recording of the kind writes into the save folder.
fs::path MediaFile(int kind) {
  return PathOf(SaveArea) / (kind == 2 ? fs::path(u"$Video.wmv") : fs::path(u"$Audio.wma"));
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How often the journal takes in what changed, and how often the free space
// is looked at.
constexpr std::int64_t kKeepEveryMs = 250;
constexpr std::int64_t kSpaceEveryMs = 5000;
// Below this much recording time left on a disk, the board says so.
constexpr std::int64_t kSpaceWarnSeconds = 5 * 60;

std::u16string Replaced(std::u16string text, std::u16string_view what, const std::u16string& with) {
  const std::size_t at = text.find(what);
  if (at != std::u16string::npos) text.replace(at, what.size(), with);
  return text;
}

// The folder a recording is kept in could not be made: unlike a device's
// trouble, the message tells the teacher the reason.
class TRecordingFolderFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message that a recording did not start, with the reason beneath it.
std::u16string NotStartedBecause(const std::exception& e) {
  return Lang(u"Messages", 139) + u"\r\n\r\n" + Text(e.what());
}

// What a failure text says at its end: the system's reason ("No space left
// on device"), without the names and steps before it.
std::string ReasonOf(const std::string& failure) {
  const std::size_t at = failure.rfind(": ");
  return at == std::string::npos ? failure : failure.substr(at + 2);
}

// Bytes a second the recording of the profile writes (sound and picture),
// with room for the container; a profile that cannot be read counts as the
// default sound.
std::int64_t BytesPerSecond(const fs::path& profile) {
  const platform::TProfileReadResult read = platform::ReadMediaProfile(profile);
  std::int64_t bits = 0;
  if (read.Profile.Audio) bits += read.Profile.Audio->BitRate;
  if (read.Profile.Video) bits += read.Profile.Video->BitRate;
  if (bits <= 0) bits = platform::DefaultAudioStream().BitRate;
  return bits / 8 + bits / 80 + 1;
}

}  // namespace

TRecording::TRecording(TfrmCanvas& Board) : Board(Board) {}

TRecording::~TRecording() {
  ReleaseCapture();
}

void TRecording::ReleaseCapture() {
  FRecTimer.reset();
  if (VideoCap == FVideoCap.get()) VideoCap = nullptr;
  FVideoCap.reset();
}

// The board's handlers by the names the floating windows call.
void TfrmCanvas::btnRecClick() {
  FRecording->btnRecClick();
}

void TfrmCanvas::btnStopClick() {
  FRecording->btnStopClick();
}

void TfrmCanvas::btnViewVideoClick() {
  FRecording->btnViewVideoClick();
}

bool TfrmCanvas::ConfirmCloseRecording() {
  return FRecording->ConfirmCloseRecording();
}

// ---------------------------------------------------------------- set-up

void TRecording::SetupRecording() {
  FVideoCap = std::make_unique<TVideoCap>(Board.Handle());
  VideoCap = FVideoCap.get();
  Board.OnMessage(WM_RECORD_TICK, [this](platform::TMessage& m) { WMRecordTick(m); });
  Board.OnMessage(WM_PLAYER_CLOSED, [this](platform::TMessage& m) { WMPlayerClosed(m); });
  Board.OnMessage(WM_GRAPHNOTIFY, [this](platform::TMessage& m) { WMGraphNotify(m); });
  tmrRec.SetEnabled(false);
  tmrRec.SetInterval(1000);
  tmrRec.SetOnTimer([this] { tmrRecTimer(); });
  for (TPngImageButton* b : {Board.Widgets().btnRec, Board.Widgets().btnRecLR})
    b->OnClick = [this](TPngImageButton*) { btnRecClick(); };
  for (TPngImageButton* b : {Board.Widgets().btnStop, Board.Widgets().btnStopLR}) {
    b->OnClick = [this](TPngImageButton*) { btnStopClick(); };
    // Nothing to stop until a recording runs.
    b->setEnabled(false);
  }
  for (TPngImageButton* b : {Board.Widgets().btnViewVideo, Board.Widgets().btnViewVideoLR})
    b->OnClick = [this](TPngImageButton*) { btnViewVideoClick(); };
}

void TRecording::ListCaptureDevices() {
  AudioDeviceList.clear();
  VideoDeviceList.clear();
  GetDeviceList(TDeviceCategory::AudioInput, AudioDeviceList);
  GetDeviceList(TDeviceCategory::VideoInput, VideoDeviceList);
}

void TRecording::BindScreenEncoder() {
  ::veltra::BindScreenEncoder(Board.FProgramFolder);
}

// ---------------------------------------------------------------- state

void TRecording::SetFileMenusEnabled(bool Enabled) {
  for (QAction* a :
       {Board.Menus().mnuNew, Board.Menus().mnuOpen, Board.Menus().mnuSave, Board.Menus().mnuSaveas,
        Board.Menus().mnuSaveNote, Board.Menus().mnuPrintNote, Board.Menus().mnuTools,
        Board.Menus().mnuPosition, Board.Menus().mnuConfig, Board.Menus().mnuSendFile})
    Board.Menus().SetCommandEnabled(a, Enabled);
  if (Board.Floats().FloatMain)
    for (QAction* a : {Board.Floats().FloatMain->mnuNew, Board.Floats().FloatMain->mnuOpen, Board.Floats().FloatMain->mnuSave,
                       Board.Floats().FloatMain->mnuSaveas, Board.Floats().FloatMain->mnuSaveNote,
                       Board.Floats().FloatMain->mnuPrintNote, Board.Floats().FloatMain->mnuTools, Board.Floats().FloatMain->mnuPosition,
                       Board.Floats().FloatMain->mnuConfig, Board.Floats().FloatMain->mnuSendFile})
      Board.Menus().SetCommandEnabled(a, Enabled);
}

void TRecording::SetRecState(TRecState Value) {
  if (Value == Board.FRecState) return;
  Board.FRecState = Value;
  auto floatRec = [this](std::u16string_view normal, std::u16string_view pressed) {
    if (!Board.Floats().FloatRec) return;
    if (QImage p = Board.Tools().SkinPicture(normal); !p.isNull()) {
      Board.Floats().FloatRec->btnRec->SetPngNormal(p);
      Board.Floats().FloatRec->btnRec->SetPngEnter(p);
    }
    if (QImage p = Board.Tools().SkinPicture(pressed); !p.isNull()) Board.Floats().FloatRec->btnRec->SetPngPress(p);
  };
  auto recHint = [this](int key) {
    const QString hint = QString::fromStdU16String(Lang(u"Hint", key));
    Board.Widgets().btnRec->SetHint(hint);
    Board.Widgets().btnRecLR->SetHint(hint);
  };
  auto stopEnabled = [this](bool enabled) {
    Board.Widgets().btnStop->setEnabled(enabled);
    Board.Widgets().btnStopLR->setEnabled(enabled);
    if (Board.Floats().FloatRec) Board.Floats().FloatRec->btnStop->setEnabled(enabled);
  };
  // The intelligent mode takes the pointer of the whole screen, which the
  // screen recording must keep seeing: the ring offers it only outside one,
  // as the button strip does.
  auto intelligentOffered = [this](bool offered) {
    if (Board.Floats().FloatPen) Board.Floats().FloatPen->btnSwapModeInteligent->setVisible(offered);
  };
  switch (Value) {
    case TRecState::rcRecording:
    case TRecState::rcScreenRecording:
      for (TPngImageButton* b : {Board.Widgets().btnRec, Board.Widgets().btnRecLR})
        Board.SetButtonSkin(b, u"Pause", u"Pause_Over", u"", u"Pause_Down");
      floatRec(u"f_s_pause", u"f_s_pause_Down");
      recHint(939);
      stopEnabled(true);
      if (Value == TRecState::rcRecording) {
        SetFileMenusEnabled(false);
      } else {
        intelligentOffered(false);
        for (TPngImageButton* b : {Board.Widgets().btnSwapMode, Board.Widgets().btnSwapModeLR}) {
          Board.SetButtonSkin(b, u"WinMode", u"WinMode_Over", u"", u"WinMode_Down");
          b->Tag = 1;
        }
        Board.LoadButtonHints();
      }
      break;
    case TRecState::rcPauseRecording:
    case TRecState::rcPauseScreenRecording:
      for (TPngImageButton* b : {Board.Widgets().btnRec, Board.Widgets().btnRecLR})
        Board.SetButtonSkin(b, u"Rec", u"Rec_Over", u"", u"Rec_Down");
      floatRec(u"f_s_rec", u"f_s_rec_down");
      recHint(938);
      // The question is asked once the state change has been handled, never
      // from inside it: its answer changes the state again.
      if (!FPauseQuestionQueued) {
        FPauseQuestionQueued = true;
        QTimer::singleShot(0, &Board, [this] { AskPauseQuestion(); });
      }
      break;
    case TRecState::rcStop:
      for (TPngImageButton* b : {Board.Widgets().btnRec, Board.Widgets().btnRecLR}) {
        Board.SetButtonSkin(b, u"Rec", u"Rec_Over", u"Rec_Disable", u"Rec_Down");
        b->setEnabled(true);
      }
      floatRec(u"f_s_rec", u"f_s_rec_down");
      recHint(938);
      stopEnabled(false);
      SetFileMenusEnabled(true);
      intelligentOffered(true);
      // What the notices told (a lost device, the disk filling up) was
      // about the recording that has ended.
      if (FNotice) FNotice->hide();
      FSpaceNotice = false;
      break;
    default:
      break;
  }
}

void TRecording::AskPauseQuestion() {
  FPauseQuestionQueued = false;
  if (Board.FRecState != TRecState::rcPauseRecording && Board.FRecState != TRecState::rcPauseScreenRecording)
    return;
  const int answer =
      Board.DisplayMsg(Lang(u"Messages", 168) + u"\r\n\r\n" + Lang(u"Messages", 169), kQuestion, kYesNo);
  // The recording may have ended while the question was open.
  if (Board.FRecState != TRecState::rcPauseRecording && Board.FRecState != TRecState::rcPauseScreenRecording)
    return;
  if (answer == kYes)
    btnRecClick();
  else
    btnStopClick();
}

// ---------------------------------------------------------------- buttons

void TRecording::btnRecClick() {
  if (isDrawing()) return;
  switch (Board.FRecState) {
    case TRecState::rcRecording:
      FVideoCap->PauseCapture();
      SetRecState(TRecState::rcPauseRecording);
      return;
    case TRecState::rcPauseRecording:
      FVideoCap->ResumeCapture();
      SetRecState(TRecState::rcRecording);
      return;
    case TRecState::rcScreenRecording:
      if (PauseEncProc) PauseEncProc();
      SetRecState(TRecState::rcPauseScreenRecording);
      KeepScreenRecordingTime();
      return;
    case TRecState::rcPauseScreenRecording:
      if (ResumeEncProc) ResumeEncProc();
      SetRecState(TRecState::rcScreenRecording);
      KeepScreenRecordingTime();
      return;
    default:
      break;
  }
  switch (AppInfo.ContentsType) {
    case 0:
      StartCameraRecording();
      break;
    case 1:
      StartAudioRecording();
      break;
    case 2:
      StartScreenRecording();
      break;
    case 3:
      ChooseRecordingKind();
      break;
    default:
      break;
  }
}

void TRecording::ChooseRecordingKind() {
  if (AudioDeviceList.empty()) {
    Board.DisplayMsg(Lang(u"Messages", 141), kInformation, kOk);
    return;
  }
  // A camera recording is offered first whenever one is possible.
  std::error_code ec;
  const bool videoPossible =
      !VideoDeviceList.empty() && !AppInfo.VideoProfile.empty() &&
      fs::is_regular_file(Board.FProgramFolder / "Video Profiles" / PathOf(AppInfo.VideoProfile), ec);
  if (AppInfo.VideoDevice >= 0 && !CheckVideoProfile([this](int) { return FVideoCap->IsDV(); },
                                                     [this](std::u16string_view text) {
                                                       Board.DisplayMsg(std::u16string(text), 16, kOk);
                                                     }))
    return;
  auto dialog = std::make_unique<TfrmSelRecType>(&Board, Board.FProgramFolder);
  dialog->rbAudio->setChecked(true);
  dialog->rbVideo->setChecked(videoPossible);
  Board.SetFormFloat();
  const int result = platform::ExecDialog(*dialog);
  Board.UnSetFormFloat();
  const int choice = dialog->Sel;
  dialog->StopTest();
  dialog.reset();
  if (result != platform::IDOK) return;
  switch (choice) {
    case 1:
      StartAudioRecording();
      break;
    case 2:
      StartCameraRecording();
      break;
    case 3:
      StartScreenRecording();
      break;
    default:
      break;
  }
}

void TRecording::btnStopClick() {
  if (isDrawing()) return;
  if (Board.Floats().FloatRec) Board.Floats().FloatRec->Close();
  switch (Board.FRecState) {
    case TRecState::rcRecording:
    case TRecState::rcPauseRecording:
      StopRecording();
      break;
    case TRecState::rcScreenRecording:
    case TRecState::rcPauseScreenRecording:
      StopScreenRecording();
      break;
    default:
      break;
  }
}

void TRecording::btnViewVideoClick() {
  if (isDrawing()) return;
  if (frmPreviewVideo) frmPreviewVideo->setVisible(!frmPreviewVideo->isVisible());
}

// ---------------------------------------------------------------- starts

bool TRecording::ChooseContentsFileName() {
  const std::u16string stamp = DateTimeToFileStamp(QDateTime::currentDateTime());
  bool ask = AppInfo.AskRecName;
  if (!ask) {
    // The folder is made now: a missing folder must not lose the lesson at
    // its end. When it cannot be made, the user names the file.
    const fs::path folder = PathOf(AppInfo.RecFolder);
    std::error_code ec;
    if (!AppInfo.RecFolder.empty()) fs::create_directories(folder, ec);
    if (!AppInfo.RecFolder.empty() && fs::is_directory(folder, ec)) {
      ContentsFileName = (folder / PathOf(stamp + u".vlt")).u16string();
      return true;
    }
    WriteTrace(u"Recording folder cannot be made: " + AppInfo.RecFolder);
    ask = true;
  }
  for (;;) {
    platform::TFileDialogOptions options;
    options.Save = true;
    options.InitialDir = AppInfo.RecFolder;
    options.DefaultExt = u"vlt";
    options.Filter = u"Veltra contents file|*.vlt";
    options.FileName = stamp + u".vlt";
    Board.SetFormFloat();
    const bool oskOurs = IsOskRunning();
    if (!oskOurs) RunOsk();
    const std::optional<std::u16string> chosen = platform::FileDialog(&Board, options);
    CloseOsk();
    Board.UnSetFormFloat();
    if (!chosen) {
      SetRecState(TRecState::rcStop);
      return false;
    }
    std::error_code ec;
    const fs::path file = PathOf(*chosen);
    if (fs::exists(file, ec) && Board.DisplayMsg(Lang(u"Messages", 105), kQuestion, kYesNo) != kYes)
      return false;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    if (file.parent_path().empty() || fs::is_directory(file.parent_path(), ec)) {
      ContentsFileName = *chosen;
      return true;
    }
    WriteTrace(u"Recording folder cannot be made: " + file.parent_path().u16string());
  }
}

void TRecording::PrepareRecording(std::uint8_t RecKind) {
  if (Board.BGScale() != 1.0) Board.ZoomBackTo100();
  Board.Pages().MemBmpToCache(Board.CurrNote());
  ContentsHeader.fill(0);
  ContentsHeader[0] = RecKind;
  CurrMediaPos = 0;
  // What existed before the recording replays at once, before the media.
  for (int slot = 0; slot < kPointerSlots; ++slot) {
    for (auto& m : MasterLists[slot]) m->MediaPos = -1;
    for (TFreePenPoints& p : FreePenLists[slot]) p.MediaPos = -1;
    for (auto& p : ErasePointsLists[slot]) p->MediaPos = -1;
    for (auto& p : ModifyEventLists[slot]) p->MediaPos = -1;
  }
  Board.ClearSelObjs();
  Board.ObjectCommands().ClearCopyObjs();
  Board.PageView().SetBGScale(1.0);
  Board.ClearSelObjs();
  RecStartNote = Board.CurrNote();
  RecStartEventIndex = static_cast<int>(MasterLists[0].size()) - 1;
}

void TRecording::StartAudioRecording() {
  if (AudioDeviceList.empty()) {
    Board.DisplayMsg(Lang(u"Messages", 141), kInformation, kOk);
    return;
  }
  const fs::path profile = Board.FProgramFolder / "Audio Profiles" / PathOf(AppInfo.AudioProfile);
  std::error_code ec;
  if (AppInfo.AudioProfile.empty() || !fs::is_regular_file(profile, ec)) {
    Board.DisplayMsg(Lang(u"Messages", 171), kInformation, kOk);
    return;
  }
  if (AppInfo.ConfirmRec && Board.DisplayMsg(Lang(u"Messages", 138), kQuestion, kYesNo) != kYes) return;
  if (!ChooseContentsFileName()) return;
  PrepareRecording(1);
  Board.Pages().AppendPageRecord(TEventKind::ekStartRec);
  try {
    fs::create_directories(PathOf(SaveArea), ec);
    FVideoCap->SetAudioDeviceIndex(AppInfo.AudioDevice);
    FVideoCap->RecType = TRecType::rtAudioOnly;
    FVideoCap->Profile = profile.u16string();
    FRecBytesPerSecond = BytesPerSecond(profile);
    std::string kept;
    if (!BeginDurableRecording(kept)) throw TRecordingFolderFailure(kept);
    FVideoCap->SetFileName(FDurable->MediaFile().u16string());
    Board.ChangePenKind(1);
    std::string error;
    if (!FVideoCap->StartCapture(&error)) throw std::runtime_error(error);
    StartRecTimer();
    SetRecState(TRecState::rcRecording);
  } catch (const std::exception& e) {
    // Nothing may look as if it recorded: clock and capture stop first.
    WriteTrace(u"Audio recording did not start: " + Text(e.what()));
    StopRecTimer();
    FVideoCap->StopCapture();
    if (FDurable) FDurable->Discard();
    SetRecState(TRecState::rcStop);
    Board.DisplayMsg(NotStartedBecause(e), kInformation, kOk);
  }
}

void TRecording::StartCameraRecording() {
  if (AudioDeviceList.empty()) {
    Board.DisplayMsg(Lang(u"Messages", 141), kInformation, kOk);
    return;
  }
  if (VideoDeviceList.empty()) {
    Board.DisplayMsg(Lang(u"Messages", 142), kInformation, kOk);
    return;
  }
  const fs::path profile = Board.FProgramFolder / "Video Profiles" / PathOf(AppInfo.VideoProfile);
  std::error_code ec;
  if (AppInfo.VideoProfile.empty() || !fs::is_regular_file(profile, ec)) {
    Board.DisplayMsg(Lang(u"Messages", 171), kInformation, kOk);
    return;
  }
  if (AppInfo.VideoDevice >= 0 && !CheckVideoProfile([this](int) { return FVideoCap->IsDV(); },
                                                     [this](std::u16string_view text) {
                                                       Board.DisplayMsg(std::u16string(text), 16, kOk);
                                                     }))
    return;
  if (AppInfo.ConfirmRec && Board.DisplayMsg(Lang(u"Messages", 140), kQuestion, kYesNo) != kYes) return;
  if (!ChooseContentsFileName()) return;
  try {
    PrepareRecording(2);
    Board.Pages().AppendPageRecord(TEventKind::ekStartRec);
    fs::create_directories(PathOf(SaveArea), ec);
    FVideoCap->SetVideoDeviceIndex(AppInfo.VideoDevice);
    int W = 0, H = 0;
    GetProfileVideoSize(profile, W, H);
    PutInt32(305, W);
    PutInt32(309, H);

    frmPreviewVideo = new TfrmPreviewVideo(&Board);
    FVideoCap->LockRatio = false;
    FVideoCap->SetVideoWindowHandle(frmPreviewVideo);
    if (W >= 320 || W <= 0 || H <= 0)
      frmPreviewVideo->resize(320, 240);
    else
      frmPreviewVideo->resize(W, H);

    FVideoCap->SetAudioDeviceIndex(AppInfo.AudioDevice);
    FVideoCap->Profile = profile.u16string();
    FRecBytesPerSecond = BytesPerSecond(profile);
    std::string kept;
    if (!BeginDurableRecording(kept)) throw TRecordingFolderFailure(kept);
    FVideoCap->SetFileName(FDurable->MediaFile().u16string());
    FVideoCap->PreviewSize = 0;
    FVideoCap->RecType = TRecType::rtBoss;
    if (FVideoCap->IsCrossBar()) FVideoCap->SetRoutedIndex(AppInfo.InputType);

    Board.ChangePenKind(1);
    std::string error;
    if (!FVideoCap->StartCapture(&error)) throw std::runtime_error(error);
    StartRecTimer();

    // The preview's corner by VideoPos, clear of the tool bar.
    const int Wb = Board.width(), Hb = Board.height();
    const int w = frmPreviewVideo->width(), h = frmPreviewVideo->height();
    const int Pt = Board.Widgets().pnlHorizontal ? Board.Widgets().pnlHorizontal->height() : 0;
    const int Pl = Board.Widgets().pnlVertical ? Board.Widgets().pnlVertical->width() : 0;
    const int pos = AppInfo.VideoPos;
    const QPoint origin = frmPreviewVideo->pos();
    QPoint at = origin;
    const bool left = pos == 0 || pos == 1, top = pos == 0 || pos == 2;
    if (pos >= 0 && pos <= 3) switch (Board.ToolPosition()) {
        case TToolPosition::fpBottom:
          at = QPoint(left ? 0 : Wb - w, top ? 0 : Hb - h - Pt);
          break;
        case TToolPosition::fpTop:
          at = QPoint(left ? 0 : Wb - w, top ? Pt : Hb - h);
          break;
        case TToolPosition::fpLeft:
          at = QPoint(left ? Pl : Wb - w, top ? 0 : Hb - h);
          break;
        case TToolPosition::fpRight:
          at = QPoint(left ? 0 : Wb - w - Pl, top ? 0 : Hb - h);
          break;
        case TToolPosition::fpFloating:
          at = QPoint(left ? 0 : Wb - w, top ? 0 : Hb - h);
          break;
        default:
          break;
      }
    frmPreviewVideo->move(at);
    frmPreviewVideo->show();
    for (TPngImageButton* b : {Board.Widgets().btnViewVideo, Board.Widgets().btnViewVideoLR}) b->show();
    if (Board.Floats().FloatRec) Board.Floats().FloatRec->btnViewVideo->show();
    SetRecState(TRecState::rcRecording);
  } catch (const std::exception& e) {
    // A camera that did not start leaves nothing running behind the message.
    WriteTrace(u"Camera recording did not start: " + Text(e.what()));
    StopRecTimer();
    FVideoCap->StopCapture();
    if (FDurable) FDurable->Discard();
    if (frmPreviewVideo) {
      TfrmPreviewVideo* preview = frmPreviewVideo;
      frmPreviewVideo = nullptr;
      FVideoCap->SetVideoWindowHandle(nullptr);
      preview->close();
      delete preview;
    }
    for (TPngImageButton* b : {Board.Widgets().btnViewVideo, Board.Widgets().btnViewVideoLR}) b->hide();
    if (Board.Floats().FloatRec) Board.Floats().FloatRec->btnViewVideo->hide();
    SetRecState(TRecState::rcStop);
    if (dynamic_cast<const TRecordingFolderFailure*>(&e))
      Board.DisplayMsg(NotStartedBecause(e), kInformation, kOk);
    else
      Board.DisplayMsg(Lang(u"Messages", 137), kInformation, kOk);
  }
}

void TRecording::StartScreenRecording() {
  if (AudioDeviceList.empty()) {
    Board.DisplayMsg(Lang(u"Messages", 141), kInformation, kOk);
    return;
  }
  if (QGuiApplication::screens().size() > 1) {
    Board.DisplayMsg(Lang(u"Messages", AppInfo.UseDual ? 101 : 133), kInformation, kOk);
    return;
  }
  if (AppInfo.ConfirmRec && Board.DisplayMsg(Lang(u"Messages", 120), kQuestion, kYesNo) != kYes) return;
  // The encoder library and the FFmpeg it needs are loaded by the first
  // screen recording, not at start-up. Without it nothing can record the
  // screen; say so rather than leave the button without an answer.
  if (!StartEncProc) BindScreenEncoder();
  if (!StartEncProc) {
    Board.DisplayMsg(Lang(u"Messages", 100), kInformation, kOk);
    return;
  }
  const std::u16string stamp = DateTimeToFileStamp(QDateTime::currentDateTime());
  std::u16string chosenName;
  if (AppInfo.AskRecName) {
    platform::TFileDialogOptions options;
    options.Save = true;
    options.InitialDir = AppInfo.RecFolder;
    options.DefaultExt = u"wmv";
    options.Filter = u"Microsoft video file|*.wmv";
    Board.SetFormFloat();
    if (!IsOskRunning()) RunOsk();
    const std::optional<std::u16string> chosen = platform::FileDialog(&Board, options);
    CloseOsk();
    Board.UnSetFormFloat();
    if (!chosen) return;
    std::error_code ec;
    if (fs::exists(PathOf(*chosen), ec) &&
        Board.DisplayMsg(Lang(u"Messages", 105), kQuestion, kYesNo) != kYes)
      return;
    chosenName = *chosen;
  } else {
    std::error_code ec;
    fs::create_directories(PathOf(AppInfo.RecFolder), ec);
    chosenName = (PathOf(AppInfo.RecFolder) / PathOf(stamp + u".wmv")).u16string();
  }
  bool encoding = false;
  try {
    ScreenRecFileName = PathOf(chosenName).string();
    // Kept on the board's side too: should the board be killed, the next
    // start finishes the video the encoder left unfinished.
    std::string kept;
    if (!BeginScreenDurableRecording(chosenName, kept))
      WriteTrace(u"The screen recording is not kept for the next start: " + Text(kept));
    if (StartEncProc(ScreenRecFileName.c_str(), 0) == 1) {
      encoding = true;
      SetRecState(TRecState::rcScreenRecording);
      StartRecTimer();
      if (AppInfo.AskRecName) ContentsFileName = chosenName;
    } else {
      if (FDurable) FDurable->Discard();
      Board.DisplayMsg(Lang(u"Messages", 100), kInformation, kOk);
    }
  } catch (const std::exception& e) {
    WriteTrace(u"Screen recording did not start: " + Text(e.what()));
    // The encoder runs already when the clock fails; left alone it would
    // record on with nothing on the board to stop it.
    if (encoding && EndEncProc) EndEncProc();
    EndScreenDurableRecording();
    StopRecTimer();
    SetRecState(TRecState::rcStop);
    Board.DisplayMsg(Lang(u"Messages", 100), kInformation, kOk);
  }
}

bool TRecording::BeginScreenDurableRecording(const std::u16string& video, std::string& error) {
  if (!FDurable) FDurable = std::make_unique<TDurableRecording>();
  if (TempPath.empty() && !InitTempPath()) {
    error = "No temporary folder for the recording";
    return false;
  }
  TJournalStart start;
  start.ContentsName = video;
  start.MediaKind = kScreenMediaKind;
  start.StartMs = QDateTime::currentMSecsSinceEpoch();
  start.CodePage = platform::ActiveCodePage();
  return FDurable->BeginMediaOnly(RecordingsRoot(), DateTimeToFileStamp(QDateTime::currentDateTime()), start,
                                  TJournalState{}, error);
}

void TRecording::KeepScreenRecordingTime() {
  if (!FDurable || !FDurable->Active()) return;
  TJournalState state;
  state.CurrMediaPos = std::max(0, FCounter) / 10.0;
  state.Paused = Board.FRecState == TRecState::rcPauseScreenRecording;
  std::string error;
  if (!FDurable->SyncState(state, error))
    WriteTrace(u"The screen recording's time is not kept: " + Text(error));
}

void TRecording::EndScreenDurableRecording() {
  if (!FDurable || !FDurable->Active()) return;
  // A video the encoder could finish but not put in its place stays under
  // its working name, for the next start to offer.
  const fs::path video(ScreenRecFileName);
  std::error_code ec;
  bool unfinished = false;
  const std::string prefix = video.filename().string() + ".part-";
  for (const auto& entry : fs::directory_iterator(video.parent_path(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) unfinished = true;
  if (unfinished)
    FDurable->Keep();
  else
    FDurable->Discard();
}

// ---------------------------------------------------------------- the clock

void TRecording::StartRecTimer() {
  Fms = Board.FRecState == TRecState::rcScreenRecording ? 100 : 10;
  if (Fms < platform::TMultimediaTimer::kMinPeriodMs) Fms = platform::TMultimediaTimer::kMinPeriodMs;
  if (Fms > platform::TMultimediaTimer::kMaxPeriodMs) Fms = platform::TMultimediaTimer::kMaxPeriodMs;
  if (FRecTimer) FRecTimer->Stop();
  FRecTimer = std::make_unique<platform::TMultimediaTimer>();
  const platform::HWND window = Board.Handle();
  if (!FRecTimer->Start(Fms, [window] { platform::PostMessage(window, WM_RECORD_TICK, 0, 0); })) {
    FRecTimer.reset();
    throw std::runtime_error(" Error !!");
  }
  FTimerID = 1;
  FCounter = -1;
}

void TRecording::StopRecTimer() {
  if (FTimerID != 0) {
    if (FRecTimer) FRecTimer->Stop();
    FRecTimer.reset();
    FTimerID = 0;
  }
  tmrRec.SetEnabled(false);
  RestoreRecTimeArea();
}

void TRecording::SplitRecTime(int Counter, int& Hours, int& Minutes, int& Seconds) {
  Hours = Counter / 36000;
  Minutes = (Counter / 600) % 60;
  Seconds = (Counter / 10) % 60;
}

void TRecording::WMRecordTick(platform::TMessage&) {
  switch (Board.FRecState) {
    case TRecState::rcNone:
    case TRecState::rcLoading:
    case TRecState::rcRecReady:
    case TRecState::rcPlayReady:
      CurrMediaPos = 0;
      break;
    case TRecState::rcRecording: {
      ++FCounter;
      const std::int64_t P = FVideoCap->GetPosition();
      CurrMediaPos = static_cast<double>(P) * 0.0000001;
      RecTimeText = FVideoCap->GetCurrTimeStr(false);
      if (!tmrRec.Enabled()) {
        // The time shows from the start of the recording, not a second later.
        tmrRec.SetEnabled(true);
        tmrRecTimer();
      }
      KeepRecordingRunning();
      break;
    }
    case TRecState::rcPauseRecording:
      // What is drawn during a pause is kept too.
      KeepRecordingRunning();
      break;
    case TRecState::rcScreenRecording:
      ++FCounter;
      if (FCounter > 0 && FCounter % 10 == 0) {
        KeepScreenRecordingTime();
        int h = 0, m = 0, s = 0;
        SplitRecTime(FCounter, h, m, s);
        RecTimeText = QStringLiteral("%1:%2:%3")
                          .arg(h)
                          .arg(m, 2, 10, QChar('0'))
                          .arg(s, 2, 10, QChar('0'))
                          .toStdU16String();
        if (!tmrRec.Enabled()) tmrRec.SetEnabled(true);
      }
      break;
    default:
      break;
  }
}

void TRecording::tmrRecTimer() {
  TFormWidgets& W = Board.Widgets();
  if (!W.pb || !Board.PageView().MemBMP || W.pb->Surface().isNull()) return;
  const bool hBar = W.ScrollBox1 && W.ScrollBox1->horizontalScrollBar()->isVisible();
  const bool vBar = W.ScrollBox1 && W.ScrollBox1->verticalScrollBar()->isVisible();
  const int M = (Board.BGScale() != 1.0 || Board.PageView().MemBMP->Height() > Board.height()) ? 30 : 10;
  const int E = hBar ? Board.width() + W.ScrollBox1->horizontalScrollBar()->value()
                     : Board.PageView().MemBMP->Width();
  const int V = vBar ? W.ScrollBox1->verticalScrollBar()->value() : 0;
  const int Pt = W.pnlHorizontal ? W.pnlHorizontal->height() : 0;
  const int Pl = W.pnlVertical ? W.pnlVertical->width() : 0;
  switch (Board.ToolPosition()) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpLeft:
    case TToolPosition::fpFloating:
      RecTimePos = TPoint{E - kTimeWidth - M, vBar ? V + 53 : 43};
      break;
    case TToolPosition::fpTop:
      RecTimePos = TPoint{E - kTimeWidth - M, Pt + 43 + V};
      break;
    case TToolPosition::fpRight:
      RecTimePos = TPoint{E - Pl - kTimeWidth - M, 43 + V};
      break;
    default:
      break;
  }
  if (Board.ToolPosition() == TToolPosition::fpFloating) KeepRecTimeClearOfDisc(M);
  // The time moved (the disc was dragged over it): its old place shows
  // the page again.
  const QRect area(RecTimePos.X, RecTimePos.Y, kTimeWidth, kTimeHeight);
  if (!FRecTimeShownAt.isNull() && FRecTimeShownAt != area) {
    W.pb->CopyFrom(*Board.PageView().MemBMP, FRecTimeShownAt);
    W.pb->Changed(FRecTimeShownAt);
  }
  FRecTimeShownAt = area;
  W.pb->CopyFrom(*Board.PageView().MemBMP, area);
  {
    QPainter painter(&W.pb->Surface());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, QString::fromStdU16String(RecTimeText));
  }
  W.pb->Changed(area);
}

void TRecording::RestoreRecTimeArea() {
  TFormWidgets& W = Board.Widgets();
  FRecTimeShownAt = QRect();
  if (!W.pb || !Board.PageView().MemBMP || W.pb->Surface().isNull()) return;
  const QRect area(RecTimePos.X, RecTimePos.Y, kTimeWidth, kTimeHeight);
  W.pb->CopyFrom(*Board.PageView().MemBMP, area);
  W.pb->Changed(area);
}

void TRecording::KeepRecTimeClearOfDisc(int Margin) {
  if (!Board.Floats().FloatMain || !Board.Floats().FloatMain->isVisible() || !Board.Floats().FloatRec) return;
  // The disc with the room its rings take when they open (the record ring
  // holds the pause and stop buttons the teacher reaches for while the
  // time runs): the time stands left of it, or below it where there is no
  // room on the left.
  const QRect rings(Board.Floats().FloatMain->RingPlace(*Board.Floats().FloatRec, Board.Floats().FloatMain->pos()),
                    Board.Floats().FloatRec->size());
  const QRect screenArea = rings.united(Board.Floats().FloatMain->geometry());
  const QRect covered(Board.Widgets().pb->mapFromGlobal(screenArea.topLeft()), screenArea.size());
  QRect time(RecTimePos.X, RecTimePos.Y, kTimeWidth, kTimeHeight);
  if (!time.intersects(covered)) return;
  if (covered.left() - Margin - kTimeWidth >= 0)
    time.moveLeft(covered.left() - Margin - kTimeWidth);
  else
    time.moveTop(covered.bottom() + 1 + Margin);
  RecTimePos = TPoint{time.left(), time.top()};
}

// ---------------------------------------------------------------- stops

void TRecording::EndRecording() {
  StopRecTimer();
  // The end is stamped with the clock as it reads now: the last tick may lie
  // well back when the timer had to skip ticks on a busy machine.
  if (Board.FRecState == TRecState::rcRecording || Board.FRecState == TRecState::rcPauseRecording)
    if (const std::int64_t now = FVideoCap->GetPosition(); now > 0)
      CurrMediaPos = std::max(CurrMediaPos, static_cast<double>(now) * 0.0000001);
  Board.Pages().AppendPageRecord(TEventKind::ekEndRec);
  std::string error;
  if (!FVideoCap->StopCapture(&error)) WriteTrace(u"The recording did not end cleanly: " + Text(error));
  ClosePreviewWindow();
  if (Board.BGScale() != 1.0) Board.ZoomBackTo100();
  SetRecState(TRecState::rcStop);
  // The journal is whole before the contents file is tried: should the save
  // fail, the next start still offers the lesson. On a full disk it may take
  // no more; the document in memory is whole either way.
  FinishDurableRecording();
}

void TRecording::StopRecording(bool OfferPlayback) {
  EndRecording();
  std::string staged;
  if (!StageRecordedMedia(SaveFolderPath(), false, staged))
    WriteTrace(u"The recording's media: " + Text(staged));
  // A contents file without its sound or picture replays only the drawing;
  // the user hears of it before the file is written.
  const int kind = ContentsHeader[0];
  std::error_code ec;
  const fs::path media = MediaFile(kind);
  if ((kind == 1 || kind == 2) && (!fs::is_regular_file(media, ec) || fs::file_size(media, ec) == 0))
    Board.DisplayMsg(Lang(u"Messages", 100), kWarning, kOk);
  const fs::path wanted = PathOf(ContentsFileName);
  std::string refused;
  const fs::path savedAs = SaveRecordedLesson(false, refused);
  const bool saved = !savedAs.empty();
  if (FDurable) {
    // Only a lesson inside its contents file may leave its folder.
    if (saved)
      FDurable->Discard();
    else
      FDurable->Keep();
  }
  if (!saved) {
    Board.DisplayMsg(Replaced(Lang(u"Messages", 199), u"%s", Text(refused)), kWarning, kOk);
    return;
  }
  if (savedAs != wanted)
    Board.DisplayMsg(
        Replaced(Replaced(Replaced(Lang(u"Messages", 198), u"%s", wanted.parent_path().u16string()), u"%s",
                          Text(refused)),
                 u"%s", savedAs.u16string()),
        kWarning, kOk);
  if (!OfferPlayback) return;
  OfferPlayer();
}

void TRecording::OfferPlayer() {
  if (!IsPlayerInstalledIn(Board.FProgramFolder)) return;
  if (Board.DisplayMsg(Lang(u"Messages", 104), kQuestion, kYesNo) != kYes) return;
  Board.move(kParkedLeft, Board.y());
  if (Board.ToolPosition() == TToolPosition::fpFloating && Board.Floats().FloatMain) {
    SavedFloatMainLeft = Board.Floats().FloatMain->x();
    Board.Floats().FloatMain->move(kParkedLeft, Board.Floats().FloatMain->y());
  }
  FPlayerSeen = false;
  FPlayerWatchStart = PlayerWatchClock->NowMs();
  const QString player = QString::fromStdString((Board.FProgramFolder / "VeltraPlayer").string());
  if (!QProcess::startDetached(player, {QString::fromStdU16String(ContentsFileName)})) {
    // No player will ever close: the board comes back at once, and the
    // teacher learns where the lesson is to play it some other way.
    WriteTrace(u"The player could not be started");
    ReturnFromPlayer();
    Board.DisplayMsg(Lang(u"Messages", 245) + u"\r\n" + ContentsFileName, kWarning, kOk);
    return;
  }
  tmrPlayer1->SetEnabled(true);
}

void TRecording::ClosePreviewWindow() {
  if (!frmPreviewVideo) return;
  TfrmPreviewVideo* preview = frmPreviewVideo;
  frmPreviewVideo = nullptr;
  FVideoCap->SetVideoWindowHandle(nullptr);
  preview->close();
  delete preview;
  for (TPngImageButton* b : {Board.Widgets().btnViewVideo, Board.Widgets().btnViewVideoLR}) b->hide();
  if (Board.Floats().FloatRec) Board.Floats().FloatRec->btnViewVideo->hide();
}

void TRecording::StopScreenRecording() {
  if (!EndEncProc) return;
  try {
    EndEncProc();
    EndScreenDurableRecording();
    StopRecTimer();
    SetRecState(TRecState::rcStop);
    if (Board.DisplayMsg(Lang(u"Messages", 104), kInformation, kYesNo) == kYes) PlayScreenRecording();
  } catch (const std::exception& e) {
    WriteTrace(u"Screen recording did not stop cleanly: " + Text(e.what()));
    EndScreenDurableRecording();
    SetRecState(TRecState::rcStop);
    StopRecTimer();
    Board.DisplayMsg(Lang(u"Messages", 100), kInformation, kOk);
  }
}

void TRecording::PlayScreenRecording() {
  const fs::path file = fs::path(ScreenRecFileName);
  platform::ShellOpen(file, &Board, [this, file](bool opened) {
    if (opened) return;
    // The desktop has no program for the video: the teacher is told where
    // it is and may have its folder shown.
    const std::u16string where = QString::fromStdString(file.string()).toStdU16String();
    if (Board.DisplayMsg(Lang(u"Messages", 242) + u"\r\n" + where + u"\r\n\r\n" + Lang(u"Messages", 243),
                         kQuestion, kYesNo) != kYes)
      return;
    platform::ShowInFileManager(file, &Board, [this, where](bool shown) {
      if (!shown) Board.DisplayMsg(Lang(u"Messages", 244) + u"\r\n" + where, kWarning, kOk);
    });
  });
}

void TRecording::IgnoreVLTRecording() {
  if (Board.FRecState != TRecState::rcRecording && Board.FRecState != TRecState::rcPauseRecording) return;
  // Paused or not, nothing may keep running once the lesson is given up.
  StopRecTimer();
  FVideoCap->StopCapture();
  ClosePreviewWindow();
  SetRecState(TRecState::rcStop);
  // Nobody said to throw the lesson away: the next start offers it.
  FinishDurableRecording();
  if (FDurable) FDurable->Keep();
}

bool TRecording::ConfirmCloseRecording() {
  const bool screen =
      Board.FRecState == TRecState::rcScreenRecording || Board.FRecState == TRecState::rcPauseScreenRecording;
  if (!screen && Board.FRecState != TRecState::rcRecording && Board.FRecState != TRecState::rcPauseRecording)
    return true;
  // The recording holds still while the question is open.
  const bool wasRunning =
      Board.FRecState == TRecState::rcRecording || Board.FRecState == TRecState::rcScreenRecording;
  // A screen recording keeps its own count of the time: it must not count
  // the question's time either.
  const int screenCounter = FCounter;
  if (wasRunning && screen) {
    if (PauseEncProc) PauseEncProc();
    StopRecTimer();
  } else if (wasRunning) {
    FVideoCap->PauseCapture();
  }
  // Its own words, not those of the project's question that may follow:
  // the teacher must tell the recording from the project.
  const int answer = Board.DisplayMsg(
      Lang(u"Messages", 246) + u"\r\n\r\n" + Lang(u"Messages", screen ? 265 : 247), kQuestion, kYesNoCancel);
  if (answer == kYes) {
    if (screen) {
      // The video file is finished now, not when the encoder library is let
      // go, and the teacher may watch it.
      StopScreenRecording();
    } else {
      StopRecording(false);
    }
    return true;
  }
  if (answer == kNo && screen) {
    if (EndEncProc) EndEncProc();
    StopRecTimer();
    SetRecState(TRecState::rcStop);
    std::error_code ec;
    fs::remove(fs::path(ScreenRecFileName), ec);
    // The teacher gave the video up: nothing of it is offered again.
    if (FDurable) FDurable->Discard();
    return true;
  }
  if (answer == kNo) {
    // The teacher gave the lesson up: its media and folder go with it.
    const int kind = ContentsHeader[0];
    const fs::path folder = RecordingFolder();
    IgnoreVLTRecording();
    std::error_code ec;
    fs::remove(MediaFile(kind), ec);
    if (!folder.empty()) fs::remove_all(folder, ec);
    return true;
  }
  if (wasRunning && screen) {
    if (ResumeEncProc) ResumeEncProc();
    try {
      StartRecTimer();
      FCounter = screenCounter;
    } catch (const std::exception& e) {
      // Without its clock the recording cannot be told from a stopped one:
      // it ends with its file whole.
      WriteTrace(u"Screen recording clock did not start again: " + Text(e.what()));
      StopScreenRecording();
    }
  } else if (wasRunning) {
    FVideoCap->ResumeCapture();
  }
  return false;
}

// ---------------------------------------------------------------- kept on disk as it goes

fs::path TRecording::RecordingsRoot() {
  return PathOf(TempPath) / std::string(kRecordingsFolder);
}

fs::path TRecording::RecordingFolder() const {
  return FDurable && FDurable->Active() ? FDurable->Folder() : fs::path();
}

fs::path TRecording::SaveFolderPath() const {
  return SaveArea.empty() ? PathOf(TempPath) / "$tmp_Veltra4_save" : PathOf(SaveArea);
}

TJournalState TRecording::JournalStateNow() const {
  TJournalState state;
  state.CurrNote = Board.CurrNote();
  state.NoteFileList = NoteFileList;
  state.StrDataList = StrDataList;
  state.CurrMediaPos = CurrMediaPos;
  state.Paused = Board.FRecState == TRecState::rcPauseRecording;
  return state;
}

bool TRecording::BeginDurableRecording(std::string& error) {
  if (!FDurable) FDurable = std::make_unique<TDurableRecording>();
  if (TempPath.empty() && !InitTempPath()) {
    error = "No temporary folder for the recording";
    return false;
  }
  TJournalStart start;
  start.ContentsName = ContentsFileName;
  start.MediaKind = ContentsHeader[0];
  start.Header = ContentsHeader;
  start.RecStartNote = RecStartNote;
  start.RecStartEventIndex = RecStartEventIndex;
  start.StartMs = QDateTime::currentMSecsSinceEpoch();
  start.MediaName = std::u16string(MediaFileName(start.MediaKind));
  start.CodePage = platform::ActiveCodePage();
  const std::u16string name = DateTimeToFileStamp(QDateTime::currentDateTime());
  FLastKeepMs = SteadyMs();
  // The first look at the free space comes a moment after the start.
  FLastSpaceMs = FLastKeepMs - kSpaceEveryMs + 1000;
  FSpaceNotice = false;
  FAutoStopReason.clear();
  return FDurable->Begin(RecordingsRoot(), name, start, BoardDocument(), JournalStateNow(), PathOf(WorkArea),
                         error);
}

bool TRecording::KeepRecordingOnDisk(bool Force, std::string& error) {
  if (!FDurable || !FDurable->Active()) return true;
  const std::int64_t now = SteadyMs();
  if (!Force && now - FLastKeepMs < kKeepEveryMs) return true;
  FLastKeepMs = now;
  return FDurable->Sync(BoardDocument(), JournalStateNow(), PathOf(WorkArea), error);
}

void TRecording::FinishDurableRecording() {
  if (!FDurable || !FDurable->Active()) return;
  std::string error;
  if (!FDurable->Finish(BoardDocument(), JournalStateNow(), PathOf(WorkArea), error))
    WriteTrace(u"The recording's journal could not be finished: " + Text(error));
}

void TRecording::KeepRecordingRunning() {
  if (!FAutoStopReason.empty()) return;
  std::string error;
  if (!KeepRecordingOnDisk(false, error)) {
    QueueAutoStop(error);
    return;
  }
  CheckRecordingSpace();
}

void TRecording::QueueAutoStop(const std::string& reason) {
  if (!FAutoStopReason.empty()) return;
  FAutoStopReason = reason.empty() ? std::string("the recording could not be written") : reason;
  // Stopped once the message that told of it has been handled, never from
  // inside the clock's tick.
  QTimer::singleShot(0, &Board, [this] {
    const std::string why = FAutoStopReason;
    AutoStopRecording(why);
    FAutoStopReason.clear();
  });
}

void TRecording::CheckRecordingSpace() {
  const std::int64_t now = SteadyMs();
  if (now - FLastSpaceMs < kSpaceEveryMs || !FDurable || !FDurable->Active() || FRecBytesPerSecond <= 0)
    return;
  FLastSpaceMs = now;
  std::error_code ec;
  const std::uint64_t recorded =
      fs::is_regular_file(FDurable->MediaFile(), ec) ? fs::file_size(FDurable->MediaFile(), ec) : 0;
  std::optional<std::int64_t> seconds;
  auto consider = [&](const fs::path& folder, std::uint64_t reserved) {
    const std::optional<std::uint64_t> free = FreeBytesAt(folder);
    if (!free) return;
    const std::uint64_t left = *free > reserved ? *free - reserved : 0;
    const std::int64_t s = static_cast<std::int64_t>(left / static_cast<std::uint64_t>(FRecBytesPerSecond));
    if (!seconds || s < *seconds) seconds = s;
  };
  // The recording grows where it is; the contents file at the end needs room
  // for all of it in its own folder.
  consider(FDurable->Folder(), 0);
  consider(PathOf(ContentsFileName).parent_path(), recorded);
  if (!seconds) return;
  if (*seconds < kSpaceWarnSeconds) {
    ShowNotice(Replaced(Lang(u"Messages", 191), u"%d", QString::number(*seconds / 60).toStdU16String()));
    FSpaceNotice = true;
  } else if (FSpaceNotice && FNotice) {
    FNotice->hide();
    FSpaceNotice = false;
  }
}

void TRecording::ShowNotice(const std::u16string& text) {
  if (!FNotice) FNotice = new TBoardNotice(&Board);
  FNotice->Show(text);
  // The recording time stays readable: the notice stands below it.
  if (!FRecTimeShownAt.isNull() && Board.Widgets().pb) {
    const QRect time(Board.Widgets().pb->mapTo(&Board, FRecTimeShownAt.topLeft()), FRecTimeShownAt.size());
    if (FNotice->geometry().intersects(time)) FNotice->move(FNotice->x(), time.bottom() + 8);
  }
  WriteTrace(u"Notice: " + text);
}

void TRecording::WMGraphNotify(platform::TMessage& m) {
  if (Board.FRecState != TRecState::rcRecording && Board.FRecState != TRecState::rcPauseRecording) return;
  const bool camera = m.LParam == static_cast<decltype(m.LParam)>(platform::TRecordedDevice::Camera);
  switch (static_cast<platform::TRecorderNotice>(m.WParam)) {
    case platform::TRecorderNotice::Stopped: {
      const platform::TMediaRecorder* recorder = FVideoCap->Recorder();
      QueueAutoStop(recorder ? recorder->LastError() : std::string());
      break;
    }
    case platform::TRecorderNotice::DeviceLost:
      FSpaceNotice = false;
      ShowNotice(Lang(u"Messages", camera ? 193 : 192));
      break;
    case platform::TRecorderNotice::DeviceBack:
      FSpaceNotice = false;
      ShowNotice(Lang(u"Messages", camera ? 195 : 194));
      break;
  }
}

bool TRecording::StageRecordedMedia(const fs::path& saveFolder, bool Repair, std::string& error) {
  if (!FDurable || !FDurable->Active()) return true;
  const fs::path source = FDurable->MediaFile();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    error = "No media was recorded";
    return false;
  }
  fs::create_directories(saveFolder, ec);
  const fs::path target = saveFolder / source.filename();
  fs::remove(target, ec);
  if (Repair) {
    // A recording that broke off could not finish its file: what it holds
    // is copied into a finished one.
    const platform::TRepairResult repaired = platform::RepairRecording(source, target);
    if (!repaired.Ok()) error = "The recording's media cannot be read: " + repaired.Error;
    return repaired.Ok();
  }
  // The recording keeps its own name for the file until the contents file
  // holds it.
  fs::create_hard_link(source, target, ec);
  if (!ec) return true;
  ec.clear();
  fs::copy_file(source, target, ec);
  if (!ec) return true;
  error = "Cannot put " + source.string() + " into " + saveFolder.string() + ": " + ec.message();
  fs::remove(target, ec);
  return false;
}

void TRecording::AutoStopRecording(const std::string& reason) {
  if (Board.FRecState != TRecState::rcRecording && Board.FRecState != TRecState::rcPauseRecording) return;
  WriteTrace(u"The recording stopped by itself: " + Text(reason));
  if (Board.Floats().FloatRec) Board.Floats().FloatRec->Close();
  EndRecording();
  std::string refused;
  const fs::path savedAs = SaveRecordedLesson(true, refused);
  const std::u16string why = Text(reason);
  if (!savedAs.empty()) {
    if (FDurable) FDurable->Discard();
    Board.DisplayMsg(Replaced(Replaced(Lang(u"Messages", 196), u"%s", why), u"%s", savedAs.u16string()),
                     kWarning, kOk);
  } else {
    if (FDurable) FDurable->Keep();
    Board.DisplayMsg(Replaced(Lang(u"Messages", 197), u"%s", why), kWarning, kOk);
  }
}

fs::path TRecording::SaveRecordedLesson(bool stopByItself, std::string& refused) {
  // Where there is room: the contents folder, else the home folder.
  const fs::path wanted = PathOf(ContentsFileName);
  std::error_code ec;
  const fs::path media = FDurable && FDurable->Active() ? FDurable->MediaFile() : fs::path();
  const std::uint64_t need = (fs::is_regular_file(media, ec) ? fs::file_size(media, ec) : 0) + (16u << 20);
  std::vector<fs::path> folders{wanted.parent_path()};
  const fs::path home = PathOf(QDir::homePath().toStdU16String());
  if (!home.empty() && home != wanted.parent_path()) folders.push_back(home);
  const std::u16string savedSaveArea = SaveArea;
  const std::u16string savedName = ContentsFileName;
  refused.clear();
  auto refuse = [&](std::string why) {
    if (refused.empty())
      refused = why.empty() ? std::string("the file could not be written") : std::move(why);
  };
  for (const fs::path& folder : folders) {
    if (folder.empty() || !fs::is_directory(folder, ec)) {
      refuse(std::system_category().message(ENOENT));
      continue;
    }
    // A recording that stopped by itself checks the room first: the disk
    // that refused it may be this one.
    const std::optional<std::uint64_t> free = FreeBytesAt(folder);
    if (stopByItself && free && *free < need) {
      refuse(std::system_category().message(ENOSPC));
      continue;
    }
    fs::path target = folder / wanted.filename();
    for (int n = 1; folder != wanted.parent_path() && fs::exists(fs::symlink_status(target, ec)) && n < 100;
         ++n)
      target = folder / fs::path(wanted.stem().u16string() + u" (" + QString::number(n).toStdU16String() +
                                 u")" + wanted.extension().u16string());
    // A recording that stopped by itself is staged beside the file it makes,
    // not in the temporary folder that may be the one that filled.
    fs::path staging;
    if (stopByItself) {
      std::string templ = (folder / ".veltra-rec-XXXXXX").string();
      if (!::mkdtemp(templ.data())) {
        refuse(std::system_category().message(errno));
        continue;
      }
      staging = fs::path(templ);
      std::string staged;
      // Sound that cannot be read does not cost the lesson its drawing.
      if (!StageRecordedMedia(staging, true, staged)) WriteTrace(u"The recording's media: " + Text(staged));
      SaveArea = staging.u16string() + u"/";
    }
    std::string noted;
    if (FDurable && FDurable->Active() && !FDurable->NoteSaving(target, staging, noted))
      WriteTrace(u"The recording's save is not noted: " + Text(noted));
    ContentsFileName = target.u16string();
    const bool saved = Board.SaveDoc(ContentsFileName, 1, false);
    if (!saved) refuse(ReasonOf(Board.Files().SaveFailure()));
    SaveArea = savedSaveArea;
    if (!staging.empty()) fs::remove_all(staging, ec);
    if (saved) return target;
    ContentsFileName = savedName;
  }
  return {};
}

// ---------------------------------------------------------------- the player

void TRecording::tmrPlayer1Timer() {
  tmrPlayer1->SetEnabled(false);
  tmrPlayer2->SetEnabled(true);
}

void TRecording::tmrPlayer2Timer() {
  if (platform::FindWindow(u"TfrmPlayerMain", u"") != 0) {
    FPlayerSeen = true;
    return;
  }
  // A player that is still starting has not shown its window yet.
  if (!FPlayerSeen && PlayerWatchClock->NowMs() - FPlayerWatchStart < PlayerAppearTimeoutMs) return;
  tmrPlayer2->SetEnabled(false);
  if (Board.x() == kParkedLeft) ReturnFromPlayer();
}

void TRecording::WMPlayerClosed(platform::TMessage&) {
  if (Board.x() == kParkedLeft) ReturnFromPlayer();
}

void TRecording::ReturnFromPlayer() {
  if (tmrPlayer1) tmrPlayer1->SetEnabled(false);
  if (tmrPlayer2) tmrPlayer2->SetEnabled(false);
  if (Board.Floats().FloatRec) Board.Floats().FloatRec->Close();
  Board.move(0, Board.y());
  Board.show();
  switch (Board.ToolPosition()) {
    case TToolPosition::fpRight: {
      const QScreen* screen = QGuiApplication::primaryScreen();
      Board.move((screen ? screen->geometry().width() : Board.width()) - Board.width(), Board.y());
      break;
    }
    case TToolPosition::fpFloating:
      if (Board.Floats().FloatMain) Board.Floats().FloatMain->move(SavedFloatMainLeft, Board.Floats().FloatMain->y());
      break;
    default:
      break;
  }
}

}  // namespace veltra
