// The life of the board window: creation, the first show, the close query,
// the close and the teardown.
#include "board/canvas/FloatWindows.h"
#include "board/uCanvas.h"

#include "board/canvas/BoardNotice.h"
#include "board/canvas/FormWidgets.h"
#include "board/import/DocumentImport.h"
#include "board/menus/BoardMenus.h"
#include "board/recording/Recording.h"
#include "board/config/SettingsCommand.h"
#include "board/desktop/DesktopMode.h"
#include "board/erasers/Erasers.h"
#include "board/files/Files.h"
#include "board/gestures/Gestures.h"
#include "board/input/PenInput.h"
#include "board/layout/Layout.h"
#include "board/multiuser/MultiUser.h"
#include "board/pages/Pages.h"
#include "board/render/PageView.h"
#include "board/net/UpdateCheck.h"
#include "board/spot/SpotCommands.h"
#include "board/pictures/Pictures.h"
#include "board/selection/ObjectCommands.h"
#include "board/selection/Selection.h"
#include "board/undo/Undo.h"
#include "board/tools/Tools.h"
#include "board/zoom/Zoom.h"

#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "board/uScreenEncoder.h"
#include "board/uSettings.h"
#include "board/uVideoCap.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/Resources.h"
#include "platform/SaveJournal.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uPrinter.h"
#include "shared/uSplash.h"
#include "shared/uSpline.h"
#include "shared/uTrace.h"
#include "shared/uUpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <exception>

namespace veltra {

namespace {

constexpr std::u16string_view kVirtualPrinter = u"Veltra Virtual Printer";

// Tool tips appear after 300 ms over the board's buttons.
class TBoardStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 300;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The board's print jobs go to the virtual printer; the choice is the board's
// own and never changes the system's default printer. `previous` keeps the
// printer to go back to at the close (empty: none).
void ChooseVirtualPrinter(std::u16string& previous) {
  previous = GetCurrentPrinterName();
  if (previous != kVirtualPrinter)
    SelectDefaultPrinter(kVirtualPrinter);
  else
    previous.clear();
}

QRect PrimaryScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

TfrmCanvas::TfrmCanvas(std::vector<std::u16string> commandLine, TCanvasEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      platform::TMessageWindow(u"TfrmCanvas", this),
      FCommandLine(std::move(commandLine)),
      FEnvironment(std::move(environment)) {
  frmCanvas = this;
  // Every move of the pen is a point of the stroke: the toolkit must not
  // merge the moves that wait while the board is busy into the last one, or
  // a shape drawn during a redraw or a save comes out as a straight line.
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  FSettingsFolder = FEnvironment.SettingsFolder.empty() ? SettingsFolder() : FEnvironment.SettingsFolder;
  FProgramFolder = FEnvironment.ProgramFolder.empty() ? platform::ProgramFolder() : FEnvironment.ProgramFolder;
  FWidgets = std::make_unique<TFormWidgets>();
  FFloats = std::make_unique<TFloatWindows>();
  FMenus = std::make_unique<TBoardMenus>(*this);
  FPages = std::make_unique<TPages>(*this);
  FPageView = std::make_unique<TPageView>(*this);
  FZoom = std::make_unique<TZoom>(*this);
  FErasers = std::make_unique<TErasers>(*this);
  FMultiUser = std::make_unique<TMultiUser>(*this);
  FGestures = std::make_unique<TGestures>(*this);
  FFiles = std::make_unique<TFiles>(*this);
  FRecording = std::make_unique<TRecording>(*this);
  FSelection = std::make_unique<TSelection>(*this);
  FObjectCommands = std::make_unique<TObjectCommands>(*this);
  FUndo = std::make_unique<TUndo>(*this);
  FPictures = std::make_unique<TPictures>(*this);
  FLayout = std::make_unique<TLayout>(*this);
  FDesktopMode = std::make_unique<TDesktopMode>(*this);
  FSpotCommands = std::make_unique<TSpotCommands>(*this);
  FSettingsCommand = std::make_unique<TSettingsCommand>(*this);
  FUpdateCheck = std::make_unique<TUpdateCheck>(*this);
  FTools = std::make_unique<TTools>(*this);
  FPenInput = std::make_unique<TPenInput>(*this);
  // The pen input draws into the page bitmap the view holds, and the view
  // leaves its lazy tiles alone while ink is live on it.
  FPageView->OnBindDrawing = [this](platform::TBitmap32& page) { FPenInput->BindDrawingObjects(page); };
  FPageView->InkLive = [this] { return FPenInput->InkLive(); };
  OnMessage(platform::WM_ACTIVATE, [this](platform::TMessage& m) { WMActivate(m); });
  OnMessage(platform::WM_ACTIVATEAPP, [this](platform::TMessage& m) { WMActivateApp(m); });
  OnMessage(WM_CLOSE_BOARD, [this](platform::TMessage& m) { WMCloseBoard(m); });
  OnMessage(platform::WM_COPYDATA, [this](platform::TMessage& m) { WMCopyData(m); });
  CreateWidgets();
  FRecording->SetupRecording();
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    platform::TMessage m{platform::WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1u : 0u, 0, 0};
    Dispatch(m);
  });
  FormCreate();
}

TfrmCanvas::~TfrmCanvas() {
  // A window destroyed without being closed (a test, an aborted start) still
  // gives back what it holds; the settings are written only by a real close.
  if (!FReleased) {
    ResetEventLists();
    UnbindScreenEncoder();
  }
  // The clock stops before the capture it reads goes.
  FRecording->ReleaseCapture();
  if (frmCanvas == this) frmCanvas = nullptr;
}

void TfrmCanvas::FormCreate() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  LoadConfig(FSettingsFolder, PrimaryScreenRect().width(), AppInfo, UserGalleryList);
  // A save the last run did not live to finish left its temporary files.
  for (const auto& left : platform::SweepSaveJournal(FSettingsFolder / platform::kSaveJournalName))
    WriteTrace(u"FormCreate: removed " + left.u16string());
  // And the work folders of saves whose removal it did not finish, removed
  // while the board starts.
  FFiles->SweepCleanup();
  CurrPenWidth = AppInfo.PenWidth;
  ChooseLanguage();
  setWindowTitle(QStringLiteral("Veltra"));
  FirstShow = true;
  CloseRequested = false;
  if (!dynamic_cast<TBoardStyle*>(QApplication::style())) QApplication::setStyle(new TBoardStyle);
  FGestures->tmrGesture.SetEnabled(false);
  FGestures->tmrGesture.SetInterval(200);
  FGestures->WireGestures();
  BoardSpline = std::make_unique<TSpline>();
  LoadPngResourceToImage(Widgets().img1, u"Logo1");
  LoadPngResourceToImage(Widgets().img2, u"Logo2");
}

void TfrmCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FirstShow) FormShow();
}

void TfrmCanvas::FormShow() {
  TFormWidgets& W = Widgets();
  if (!FirstShow) return;
  std::unique_ptr<TfrmSplash> splash;
  std::exception_ptr failure;
  try {
    FormShowSteps(splash);
  } catch (...) {
    failure = std::current_exception();
  }
  // Whatever failed, the splash goes, the start-up project and the touch
  // registration still run and the undo and redo buttons are put away.
  splash.reset();
  OpenStartupProject();
  // A lesson an earlier run did not finish is offered a moment after the
  // window is up: a box opened while the board and its tool windows are
  // still being placed on the screen can be closed by that.
  QTimer::singleShot(1000, this, [this] { FRecording->OfferRecordingRecovery(); });
  // Touch input reaches the page through Qt's touch events on the scroll box.
  if (AppInfo.MultiInputMode && GetWindowsVersionName() == u"Win7")
    W.ScrollBox1->viewport()->setAttribute(Qt::WA_AcceptTouchEvents, true);
  for (TPngImageButton* b : {W.btnUndo, W.btnRedo, W.btnUndoLR, W.btnRedoLR}) b->hide();
  if (Floats().FloatFigure) {
    Floats().FloatFigure->btnUndo->hide();
    Floats().FloatFigure->btnRedo->hide();
  }
  W.btnRec->move(W.btnUndo->x(), W.btnRec->y());
  W.btnStop->move(W.btnRedo->x(), W.btnStop->y());
  W.btnViewVideo->move(W.btnStop->x() + W.btnStop->width(), W.btnViewVideo->y());
  W.btnRecLR->move(W.btnRecLR->x(), W.btnUndoLR->y());
  W.btnStopLR->move(W.btnStopLR->x(), W.btnRedoLR->y());
  W.btnViewVideoLR->move(W.btnViewVideoLR->x(), W.btnStopLR->y() + W.btnStopLR->height());
  FirstShow = false;
  // Asking the print system loads its plug-in and may wait for a print
  // server; nothing before the first print needs the answer, so the window
  // does not wait for it.
  QTimer::singleShot(0, this, [this] { ChooseVirtualPrinter(PrevDefaultPrinter); });
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      DisplayMsg(QString::fromUtf8(e.what()).toStdU16String(), 16, 0);
    } catch (...) {
      DisplayMsg(u"Unknown error", 16, 0);
    }
  }
}

void TfrmCanvas::FormShowSteps(std::unique_ptr<TfrmSplash>& splash) {
  TFormWidgets& W = Widgets();
  // 1. The printer is chosen once the window is up (see FormShow).
  // 2. The scroll box's own handling of the wheel and scroll bars comes with
  //    the zoom code; nothing to hook here.
  // 3.
  FPageView->SetBGScale(1.0);
  FPenInput->ResetTouchSlots();
  FPenInput->bMouseDrawing = false;
  // 4. The player watch gets its handler from the recording code.
  TRecording& recording = *FRecording;
  recording.tmrPlayer1 = std::make_unique<platform::TTimer>();
  recording.tmrPlayer1->SetEnabled(false);
  recording.tmrPlayer1->SetInterval(1000);
  recording.tmrPlayer2 = std::make_unique<platform::TTimer>();
  recording.tmrPlayer2->SetEnabled(false);
  recording.tmrPlayer2->SetInterval(1000);
  recording.tmrPlayer1->SetOnTimer([&recording] { recording.tmrPlayer1Timer(); });
  recording.tmrPlayer2->SetOnTimer([&recording] { recording.tmrPlayer2Timer(); });
  // 5.
  SetFormFont(this);
  // 6.
  ResetEventLists();
  NoteFileList.clear();
  CacheNoteList.clear();
  // 7.
  LoadPenCursors();
  FMenus->LoadMenuCaptions();
  LoadButtonHints();
  // 8.
  FRecording->ListCaptureDevices();
  ValidateDeviceIndices(AppInfo, VideoDeviceList.size(), AudioDeviceList.size());
  // 9.
  splash = std::make_unique<TfrmSplash>();
  splash->show();
  QCoreApplication::processEvents();
  // 10.
  Floats().FloatColor = std::make_unique<TfrmFloatColor>();
  frmFloatColor = Floats().FloatColor.get();
  Floats().FloatPen = std::make_unique<TfrmFloatPen>();
  frmFloatPen = Floats().FloatPen.get();
  Floats().FloatFigure = std::make_unique<TfrmFloatFigure>();
  frmFloatFigure = Floats().FloatFigure.get();
  FUndo->WireFloatUndo();
  Floats().FloatEraser = std::make_unique<TfrmFloatEraser>();
  frmFloatEraser = Floats().FloatEraser.get();
  Floats().FloatNote = std::make_unique<TfrmFloatNote>();
  frmFloatNote = Floats().FloatNote.get();
  Floats().FloatRec = std::make_unique<TfrmFloatRec>();
  frmFloatRec = Floats().FloatRec.get();
  Floats().FloatZoom = std::make_unique<TfrmFloatZoom>();
  frmFloatZoom = Floats().FloatZoom.get();
  Floats().FloatMain = std::make_unique<TfrmFloatMain>();
  frmFloatMain = Floats().FloatMain.get();
  // 11. Both gesture items start from the setting, which is saved from the
  // board's item at exit.
  Floats().FloatMain->mnuGesture->setChecked(AppInfo.GestureMode);
  Menus().mnuGesture->setChecked(AppInfo.GestureMode);
  Menus().mnuLanguage->setVisible(false);
  Floats().FloatMain->mnuLanguage->setVisible(false);
  FMenus->ShowUploadItems();
  // 12.
  LoadPngResourceToImage(W.Image2, u"topbottom_bg");
  LoadPngResourceToImage(W.Image1, u"leftright_bg");
  struct Skin {
    std::initializer_list<TPngImageButton*> buttons;
    std::u16string_view normal, hover, disabled, pressed;
  };
  const Skin skins[] = {
      {{W.btnPaper, W.btnPaperLR}, u"addnote", u"AddNote_over", u"", u"AddNote_Down"},
      {{W.btnSwapMode, W.btnSwapModeLR}, u"winmode", u"winmode_over", u"winmode_dis", u"winmode_Down"},
      {{W.btnEraser, W.btnEraserLR}, u"eraserall", u"eraserall_over", u"", u"eraserall_Down"},
      {{W.btnPrev, W.btnPrevLR}, u"prevnote", u"prevnote_over", u"prevnote_disable", u"prevnote_Down"},
      {{W.btnNext, W.btnNextLR}, u"nextnote", u"nextnote_over", u"nextnote_disable", u"nextnote_Down"},
      {{W.btnPaperList, W.btnPaperListLR}, u"notelist", u"notelist_over", u"", u"notelist_Down"},
      {{W.btnUndo, W.btnUndoLR}, u"undo", u"undo_over", u"undo_disable", u"undo_Down"},
      {{W.btnRedo, W.btnRedoLR}, u"redo", u"redo_over", u"redo_disable", u"redo_Down"},
      {{W.btnRec, W.btnRecLR}, u"rec", u"rec_over", u"rec_disable", u"rec_Down"},
      {{W.btnStop, W.btnStopLR}, u"stop", u"stop_over", u"stop_disable", u"stop_Down"},
      {{W.btnViewVideo, W.btnViewVideoLR},
       u"viewvideo",
       u"viewvideo_over",
       u"viewvideo_disable",
       u"viewvideo_Down"},
  };
  for (const Skin& skin : skins)
    for (TPngImageButton* b : skin.buttons) SetButtonSkin(b, skin.normal, skin.hover, skin.disabled, skin.pressed);
  for (int i = 0; i < 4; ++i) {
    SetButtonSkin(FMultiUser->btnFigureUserUp[i], u"b", u"b_over", u"b", u"b_down");
    SetButtonSkin(FMultiUser->btnEraserUser[i], u"ERASERALL", u"ERASERALL_over", u"", u"ERASERALL_down");
    SetButtonSkin(FMultiUser->btnRectEraserUser[i], u"ERASERAREA", u"ERASERAREA_over", u"", u"ERASERAREA_down");
  }
  for (QLabel* image : W.BarImages) LoadPngResourceToImage(image, u"topbottom_bg");
  // 13. The upload items stay: the upload window is there to reach.
  // 14.
  ChangePenWidthRes();
  // 15.
  if (AppInfo.FloatingX < -Floats().FloatMain->width() || AppInfo.FloatingY < -Floats().FloatMain->height()) {
    AppInfo.FloatingX = Screen().Width - 239;
    AppInfo.FloatingY = 27;
  }
  Floats().FloatMain->move(AppInfo.FloatingX, AppInfo.FloatingY);
  // 16.
  setGeometry(FLayout->BoardBoundsOnScreen());
  // 17.
  FPageView->CreateMemBitmaps();
  OldFormWidth = width();
  OldFormHeight = height();
  // 18.
  if (AppInfo.RememberToolPos) {
    const int stored = AppInfo.ToolPos & 0xFF;
    SetToolPosition(stored == 0 ? TToolPosition::fpFloating : static_cast<TToolPosition>(stored));
  } else {
    switch (AppInfo.ToolPos) {
      case 0:
      case 5:
        SetToolPosition(TToolPosition::fpFloating);
        break;
      case 1:
        SetToolPosition(TToolPosition::fpBottom);
        break;
      case 2:
        SetToolPosition(TToolPosition::fpTop);
        break;
      case 3:
        SetToolPosition(TToolPosition::fpLeft);
        break;
      case 4:
        SetToolPosition(TToolPosition::fpRight);
        break;
      default:
        break;
    }
  }
  // 19. The screen encoder is bound by the first screen recording.
  // 20.
  PrepareNew(u"");
  // 21. Qt paints every widget double-buffered.
  // 22. Tablet pressure arrives with Qt's tablet events to the page; nothing
  //     to open here.
  QCoreApplication::processEvents();
  // 23.
  if (const platform::TBitmap32* page = FPageView->MemBMP.get())
    FPageView->RefreshRect(TRect{0, 0, page->Width(), page->Height()});
  FreeEraserSize = AppInfo.EraserSize;
  // 24. A new updater left in "temp" by the last update replaces the old one.
  const auto pending = FProgramFolder / "temp" / "AutoUpdate";
  std::error_code ec;
  if (std::filesystem::is_regular_file(pending, ec)) {
    std::filesystem::copy_file(pending, FProgramFolder / "AutoUpdate",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::remove(pending, ec);
  }
  // 25. (the caller closes the splash)
}

void TfrmCanvas::OpenStartupProject() {
  if (!FCommandLine.empty()) {
    const std::u16string& arg = FCommandLine.front();
    if (!arg.empty() && FFiles->AcceptHandedFile(arg)) OpenDoc(arg);
  }
  FUpdateCheck->StartUpdateCheck();
}

void TfrmCanvas::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TfrmCanvas::FormCloseQuery(bool& CanClose) {
  // A running recording is asked about first: saved, given up, or kept
  // running with the board open.
  CanClose = ConfirmCloseRecording();
  if (!CanClose) return;
  CanClose = !ProjectState.Modified || ConfirmSave(true);
  if (!CanClose) return;
  FRecording->IgnoreVLTRecording();
  // The updater runs only when the board really closes.
  const auto updater = FProgramFolder / "AutoUpdate";
  if (UpdateReady && UpdateAccepted && IsSafeUpdaterAddress(UpdateServerURL) &&
      std::filesystem::is_regular_file(updater)) {
    QProcess::startDetached(QString::fromStdString(updater.string()),
                            {QStringLiteral("1") + QString::fromStdU16String(UpdateServerURL)});
  }
}

void TfrmCanvas::FormClose() { ReleaseBoard(); }

void TfrmCanvas::mnuCloseClick() { close(); }

void TfrmCanvas::ReleaseBoard() {
  if (FReleased) return;
  FReleased = true;
  FUpdateCheck->StopUpdateCheck();
  // 1.
  if (const platform::HWND driver = FindOmnelToolWindow())
    platform::SendMessage(driver, WM_OMNEL_BOARD, Handle(), 0);
  // 2. - 4.
  FPageView->MemBMP.reset();
  FPageView->BackBmp.reset();
  ResetEventLists();
  FObjectCommands->ClearCopyObjs();
  NoteFileList.clear();
  CacheNoteList.clear();
  BoardSpline.reset();
  // The covers go with the board.
  FSpotCommands->CloseSpotAndWarp();
  // 6.
  TLiveSettings live;
  live.FloatingX = Floats().FloatMain ? Floats().FloatMain->x() : AppInfo.FloatingX;
  live.FloatingY = Floats().FloatMain ? Floats().FloatMain->y() : AppInfo.FloatingY;
  live.ToolPosition = FLayout->ToolPosition();
  live.GestureChecked = Menus().mnuGesture->isChecked();
  live.ChosenToolPos = FLayout->ChosenToolPos();
  if (!SaveConfig(FSettingsFolder, AppInfo, CurrPenWidth, UserGalleryList, SingleUserToolPos, live))
    WriteTrace(u"Config.ini could not be written");
  // 7.
  UnbindScreenEncoder();
  // 8.
  AudioDeviceList.clear();
  VideoDeviceList.clear();
  // 9.
  if (!PrevDefaultPrinter.empty()) SelectDefaultPrinter(PrevDefaultPrinter);
  // The tool windows go with the board.
  for (QWidget* w : std::initializer_list<QWidget*>{Floats().FloatColor.get(), Floats().FloatPen.get(), Floats().FloatFigure.get(),
                                                    Floats().FloatEraser.get(), Floats().FloatNote.get(), Floats().FloatRec.get(),
                                                    Floats().FloatZoom.get(), Floats().FloatMain.get()})
    if (w) w->hide();
}

}  // namespace veltra
