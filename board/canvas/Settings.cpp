// The board's settings command: the settings dialog run on a copy of the
// settings record, and on OK what changed applied to the running board.
// The record reaches Config.ini at exit.
#include "board/uCanvas.h"

#include "board/canvas/PageRender.h"
#include "board/config/uConfig.h"
#include "board/recording/Recording.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uProgress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>

namespace veltra {

namespace {

// More pages than this are redrawn under a progress window.
constexpr std::size_t kQuietRedrawPages = 5;

struct TWaitCursorScope {
  TWaitCursorScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursorScope() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursorScope(const TWaitCursorScope&) = delete;
  TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

bool IsDockOrFloat(TToolPosition p) {
  return p >= TToolPosition::fpBottom && p <= TToolPosition::fpFloating;
}

}  // namespace

void TfrmCanvas::mnuConfigClick() {
  if (FBGScale != 1.0) SetZoom(4);
  MemBmpToCache(FCurrNote);
  SetFormFloat();
  struct TFloatBack {
    TfrmCanvas& Board;
    ~TFloatBack() { Board.UnSetFormFloat(); }
  } floatBack{*this};

  TConfigBoard environment;
  environment.ProgramDir = FProgramFolder;
  environment.VideoDevices = VideoDeviceList;
  environment.AudioDevices = AudioDeviceList;
  environment.Capture = FRecording->Capture();
  environment.ScreenRecording = FRecState == TRecState::rcScreenRecording;
  environment.UpdateFound = UpdateReady;
  environment.MonitorCount = static_cast<int>(QGuiApplication::screens().size());
  environment.BoardSize = size();
  environment.DisplayMsg = [this](const std::u16string& text, int dlgType, int buttonType) {
    return DisplayMsg(text, dlgType, buttonType);
  };
  TfrmConfig dialog(std::move(environment), this);
  dialog.Fill(AppInfo, LanguageID);
  if (platform::ExecDialog(dialog) != platform::IDOK) return;

  TWaitCursorScope wait;
  TInfo changed = AppInfo;
  dialog.Store(changed);
  // A position the teacher set with the remember box unticked is where the
  // bar starts from now on.
  if (dialog.ToolPosPicked() && !changed.RememberToolPos &&
      IsDockOrFloat(static_cast<TToolPosition>(changed.ToolPos)))
    FChosenToolPos = changed.ToolPos;
  ApplySettings(AppInfo, changed);
  LoadCurrNote();
  if (dialog.Tag == 1) StartUpdateCheck();
}

void TfrmCanvas::ApplySettings(const TInfo& Before, const TInfo& After) {
  const bool pageLook = Before.NoteColor != After.NoteColor || Before.LogoFile != After.LogoFile ||
                        Before.LogoPos != After.LogoPos || Before.LogoTrans != After.LogoTrans ||
                        Before.BGFile != After.BGFile || Before.BGTrans != After.BGTrans;
  AppInfo = After;
  ShowUploadItems();

  // The tool bar moves at once (the record follows the bar as it moves).
  const auto position = static_cast<TToolPosition>(After.ToolPos);
  if (IsDockOrFloat(position) && position != FToolPosition) SetToolPosition(position);

  // The width buttons hold the width now drawn with, if it is one of them.
  ChangePenWidthRes();

  if (pageLook && !NoteFileList.empty()) {
    RefreshPlainPages();
    // The page pictures changed under their old names: nothing decoded or
    // painted from them before stays.
    if (FPageImageCache) FPageImageCache->Clear();
    FBackKey = {};
    FTilesKey = {};
    if (NoteFileList.size() > kQuietRedrawPages) {
      auto progress = std::make_unique<TfrmProgress>(this);
      progress->SetCaption(QString::fromStdU16String(Lang(u"Progress", 1100)));
      progress->lblStatus->setText(QString());
      progress->ProgressBar->setMaximum(static_cast<int>(NoteFileList.size()));
      progress->show();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      RebuildNoteCache(true, [&progress](int page) {
        progress->ProgressBar->setValue(page);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
      CloseProgress(progress);
    } else {
      RebuildNoteCache(false);
    }
  }
}

}  // namespace veltra
