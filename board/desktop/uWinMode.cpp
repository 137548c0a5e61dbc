#include "board/desktop/uWinMode.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "board/desktop/uCaptureSelection.h"
#include "platform/GdiPlus.h"
#include "platform/Resources.h"
#include "platform/WindowOrder.h"
#include "platform/WindowShape.h"
#include "shared/BitmapRgn.h"
#include "shared/KeltTracker.h"
#include "shared/PngImageButton.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uSmoothPen.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kPanelWidth = 84;
constexpr int kPanelHeight = 1080;
constexpr int kParkedShowing = 15;  // pixels of a parked panel left on the screen
constexpr int kSlideSteps = 35;
constexpr int kSlideMs = 10;
// How soon a refused pointer grab is tried again.
constexpr int kGrabRetryMs = 50;

}  // namespace

// ---------------------------------------------------------------- panel

TShapedPicture::TShapedPicture(QWidget* parent, QSize size) : QWidget(parent) {
  resize(size);
}

void TShapedPicture::SetBackground(const QImage& picture) {
  FBackground = picture;
  Recut();
  update();
}

void TShapedPicture::Recut() {
  FShape = QRegion();
  if (FBackground.isNull()) {
    FShape = QRegion(rect());
  } else {
    const QImage scaled = FBackground.size() == size()
                              ? FBackground
                              : FBackground.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (const auto region = CreateRegionFromBitmap(scaled))
      for (const QRect& r : region->Rects) FShape += r;
  }
  setMask(FShape.isEmpty() ? QRegion(0, 0, 1, 1) : FShape);
}

void TShapedPicture::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Recut();
}

void TShapedPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!FBackground.isNull()) p.drawImage(rect(), FBackground);
}

TWinModePanel::TWinModePanel(QWidget* parent) : TShapedPicture(parent, QSize(kPanelWidth, kPanelHeight)) {}

void TWinModePanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnBackgroundPress) OnBackgroundPress();
}

// ---------------------------------------------------------------- window

TfrmWinMode::TfrmWinMode(TWinModeBoard board, int tag)
    : TToolForm(u"TfrmWinMode", nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Board(std::move(board)) {
  Tag = tag;
  frmWinMode = this;
  setWindowTitle(QStringLiteral("Veltra"));
  // Only the shape is shown; what lies outside it is never seen.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);

  pnlToolL = new TWinModePanel(this);
  pnlToolR = new TWinModePanel(this);
  pnlToolL->OnBackgroundPress = [this] { Image1MouseDown(); };
  pnlToolR->OnBackgroundPress = [this] { Image2MouseDown(); };
  auto button = [](TWinModePanel* panel, int left) {
    auto* b = new TPngImageButton(panel);
    b->move(left, 0);
    return b;
  };
  btnCaptureL = button(pnlToolL, 12);
  btnSelCaptureL = button(pnlToolL, 12);
  btnRestoreL = button(pnlToolL, 12);
  btnCaptureR = button(pnlToolR, 32);
  btnSelCaptureR = button(pnlToolR, 32);
  btnRestoreR = button(pnlToolR, 32);
  btnColorL = button(pnlToolL, 12);
  btnPenWidthL = button(pnlToolL, 12);
  btnEraserL = button(pnlToolL, 12);
  btnEraseAllL = button(pnlToolL, 12);
  btnColorR = button(pnlToolR, 32);
  btnPenWidthR = button(pnlToolR, 32);
  btnEraserR = button(pnlToolR, 32);
  btnEraseAllR = button(pnlToolR, 32);
  CreateInteligentControls();
  for (TPngImageButton* b : {btnCaptureL, btnCaptureR}) {
    SetButtonSkin(b, u"capture", u"capture_over", u"capture_Down");
    b->OnClick = [this](TPngImageButton*) { btnCaptureRClick(); };
  }
  for (TPngImageButton* b : {btnSelCaptureL, btnSelCaptureR}) {
    SetButtonSkin(b, u"regioncapture", u"regioncapture_over", u"regioncapture_Down");
    b->OnClick = [this](TPngImageButton*) { btnSelCaptureRClick(); };
  }
  for (TPngImageButton* b : {btnRestoreL, btnRestoreR}) {
    SetButtonSkin(b, u"BlackBoard", u"BlackBoard_over", u"BlackBoard_Down");
    b->OnClick = [this](TPngImageButton*) { btnRestoreRClick(); };
  }

  // A new stay in desktop mode starts with nothing drawn over the desktop.
  WinMasterList.clear();
  WinDetailList.clear();
  WinFreePenList.clear();
  WinEraserPointList.clear();

  tmrTopMost = std::make_unique<QTimer>();
  tmrTopMost->setInterval(1000);
  QObject::connect(tmrTopMost.get(), &QTimer::timeout, this, [this] { KeepOnTop(); });
  tmrSelCapture = std::make_unique<QTimer>();
  tmrSelCapture->setInterval(100);
  tmrSelCapture->setSingleShot(true);
  QObject::connect(tmrSelCapture.get(), &QTimer::timeout, this, [this] { StartRegionCapture(); });
  FGrabRetry = std::make_unique<QTimer>();
  FGrabRetry->setInterval(kGrabRetryMs);
  FGrabRetry->setSingleShot(true);
  QObject::connect(FGrabRetry.get(), &QTimer::timeout, this, [this] { TakePointer(); });
  FSlideTimer = std::make_unique<QTimer>();
  FSlideTimer->setInterval(kSlideMs);
  QObject::connect(FSlideTimer.get(), &QTimer::timeout, this, [this] { SlideStep(); });

  OnMessage(platform::WM_USER + 109, [this](platform::TMessage&) { WMRegionCaptured(); });
  FClock.start();
}

TfrmWinMode::~TfrmWinMode() {
  KillHook();
  if (frmWinMode == this) frmWinMode = nullptr;
}

void TfrmWinMode::SetButtonSkin(TPngImageButton* Button, std::u16string_view Normal, std::u16string_view Over,
                                std::u16string_view Down) {
  Button->SetPngNormal(platform::LoadPngResource(Normal));
  Button->SetPngEnter(platform::LoadPngResource(Over));
  Button->SetPngPress(platform::LoadPngResource(Down));
  Button->update();
}

int TfrmWinMode::RightEdge() const {
  const platform::TScreenMetrics s = Board.Screen ? Board.Screen() : platform::CurrentScreenMetrics();
  const bool dual = s.MonitorCount > 1 && Board.UseDual && Board.UseDual();
  return dual ? s.DesktopWidth : s.Width;
}

void TfrmWinMode::FormSetting() {
  for (TPngImageButton* b : {btnCaptureL, btnCaptureR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 902)));
  for (TPngImageButton* b : {btnSelCaptureL, btnSelCaptureR})
    b->SetHint(QString::fromStdU16String(Lang(u"Hint", 954)));
  for (TPngImageButton* b : {btnRestoreL, btnRestoreR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 958)));
  for (TPngImageButton* b : {btnEraseAllL, btnEraseAllR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 931)));
  for (TPngImageButton* b : {btnEraserL, btnEraserR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 962)));
  for (TPngImageButton* b : {btnPenWidthL, btnPenWidthR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 921)));
  for (TPngImageButton* b : {btnColorL, btnColorR}) b->SetHint(QString::fromStdU16String(Lang(u"Hint", 963)));
  if (Tag == 2) {
    SetPenColorSkin(Board.PenColor ? Board.PenColor() : PenColors[0]);
    SetPenWidthSkin(CurrPenWidth);
    AlignBtnsForInteligent();
    SetEraserSkin(EraserMode);
    pnlToolL->SetBackground(platform::LoadPngResource(u"winmodetoolbarL_B"));
    pnlToolR->SetBackground(platform::LoadPngResource(u"winmodetoolbarR_B"));
  } else {
    AlignBtnsForWinMode();
    pnlToolL->SetBackground(platform::LoadPngResource(u"winmodetoolbarL_s"));
    pnlToolR->SetBackground(platform::LoadPngResource(u"winmodetoolbarR_s"));
  }
  DoubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  dFirstTime = 0;
  dSecondTime = 0;
  UpdateShape();
  // The pointer is taken once the window is on the screen (show).
}

void TfrmWinMode::AlignBtns() {
  if (Tag == 2)
    AlignBtnsForInteligent();
  else
    AlignBtnsForWinMode();
}

void TfrmWinMode::AlignBtnsForWinMode() {
  const platform::TScreenMetrics s = Board.Screen ? Board.Screen() : platform::CurrentScreenMetrics();
  for (TWinModePanel* p : {pnlToolL, pnlToolR}) {
    p->resize(kPanelWidth, kPanelHeight);
    p->move(p->x(), (s.Height - kPanelHeight) / 2);
  }
  ParkPanels();
  for (TPngImageButton* b : {btnCaptureL, btnCaptureR}) b->move(b->x(), 545);
  for (TPngImageButton* b : {btnSelCaptureL, btnSelCaptureR}) b->move(b->x(), 583);
  for (TPngImageButton* b : {btnRestoreL, btnRestoreR}) b->move(b->x(), 622);
  for (TPngImageButton* b : {btnColorL, btnColorR, btnPenWidthL, btnPenWidthR, btnEraserL, btnEraserR,
                             btnEraseAllL, btnEraseAllR})
    b->hide();
  UpdateShape();
}

bool TfrmWinMode::Parked() const {
  return pnlToolR->x() == RightEdge() - kParkedShowing && pnlToolL->x() == kParkedShowing - kPanelWidth;
}

void TfrmWinMode::ParkPanels() {
  // Every pen-down parks them: when they are parked already, nothing changes.
  if (Parked() && !FSlideTimer->isActive()) return;
  FSlideTimer->stop();
  FSlidePanel = nullptr;
  pnlToolR->move(RightEdge() - kParkedShowing, pnlToolR->y());
  pnlToolL->move(kParkedShowing - kPanelWidth, pnlToolL->y());
  UpdateShape();
}

QRegion TfrmWinMode::VisibleShape() const {
  QRegion shape;
  for (const TShapedPicture* p :
       {static_cast<TShapedPicture*>(pnlToolL), static_cast<TShapedPicture*>(pnlToolR), pnlEraser})
    if (p->isVisibleTo(this)) shape += p->Shape().translated(p->pos());
  for (const QWidget* p : {pnlColor, pnlPenWidth})
    if (p->isVisibleTo(this)) shape += QRegion(p->geometry());
  return shape.intersected(rect());
}

void TfrmWinMode::UpdateShape() {
  const QRegion controls = VisibleShape();
  // With the pointer taken, the whole window takes it. The ink shows in
  // windows of its own below.
  const QRegion input = FHookRunning && !FHandingOn ? QRegion(rect()) : controls;
  platform::SetWindowShape(this, controls, input);
}

bool TfrmWinMode::Sliding() const {
  return FSlideTimer->isActive();
}

void TfrmWinMode::StartSlide(TWinModePanel* panel, int step, int target) {
  FSlidePanel = panel;
  FSlideStep = step;
  FSlideTarget = target;
  FSlideTimer->start();
  SlideStep();
}

void TfrmWinMode::SlideStep() {
  if (!FSlidePanel) {
    FSlideTimer->stop();
    return;
  }
  const int x = FSlidePanel->x() + FSlideStep;
  const bool done = FSlideStep > 0 ? x >= FSlideTarget : x <= FSlideTarget;
  FSlidePanel->move(done ? FSlideTarget : x, FSlidePanel->y());
  UpdateShape();
  if (done) {
    FSlideTimer->stop();
    FSlidePanel = nullptr;
  }
}

void TfrmWinMode::Image1MouseDown() {
  HidePopUps();
  pnlToolR->move(RightEdge() - kParkedShowing, pnlToolR->y());
  if (pnlToolL->x() == kParkedShowing - kPanelWidth) {
    // In 35 steps of 2 pixels, -68 to 0, one step at each tick.
    pnlToolL->move(pnlToolL->x() - 1, pnlToolL->y());
    StartSlide(pnlToolL, 2, 0);
  }
  UpdateShape();
}

void TfrmWinMode::Image2MouseDown() {
  HidePopUps();
  pnlToolL->move(kParkedShowing - kPanelWidth, pnlToolL->y());
  if (pnlToolR->x() == RightEdge() - kParkedShowing) StartSlide(pnlToolR, -2, RightEdge() - kPanelWidth);
  UpdateShape();
}

void TfrmWinMode::HidePopUps() {
  // They stand beside a panel that a grip parks or slides away.
  pnlColor->hide();
  pnlPenWidth->hide();
}

void TfrmWinMode::btnCaptureRClick() {
  if (Board.DoCapture) Board.DoCapture();
}

void TfrmWinMode::btnRestoreRClick() {
  try {
    if (Board.BackToBoard) Board.BackToBoard();
  } catch (const std::exception& e) {
    WriteTrace(u"btnRestoreRClick: " + QString::fromUtf8(e.what()).toStdU16String());
  }
}

void TfrmWinMode::btnSelCaptureRClick() {
  if (Tag == 2) {
    KillHook();
    RestoreSystemCursors();
  }
  ParkPanels();
  StartRegionCapture();
}

void TfrmWinMode::StartRegionCapture() {
  if (FCapturing) return;
  FCapturing = true;
  tmrTopMost->stop();
  // The panels leave the screen, the ink stays on it (see the Hide event):
  // the frozen picture holds the desktop with the ink as the teacher sees it.
  hide();
  // The desktop below repaints before it is frozen: the picture is taken
  // once the X server has had a moment to expose it.
  QTimer::singleShot(100, this, [this] {
    const platform::TScreenMetrics s = Board.Screen ? Board.Screen() : platform::CurrentScreenMetrics();
    const bool dual = s.MonitorCount > 1 && Board.UseDual && Board.UseDual();
    const QRect desktop =
        dual ? QRect(s.DesktopLeft, s.DesktopTop, s.DesktopWidth, s.DesktopHeight) : QRect(0, 0, s.Width, s.Height);
    CaptureMonitor = 0;
    int result = 0;
    bool grabbed = false;
    {
      TCaptureRectForm form(desktop);
      // The ink is in the frozen picture now; on the screen it would lie
      // over the band being dragged.
      ShowTiles(false);
      grabbed = form.Grabbed();
      if (grabbed) {
        form.setModal(true);
        result = form.exec();
        if (result == QDialog::Accepted)
          SelCaptureBmp = form.RectBitmap().convertToFormat(QImage::Format_RGB32);
      }
    }
    FCapturing = false;
    show();
    platform::RaiseWindow(this);
    tmrTopMost->start();
    if (result == QDialog::Accepted) {
      platform::PostMessage(Handle(), platform::WM_USER + 109, 0, 0);
      return;
    }
    if (!grabbed) {
      WriteTrace(u"StartRegionCapture: the screen gave no picture");
      TellFault(Lang(u"Messages", 323));
    }
    if (Tag == 2) {
      // Abandoned with the right button: as the Cancel answer, the pen
      // works again.
      RunHook();
      SetPenCursors();
      EraserMode = false;
      SetEraserSkin(false);
    }
  });
}

void TfrmWinMode::TellFault(std::u16string_view Msg) {
  if (!Board.Tell) return;
  const bool hooked = FHookRunning;
  // The box takes the pointer: the pen waits until it is answered.
  KillHook();
  bShowMessageBox = true;
  Board.Tell(Msg);
  bShowMessageBox = false;
  if (hooked) RunHook();
}

bool TfrmWinMode::InsertRegion() {
  if (SelCaptureBmp.isNull() || SelCaptureBmp.width() <= 0) return true;  // an empty band puts nothing in
  const std::filesystem::path file =
      std::filesystem::path(TempPath) /
      std::filesystem::path(DateTimeToFileStamp(QDateTime::currentDateTime()) + u".jpg");
  // Encoded in memory and written whole or not at all: a full disk leaves no
  // cut picture behind to be put on the page.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(SelCaptureBmp)) bytes.clear();
  }
  QSaveFile out(QString::fromStdU16String(file.u16string()));
  // The flush is checked itself: a commit does not hear of a buffered
  // write that failed.
  const bool written = !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
                       out.flush() && out.commit();
  if (!written) {
    WriteTrace(u"WMRegionCaptured: cannot write " + file.u16string());
    QString text = QString::fromStdU16String(Lang(u"Messages", 324));
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(TempPath));
    TellFault(text.toStdU16String());
    return false;
  }
  if (Board.InsertPicture) Board.InsertPicture(file.u16string());
  // The page keeps a copy of its own among the document's files: this one
  // has served.
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return true;
}

void TfrmWinMode::WMRegionCaptured() {
  struct TCursorBack {
    ~TCursorBack() {
      while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
  } cursorBack;
  bShowMessageBox = true;
  // Each button says what its answer does.
  const std::vector<std::u16string> buttons = {Lang(u"Messages", 320), Lang(u"Messages", 321),
                                               Lang(u"Messages", 322)};
  const int answer = Board.Choose ? Board.Choose(Lang(u"Messages", 135), buttons)
                     : Board.Ask  ? Board.Ask(Lang(u"Messages", 135), 3)
                                  : 2;
  bShowMessageBox = false;
  // A region that could not be kept leaves the teacher in the desktop mode,
  // as the Cancel answer does.
  if ((answer == 6 || answer == 7) && InsertRegion()) {
    if (answer == 6)
      tmrSelCapture->start();
    else if (Board.BackToBoard)
      Board.BackToBoard();
  } else {
    show();
    platform::RaiseWindow(this);
    if (Tag == 2) {
      RunHook();
      SetPenCursors();
    }
    EraserMode = false;
    SetEraserSkin(false);
  }
}

void TfrmWinMode::KeepOnTop() {
  // The intelligent mode keeps the pointer itself; only the window mode
  // looks after its place.
  if (Tag != 1 || bShowMessageBox || FCapturing || !isVisible()) return;
  if (QGuiApplication::modalWindow()) return;
  platform::RaiseWindow(this);
}

void TfrmWinMode::CloseByBoard() {
  KillHook();
  RestoreSystemCursors();
  tmrMouseWait->stop();
  tmrCheckDblclick->stop();
  tmrTopMost->stop();
  tmrSelCapture->stop();
  FSlideTimer->stop();
  FClosingByBoard = true;
  close();
}

void TfrmWinMode::ReturnAfterFailedCapture() {
  FClosingByBoard = false;
  show();
  platform::RaiseWindow(this);
  tmrTopMost->start();
}

void TfrmWinMode::closeEvent(QCloseEvent* event) {
  if (FClosingByBoard) {
    QWidget::closeEvent(event);
    return;
  }
  // Closed from the task bar: back to the board, which then ends the program.
  event->ignore();
  btnRestoreRClick();
  QCoreApplication::processEvents();
  if (Board.CloseProgram) Board.CloseProgram();
}

bool TfrmWinMode::event(QEvent* event) {
  if (PointerEvent(event)) return true;
  switch (event->type()) {
    case QEvent::Hide:
      // A region capture freezes the screen with the ink on it.
      if (!FCapturing) ShowTiles(false);
      break;
    case QEvent::Show:
      ShowTiles(true);
      if (Tag == 2 && !FHookRunning && !FCapturing) QTimer::singleShot(0, this, [this] {
          if (isVisible() && !FHookRunning && !FCapturing) {
            RunHook();
            SetPenCursors();
          }
        });
      break;
    case QEvent::WindowActivate:
      if (!bShowMessageBox) platform::RaiseWindow(this);
      break;
    case QEvent::WindowDeactivate:
      // Window mode: the teacher went to the desktop; the panels step aside.
      if (Tag == 1 && !FCapturing) ParkPanels();
      break;
    default:
      break;
  }
  return TToolForm::event(event);
}

}  // namespace veltra
