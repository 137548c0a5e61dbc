// The board's settings command: the settings dialog run on a copy of the
// settings record, and on OK what changed applied to the running board.
// The record reaches Config.ini at exit.
#include "board/config/SettingsCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>

#include "board/canvas/PageRender.h"
#include "board/config/uConfig.h"
#include "board/layout/Layout.h"
#include "board/net/UpdateCheck.h"
#include "board/recording/Recording.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "board/menus/BoardMenus.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uProgress.h"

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

TSettingsCommand::TSettingsCommand(TfrmCanvas& Board) : Board(Board) {}

// The board's handler by the name both menus know.
void TfrmCanvas::mnuConfigClick() {
  FSettingsCommand->mnuConfigClick();
}

void TSettingsCommand::mnuConfigClick() {
  if (Board.BGScale() != 1.0) Board.SetZoom(4);
  Board.Pages().MemBmpToCache(Board.CurrNote());
  Board.SetFormFloat();
  struct TFloatBack {
    TfrmCanvas& Board;
    ~TFloatBack() { Board.UnSetFormFloat(); }
  } floatBack{Board};

  TConfigBoard environment;
  environment.ProgramDir = Board.FProgramFolder;
  environment.VideoDevices = VideoDeviceList;
  environment.AudioDevices = AudioDeviceList;
  environment.Capture = Board.Recording().Capture();
  environment.ScreenRecording = Board.FRecState == TRecState::rcScreenRecording;
  environment.UpdateFound = UpdateReady;
  environment.MonitorCount = static_cast<int>(QGuiApplication::screens().size());
  environment.BoardSize = Board.size();
  environment.DisplayMsg = [this](const std::u16string& text, int dlgType, int buttonType) {
    return Board.DisplayMsg(text, dlgType, buttonType);
  };
  TfrmConfig dialog(std::move(environment), &Board);
  dialog.Fill(AppInfo, LanguageID);
  if (platform::ExecDialog(dialog) != platform::IDOK) return;

  TWaitCursorScope wait;
  TInfo changed = AppInfo;
  dialog.Store(changed);
  // A position the teacher set with the remember box unticked is where the
  // bar starts from now on.
  if (dialog.ToolPosPicked() && !changed.RememberToolPos &&
      IsDockOrFloat(static_cast<TToolPosition>(changed.ToolPos)))
    Board.Layout().SetChosenToolPos(changed.ToolPos);
  ApplySettings(AppInfo, changed);
  Board.Pages().LoadCurrNote();
  if (dialog.Tag == 1) Board.UpdateCheck().StartUpdateCheck();
}

void TSettingsCommand::ApplySettings(const TInfo& Before, const TInfo& After) {
  const bool pageLook = Before.NoteColor != After.NoteColor || Before.LogoFile != After.LogoFile ||
                        Before.LogoPos != After.LogoPos || Before.LogoTrans != After.LogoTrans ||
                        Before.BGFile != After.BGFile || Before.BGTrans != After.BGTrans;
  AppInfo = After;
  Board.Menus().ShowUploadItems();

  // The tool bar moves at once (the record follows the bar as it moves).
  const auto position = static_cast<TToolPosition>(After.ToolPos);
  if (IsDockOrFloat(position) && position != Board.ToolPosition()) Board.SetToolPosition(position);

  // The width buttons hold the width now drawn with, if it is one of them.
  Board.ChangePenWidthRes();

  if (pageLook && !NoteFileList.empty()) {
    Board.Pages().RefreshPlainPages();
    // The page pictures changed under their old names: nothing decoded or
    // painted from them before stays.
    Board.PageView().ForgetPageImages();
    if (NoteFileList.size() > kQuietRedrawPages) {
      auto progress = std::make_unique<TfrmProgress>(&Board);
      progress->SetCaption(QString::fromStdU16String(Lang(u"Progress", 1100)));
      progress->lblStatus->setText(QString());
      progress->ProgressBar->setMaximum(static_cast<int>(NoteFileList.size()));
      progress->show();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      Board.Pages().RebuildNoteCache(true, [&progress](int page) {
        progress->ProgressBar->setValue(page);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
      CloseProgress(progress);
    } else {
      Board.Pages().RebuildNoteCache(false);
    }
  }
}

}  // namespace veltra
