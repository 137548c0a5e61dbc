// The intelligent mode of the desktop-mode window: its pen colour, width,
// eraser and erase-all controls, and its pen input. The window takes the
// pointer of the whole screen; each stroke is either writing, drawn as ink
// over the desktop and recorded for a capture, or a mouse action, handed on
// to the program below as a press, moves and a release once the stroke has
// ended (an X server does not let a press reach another program while the
// button that began the stroke is still held).
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/canvas/PageRender.h"
#include "board/desktop/uWinMode.h"
#include "platform/GdiPlus.h"
#include "platform/PointerHook.h"
#include "platform/Resources.h"
#include "platform/WindowOrder.h"
#include "platform/WindowShape.h"
#include "shared/BitmapRgn.h"
#include "shared/KeltTracker.h"
#include "shared/PngImageButton.h"
#include "shared/uLang.h"
#include "shared/uSmoothPen.h"

namespace veltra {

namespace {

constexpr int kEraserSize = 40;
// The tops of the colour buttons, in their order.
constexpr std::array<int, 16> kColorTops = {0,   36,  72,  108, 144, 180, 396, 360,
                                            324, 288, 252, 216, 540, 504, 468, 432};

// The pen-colour pair's pictures by colour value; lime is one step off pure
// lime so that it never matches a key colour.
struct TColorSkin {
  TColor Color;
  const char16_t* Name;
};
constexpr TColorSkin kColorSkins[] = {
    {0x000000, u"BLACK"},  {0x000080, u"Maroon"}, {0x0000FF, u"RED"},     {0x008000, u"GREEN"},
    {0x008080, u"Olive"},  {0x00FF01, u"Lime"},   {0x00FFFF, u"YELLOW"},  {0xFFFF00, u"AQUA"},
    {0x800000, u"Navy"},   {0x800080, u"PURPLE"}, {0x808000, u"Teal"},    {0x808080, u"Gray"},
    {0xC0C0C0, u"Silver"}, {0xFF0000, u"BLUE"},   {0xFF00FF, u"Fuchsia"}, {0xFFFFFF, u"WHITE"}};

QCursor PenCursor() {
  // "Pen.Cur" beside the program when there is one; the board's own pen
  // cursor otherwise.
  if (const auto file = platform::FindResourceFile(u"Pen.Cur")) {
    const QPixmap picture(QString::fromStdU16String(file->u16string()));
    if (!picture.isNull()) return QCursor(picture, 0, picture.height() - 1);
  }
  return platform::LoadCursorResource(u"CR_DotPEN");
}

}  // namespace

// ---------------------------------------------------------------- controls

void TfrmWinMode::CreateInteligentControls() {
  for (TPngImageButton* b :
       {btnColorL, btnColorR, btnPenWidthL, btnPenWidthR, btnEraserL, btnEraserR, btnEraseAllL, btnEraseAllR})
    b->hide();
  btnColorL->OnClick = [this](TPngImageButton*) { btnColorLClick(); };
  btnColorR->OnClick = [this](TPngImageButton*) { btnColorRClick(); };
  btnPenWidthL->OnClick = [this](TPngImageButton*) { btnPenWidthLClick(); };
  btnPenWidthR->OnClick = [this](TPngImageButton*) { btnPenWidthRClick(); };
  for (TPngImageButton* b : {btnEraserL, btnEraserR})
    b->OnClick = [this](TPngImageButton*) { btnEraserLClick(); };
  for (TPngImageButton* b : {btnEraseAllL, btnEraseAllR}) {
    SetButtonSkin(b, u"eraserall", u"eraserall_over", u"eraserall_Down");
    b->OnClick = [this](TPngImageButton*) { btnEraseAllRClick(); };
  }

  pnlColor = new QWidget(this);
  pnlColor->resize(40, 576);
  pnlColor->setAutoFillBackground(true);
  QPalette pal = pnlColor->palette();
  pal.setColor(QPalette::Window, QColor(0xFF, 0x80, 0x40));
  pnlColor->setPalette(pal);
  for (int k = 0; k < 16; ++k) {
    auto* b = new TPngImageButton(pnlColor);
    b->move(0, kColorTops[static_cast<std::size_t>(k)]);
    const auto i = static_cast<std::size_t>(k);
    SetButtonSkin(b, PenColorImages[0][i], PenColorImages[4][i], PenColorImages[1][i]);
    b->Tag = k;
    b->OnClick = [this](TPngImageButton* sender) { PngImageButton1Click(sender); };
    ColorButtons[i] = b;
  }
  pnlColor->hide();

  pnlPenWidth = new QWidget(this);
  pnlPenWidth->resize(40, 169);
  img1 = new QLabel(pnlPenWidth);
  img1->setGeometry(pnlPenWidth->rect());
  img1->setScaledContents(true);
  img1->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (const QImage picture = platform::LoadPngResource(u"winmode_penwidth"); !picture.isNull())
    img1->setPixmap(QPixmap::fromImage(picture));
  trPenWidth = new TKeltTracker(pnlPenWidth);
  trPenWidth->SetOrientation(TkthOrientation::kthVertical);
  trPenWidth->setGeometry(6, 4, 23, 158);
  trPenWidth->SetTumbWidth(16);
  trPenWidth->SetTumbHeight(20);
  trPenWidth->SetTrackHeight(6);
  trPenWidth->SetMinimum(1);
  trPenWidth->SetMaximum(10);
  trPenWidth->SetValue(1);
  trPenWidth->OnChangedValue = [this](TKeltTracker*, double v) { trPenWidthChangedValue(v); };
  pnlPenWidth->hide();

  // The eraser that follows the pen has the shape of its picture: around
  // it the desktop and the ink stay in sight.
  pnlEraser = new TShapedPicture(this, QSize(40, 36));
  pnlEraser->SetBackground(platform::LoadPngResource(u"winmode_eraser"));
  pnlEraser->hide();

  tmrMouseWait = std::make_unique<QTimer>();
  tmrMouseWait->setInterval(100);
  QObject::connect(tmrMouseWait.get(), &QTimer::timeout, this, [this] { tmrMouseWaitTimer(); });
  tmrCheckDblclick = std::make_unique<QTimer>();
  tmrCheckDblclick->setInterval(100);
  QObject::connect(tmrCheckDblclick.get(), &QTimer::timeout, this, [this] { tmrCheckDblclickTimer(); });
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
}

void TfrmWinMode::AlignBtnsForInteligent() {
  // The ink covers the window, after a change of display too.
  FitInk();
  // The colour panel and the width bar stood beside a panel that is parked now.
  HidePopUps();
  trPenWidth->setGeometry(6, 4, 23, 158);
  const platform::TScreenMetrics s = Board.Screen ? Board.Screen() : platform::CurrentScreenMetrics();
  for (TWinModePanel* p : {pnlToolL, pnlToolR}) {
    p->resize(84, 1080);
    p->move(p->x(), (s.Height - 1080) / 2);
  }
  ParkPanels();
  const int tops[] = {471, 509, 547, 585};
  const std::array<std::array<TPngImageButton*, 2>, 4> rows = {{{btnColorL, btnColorR},
                                                                {btnPenWidthL, btnPenWidthR},
                                                                {btnEraserL, btnEraserR},
                                                                {btnEraseAllL, btnEraseAllR}}};
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (TPngImageButton* b : rows[i]) {
      b->move(b->x(), tops[i]);
      b->show();
    }
  for (TPngImageButton* b : {btnCaptureL, btnCaptureR}) b->move(b->x(), 623);
  for (TPngImageButton* b : {btnSelCaptureL, btnSelCaptureR}) b->move(b->x(), 661);
  for (TPngImageButton* b : {btnRestoreL, btnRestoreR}) b->move(b->x(), 700);
  UpdateShape();
}

void TfrmWinMode::SetEraserSkin(bool On) {
  for (TPngImageButton* b : {btnEraserL, btnEraserR}) {
    if (On)
      SetButtonSkin(b, u"FREEPen", u"FreePen_Over", u"FREEPen_Down");
    else
      SetButtonSkin(b, u"ERASER30", u"ERASER30_Over", u"ERASER30_Down");
    b->Tag = On ? 1 : 0;
    b->SetHint(QString::fromStdU16String(On ? Lang(u"Hint", 923) : Lang(u"Hint", 962)));
  }
}

void TfrmWinMode::SetPenColorSkin(TColor Color) {
  FPenColor = Color;
  for (const TColorSkin& skin : kColorSkins) {
    if (skin.Color != Color) continue;
    const std::u16string base(skin.Name);
    for (TPngImageButton* b : {btnColorL, btnColorR})
      SetButtonSkin(b, base, base + u"_OVER", base + u"_DOWN");
    return;
  }
}

void TfrmWinMode::SetPenWidthSkin(int Width) {
  FPenWidth = Width;
  if (Width < 1 || Width > 10) return;
  const std::u16string base = u"p" + QString::number(Width).toStdU16String();
  for (TPngImageButton* b : {btnPenWidthL, btnPenWidthR})
    SetButtonSkin(b, base, base + u"_over", base + u"_down");
}

void TfrmWinMode::btnColorLClick() {
  pnlColor->move(pnlToolL->width(), (height() - pnlColor->height()) / 2);
  pnlPenWidth->hide();
  pnlColor->show();
  pnlColor->raise();
  UpdateShape();
}

void TfrmWinMode::btnColorRClick() {
  pnlColor->move(pnlToolR->x() - pnlColor->width(), (height() - pnlColor->height()) / 2);
  pnlPenWidth->hide();
  pnlColor->show();
  pnlColor->raise();
  UpdateShape();
}

void TfrmWinMode::btnPenWidthLClick() {
  pnlPenWidth->move(pnlToolL->width(), pnlToolL->y() + btnPenWidthL->y());
  pnlColor->hide();
  pnlPenWidth->show();
  pnlPenWidth->raise();
  trPenWidth->SetValue(trPenWidth->Maximum() - FPenWidth + 1);
  UpdateShape();
}

void TfrmWinMode::btnPenWidthRClick() {
  pnlPenWidth->move(pnlToolR->x() - pnlPenWidth->width(), pnlToolR->y() + btnPenWidthR->y());
  pnlColor->hide();
  pnlPenWidth->show();
  pnlPenWidth->raise();
  trPenWidth->SetValue(trPenWidth->Maximum() - FPenWidth + 1);
  UpdateShape();
}

void TfrmWinMode::PngImageButton1Click(TPngImageButton* Sender) {
  if (!Sender || Sender->Tag < 0 || Sender->Tag >= 16) return;
  const TColor C = PenColors[static_cast<std::size_t>(Sender->Tag)];
  SetPenColorSkin(C);
  pnlColor->hide();
  if (Board.SetPenColor) Board.SetPenColor(C);
  EraserMode = false;
  SetEraserSkin(false);
  UpdateShape();
}

void TfrmWinMode::trPenWidthChangedValue(double) {
  const int w = static_cast<int>(std::nearbyint(trPenWidth->Maximum() - trPenWidth->Value() + 1));
  SetPenWidthSkin(w);
  CurrPenWidth = w;
  if (Board.ChangePenWidthRes) Board.ChangePenWidthRes();
  EraserMode = false;
  SetEraserSkin(false);
}

void TfrmWinMode::btnEraserLClick() {
  EraserMode = !EraserMode;
  SetEraserSkin(EraserMode);
}

void TfrmWinMode::btnEraseAllRClick() {
  if (Board.ConfirmAllEraser && Board.ConfirmAllEraser()) {
    bShowMessageBox = true;
    KillHook();
    const int answer = Board.Ask ? Board.Ask(Lang(u"Messages", 121), 4) : 7;
    bShowMessageBox = false;
    RunHook();
    platform::RaiseWindow(this);
    if (answer != 6) return;
  }
  // The ink goes from the screen, and from what a capture replays.
  FInk.Clear(0);
  FStroke.Clear(0);
  EraserMode = false;
  SetEraserSkin(false);
  for (const auto& D : WinDetailList)
    if (D) D->Deleted = true;
  ReshapeAll();
}

// ---------------------------------------------------------------- the pointer

void TfrmWinMode::RunHook() {
  if (Tag != 2 || FHookRunning || !isVisible()) return;
  FHookRunning = true;
  UpdateShape();
  TakePointer();
  // The pointer driver hears that this window takes the pen now.
  if (const platform::HWND driver = platform::FindWindow(u"", u"Omnel-Tool"))
    platform::SendMessage(driver, 2025, Handle(), 1);
}

void TfrmWinMode::KillHook() {
  if (!FHookRunning) return;
  if (const platform::HWND driver = platform::FindWindow(u"", u"Omnel-Tool"))
    platform::SendMessage(driver, 2025, Handle(), 1);
  FHookRunning = false;
  FGrabRetry->stop();
  FPointerHeld = false;
  platform::UngrabPointer();
  UpdateShape();
}

void TfrmWinMode::TakePointer() {
  if (!FHookRunning || FHandingOn || !isVisible()) return;
  // A window manager maps the window in its own time, and a grab of a
  // window not yet on the screen, or while another program holds the
  // pointer, is refused: the strokes would go to the program below.
  FPointerHeld = platform::GrabPointer(this);
  if (!FPointerHeld) FGrabRetry->start();
}

void TfrmWinMode::SetPenCursors() {
  if (CursorState != TCursorState::csNothing && CursorState != TCursorState::csSystem) return;
  CursorState = TCursorState::csPen;
  // Over this window only: the desktop's programs keep their own cursors.
  setCursor(PenCursor());
}

void TfrmWinMode::RestoreSystemCursors() {
  if (CursorState != TCursorState::csPen) return;
  CursorState = TCursorState::csSystem;
  unsetCursor();
}

bool TfrmWinMode::EraserActive() const {
  return btnEraserL->Tag == 1 || btnEraserR->Tag == 1;
}

void TfrmWinMode::AppendStroke(TEventKind Kind) {
  auto M = std::make_unique<TEventMaster>();
  M->Kind = Kind;
  M->MediaPos = 0;
  M->StrData = 0xFFFF;
  M->EventID = static_cast<uint16_t>(WinMasterList.size());
  M->Scale = 1.0f;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = M->EventID;
  D->PenColor = FPenColor;
  D->PenWidth = static_cast<int16_t>(Kind == TEventKind::ekFreeEraser ? pnlEraser->width() : FPenWidth);
  D->Transparent = 255;
  D->NoteWidth = static_cast<uint16_t>(width());
  D->NoteHeight = static_cast<uint16_t>(height());
  WinMasterList.push_back(std::move(M));
  WinDetailList.push_back(std::move(D));
}

void TfrmWinMode::AppendPoint(TObjectList<TFreePenPoints>& List, TMouseBtn Action, QPoint P, bool AtDown) {
  auto Q = std::make_unique<TFreePenPoints>();
  Q->EventID = AtDown || WinMasterList.empty()
                   ? static_cast<uint16_t>(WinMasterList.empty() ? 0 : WinMasterList.back()->EventID)
                   : static_cast<uint16_t>(WinMasterList.size() - 1);
  Q->MouseAction = Action;
  Q->oP = Q->mP = TMyPoint{P.x(), P.y()};
  List.push_back(std::move(Q));
}

QRegion TfrmWinMode::InkShape(const QRect& area) const {
  const QRect r = area.intersected(QRect(0, 0, FInk.Width(), FInk.Height()));
  if (r.isEmpty()) return {};
  // One rectangle a run of inked pixels, row by row from the left: the
  // banded order a region is kept in, so it is taken whole rather than
  // merged run after run (which costs more the more ink there is).
  std::vector<QRect> runs;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const std::uint32_t* ink = FInk.ConstBits() + static_cast<std::ptrdiff_t>(y) * FInk.Stride();
    const std::uint32_t* stroke = FStroke.ConstBits() + static_cast<std::ptrdiff_t>(y) * FStroke.Stride();
    int runStart = -1;
    for (int x = r.left(); x <= r.right() + 1; ++x) {
      const bool on = x <= r.right() && ((ink[x] | stroke[x]) >> 24) != 0;
      if (on && runStart < 0) runStart = x;
      if (!on && runStart >= 0) {
        runs.emplace_back(runStart, y, x - runStart, 1);
        runStart = -1;
      }
    }
  }
  QRegion out;
  if (!runs.empty()) out.setRects(runs.data(), static_cast<int>(runs.size()));
  return out;
}

void TfrmWinMode::ReshapeAll() {
  for (auto& tile : FTiles)
    if (tile) {
      tile->Reshape(InkShape(tile->InkArea()));
      tile->update();
    }
  UpdateShape();
}

void TfrmWinMode::DrawTo(QPoint P) {
  if (!SmoothPen) return;
  const QPoint w = ToWindow(P);
  const QPointF from(SmoothPen->Oldnx, SmoothPen->Oldny);
  SmoothPen->Move_Pen(w.x(), w.y(), true, false);
  const QPointF to(SmoothPen->Oldnx, SmoothPen->Oldny);
  const int reach = FPenWidth / 2 + 3;
  const QRect dirty = QRectF(from, to).normalized().toAlignedRect().adjusted(-reach, -reach, reach, reach);
  // Only the pixels the ink covers join the shape, so the desktop shows
  // around every line.
  FStrokeArea |= dirty;
  InkChanged(dirty);
  FStrokeWrote = true;
  AppendPoint(WinFreePenList, TMouseBtn::mobMove, P, false);
}

void TfrmWinMode::StartInk(QPointF w) {
  SmoothPen->fLive = true;
  SmoothPen->isTablet = false;
  SmoothPen->PenKind = TPenKind::pkNormalPen;
  SmoothPen->fLight = false;
  SmoothPen->PenWidth = FPenWidth;
  SmoothPen->PenColor = FPenColor;
  SmoothPen->Down_Pen(FStrokeGraphics.get(), static_cast<int>(std::lround(w.x())),
                      static_cast<int>(std::lround(w.y())));
}

void TfrmWinMode::InkToLift(QPoint P) {
  if (!SmoothPen) return;
  // The smoothed line trails the pen; at the lift the pen draws on to the
  // lift's point, as the board's pens and the capture's replay do. The ink
  // lies between where the line had come to, the points it smooths and
  // the lift.
  const QPoint w = ToWindow(P);
  double left = std::min<double>(SmoothPen->Oldnx, w.x()), right = std::max<double>(SmoothPen->Oldnx, w.x());
  double top = std::min<double>(SmoothPen->Oldny, w.y()), bottom = std::max<double>(SmoothPen->Oldny, w.y());
  for (const TPoint& p : SmoothPen->ptMPoint) {
    left = std::min<double>(left, p.X);
    right = std::max<double>(right, p.X);
    top = std::min<double>(top, p.Y);
    bottom = std::max<double>(bottom, p.Y);
  }
  SmoothPen->Up_Pen(w.x(), w.y(), false);
  const int reach = FPenWidth / 2 + 4;
  const QRect dirty = QRectF(QPointF(left, top), QPointF(right, bottom))
                          .toAlignedRect()
                          .adjusted(-reach, -reach, reach + 1, reach + 1);
  FStrokeArea |= dirty;
  InkChanged(dirty);
}

void TfrmWinMode::PlaceEraser(QPoint P) {
  const QPoint w = ToWindow(P);
  pnlEraser->move(w.x() - pnlEraser->width() / 2, w.y() - pnlEraser->height() / 2);
}

void TfrmWinMode::EraseTo(QPoint P) {
  const QPoint w = ToWindow(P);
  QRect wiped;
  TPoint prev{FPrevErase.x(), FPrevErase.y()};
  EraseLine(prev, w.x(), w.y(), kEraserSize, kEraserSize, [&](int x, int y, int bw, int bh) {
    FInk.FillRectS(x, y, x + bw, y + bh, 0);
    wiped |= QRect(x, y, bw, bh);
  });
  FPrevErase = w;
  if (!wiped.isEmpty()) InkChanged(wiped);
}

void TfrmWinMode::EndStroke(bool keepInk) {
  // Only where the stroke drew: the rest of the ink is as it was.
  const QRect area = FStrokeArea.intersected(rect());
  FStrokeArea = QRect();
  if (area.isEmpty()) return;
  if (keepInk) {
    FStroke.DrawMode = platform::TDrawMode::dmBlend;
    FStroke.DrawTo(FInk, area.x(), area.y(), area.x(), area.y(), area.width(), area.height());
  }
  FStroke.FillRectS(area.left(), area.top(), area.right() + 1, area.bottom() + 1, 0);
  InkChanged(area);
}

void TfrmWinMode::PenDown(QPoint P, std::uint32_t M) {
  ParkPanels();
  if (pnlColor->isVisible() || pnlPenWidth->isVisible()) {
    HidePopUps();
    UpdateShape();
  }
  if (EraserActive()) {
    PlaceEraser(P);
    pnlEraser->show();
    pnlEraser->raise();
    AppendStroke(TEventKind::ekFreeEraser);
    AppendPoint(WinEraserPointList, TMouseBtn::mobDown, P, true);
    // The box under the eraser goes at once, as in the replay.
    FPrevErase = ToWindow(P);
    EraseTo(P);
    UpdateShape();
    return;
  }
  bFirstDown = true;
  if (M == kMarkerMouse) {
    tmrMouseWait->start();
    bDrawing = true;
  }
  if (Ticks() - dFirstTime > DoubleClickTime) dFirstTime = 0;
  DownPos = P;
  MovePos = P;
  FMouseTrail.assign(1, P);
  FStrokeWrote = false;
  if (SmoothPen) {
    const QPoint w = ToWindow(P);
    StartInk(w);
    const int reach = FPenWidth / 2 + 3;
    const QRect dot(w.x() - reach, w.y() - reach, 2 * reach + 1, 2 * reach + 1);
    FStrokeArea = dot;
    InkChanged(dot);
  }
  AppendStroke(TEventKind::ekFree);
  AppendPoint(WinFreePenList, TMouseBtn::mobDown, P, true);
  WaitCount = 0;
  TandrelState = TTandrelState::psNone;
  bDown = true;
  bUp = false;
}

void TfrmWinMode::PenMove(QPoint P, std::uint32_t M) {
  if (EraserActive()) {
    if (!pnlEraser->isVisible()) return;  // a hovering eraser wipes nothing
    PlaceEraser(P);
    // The window's shape follows the eraser: the screen shows it where it
    // is now, painted before it is shown there, and no longer where it was.
    pnlEraser->repaint();
    UpdateShape();
    EraseTo(P);
    AppendPoint(WinEraserPointList, TMouseBtn::mobMove, P, false);
    return;
  }
  MovePos = P;
  if (TandrelState == TTandrelState::psMouse && bDown) FMouseTrail.push_back(P);
  auto act = [&](auto past) {
    switch (TandrelState) {
      case TTandrelState::psNone:
        if (!bDown) break;
        if (past(MovePos.x() - DownPos.x(), MovePos.y() - DownPos.y())) {
          TandrelState = TTandrelState::psPen;
          SetPenCursors();
        } else {
          // Counted once for each axis: five still moves make ten.
          for (int i = 0; i < 2 && TandrelState == TTandrelState::psNone; ++i)
            if (++WaitCount >= 10) {
              TandrelState = TTandrelState::psMouse;
              RestoreSystemCursors();
              // The ink of a mouse action is never kept: its record is
              // deleted and its dot leaves the screen.
              if (!WinDetailList.empty()) WinDetailList.back()->Deleted = true;
              EndStroke(false);
            }
        }
        break;
      case TTandrelState::psPen:
        if (!bUp) DrawTo(P);
        break;
      case TTandrelState::psMouse:
        bFirstDown = false;
        break;
    }
  };
  if (M == kMarkerPen) {
    if (bUp) SetPenCursors();
    act([](int dx, int dy) { return std::abs(dx) > 2 || std::abs(dy) > 2; });
  } else if (M != kMarkerMouse) {
    act([](int dx, int dy) { return std::abs(dx) > 1 || std::abs(dy) >= 1; });
  } else {
    tmrMouseWait->stop();
    if (bDrawing) {
      DrawTo(P);
    } else {
      bDrawing = false;
      bFirstDown = false;
    }
  }
}

void TfrmWinMode::PenUp(QPoint P, std::uint32_t M) {
  if (EraserActive()) {
    pnlEraser->hide();
    PlaceEraser(P);
    AppendPoint(WinEraserPointList, TMouseBtn::mobUp, P, false);
    UpdateShape();
    return;
  }
  if (!bDown) return;
  bDrawing = false;
  bFirstDown = false;
  tmrMouseWait->stop();
  WaitCount = 0;
  bUp = true;
  bDown = false;
  AppendPoint(WinFreePenList, TMouseBtn::mobUp, P, false);
  const bool mouseAction = TandrelState == TTandrelState::psMouse;
  const bool wrote = TandrelState == TTandrelState::psPen || FStrokeWrote;
  if (wrote && !mouseAction) InkToLift(P);
  EndStroke(!mouseAction);
  if (mouseAction) {
    FMouseTrail.push_back(P);
    HandOn(FMouseTrail, 1);
    dFirstTime = 0;
  } else if (wrote) {
    // A written stroke is no tap: an "=" is no double click.
    dFirstTime = 0;
  } else if (dFirstTime == 0) {
    dFirstTime = Ticks();
  } else {
    dSecondTime = Ticks();
    if (dSecondTime - dFirstTime < DoubleClickTime && dRaiseDblClickedTime == 0 &&
        (M == kMarkerMouse || M == kMarkerPen)) {
      dRaiseDblClickedTime = dSecondTime;
      tmrCheckDblclick->start();
      // The two taps' dots are no writing either.
      for (std::size_t i = WinDetailList.size() >= 2 ? WinDetailList.size() - 2 : 0; i < WinDetailList.size();
           ++i)
        WinDetailList[i]->Deleted = true;
      HandOn({P}, 2);
    }
    dFirstTime = 0;
    dSecondTime = 0;
  }
  SetPenCursors();
}

void TfrmWinMode::HandOn(const std::vector<QPoint>& trail, int clicks) {
  if (trail.empty()) return;
  FHandingOn = true;
  FGrabRetry->stop();
  FPointerHeld = false;
  platform::UngrabPointer();
  UpdateShape();
  platform::FlushPointerInput();
  platform::MovePointer(trail.front());
  for (int c = 0; c < clicks; ++c) {
    platform::SendLeftButton(true);
    ++SentPresses;
    for (std::size_t i = 1; c == 0 && i < trail.size(); ++i) platform::MovePointer(trail[i]);
    platform::SendLeftButton(false);
    ++SentReleases;
  }
  platform::FlushPointerInput();
  // The pointer is taken back once the program below has had its events.
  QTimer::singleShot(60, this, [this] {
    FHandingOn = false;
    TakePointer();
    UpdateShape();
  });
}

void TfrmWinMode::tmrMouseWaitTimer() {
  // A busy board hears the time before the moves that came within it: a
  // pointer that is no longer where it was pressed has moved, and its moves
  // are on their way.
  tmrMouseWait->stop();
  if ((QCursor::pos() - DownPos).manhattanLength() > 1) return;
  bDrawing = false;
  bFirstDown = false;
  tmrMouseWait->stop();
  RestoreSystemCursors();
  // A plain mouse held still is a press on the desktop: no ink.
  TandrelState = TTandrelState::psMouse;
  if (!WinDetailList.empty()) WinDetailList.back()->Deleted = true;
  EndStroke(false);
}

void TfrmWinMode::tmrCheckDblclickTimer() {
  tmrCheckDblclick->stop();
  dRaiseDblClickedTime = 0;
}

// ---------------------------------------------------------------- events

bool TfrmWinMode::OnControl(QPoint global) const {
  // The widget the toolkit gives a press there (cut panels take it only
  // inside their shape); the eraser that follows the pen is none.
  for (const QWidget* w = childAt(ToWindow(global)); w && w != this; w = w->parentWidget())
    if (w == pnlToolL || w == pnlToolR || w == pnlColor || w == pnlPenWidth) return true;
  return false;
}

bool TfrmWinMode::PointerEvent(QEvent* event) {
  if (Tag != 2 || !FHookRunning || FHandingOn) return false;
  switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      auto* e = static_cast<QTabletEvent*>(event);
      const QPoint P = e->globalPosition().toPoint();
      // A press on a control is the control's: left unaccepted, it reaches
      // the control as the mouse press the toolkit makes of it.
      if (event->type() == QEvent::TabletPress) FTabletOnControl = OnControl(P);
      if (FTabletOnControl) {
        if (event->type() == QEvent::TabletRelease) FTabletOnControl = false;
        e->ignore();
        return false;
      }
      if (event->type() == QEvent::TabletPress)
        PenDown(P, kMarkerPen);
      else if (event->type() == QEvent::TabletMove)
        PenMove(P, kMarkerPen);
      else
        PenUp(P, kMarkerPen);
      e->accept();
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* e = static_cast<QTouchEvent*>(event);
      if (e->points().isEmpty()) return true;
      const QPoint P = e->points().first().globalPosition().toPoint();
      // As the tablet's: a finger on a control presses it.
      if (event->type() == QEvent::TouchBegin) FTouchOnControl = OnControl(P);
      if (FTouchOnControl) {
        e->ignore();
        return false;
      }
      if (event->type() == QEvent::TouchBegin)
        PenDown(P, kMarkerPen);
      else if (event->type() == QEvent::TouchUpdate)
        PenMove(P, kMarkerPen);
      else
        PenUp(P, kMarkerPen);
      e->accept();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // The second press of a double click came as a press already.
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Pen and touch came as their own events already.
      if (e->source() != Qt::MouseEventNotSynthesized) return true;
      const QPoint P = e->globalPosition().toPoint();
      if (event->type() == QEvent::MouseMove) {
        PenMove(P, kMarkerMouse);
      } else if (e->button() == Qt::LeftButton) {
        if (event->type() == QEvent::MouseButtonRelease)
          PenUp(P, kMarkerMouse);
        else
          PenDown(P, kMarkerMouse);
      }
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- ink pieces

namespace {
constexpr int kTileSize = 128;
}

TInkTile::TInkTile(TfrmWinMode& owner, const QRect& area)
    : QWidget(&owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      Owner(owner),
      Area(area) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setGeometry(owner.geometry().topLeft().x() + area.x(), owner.geometry().topLeft().y() + area.y(),
              area.width(), area.height());
}

void TInkTile::Reshape(const QRegion& ink) {
  platform::SetWindowShape(this, ink.translated(-Area.topLeft()), QRegion());
}

void TInkTile::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect r = event->rect();
  const QRect source = r.translated(Area.topLeft());
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(r.topLeft(), Owner.Ink().Image(), source);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(r.topLeft(), Owner.StrokeInk().Image(), source);
}

namespace {

// The bitmap grown to at least width x height, holding its pixels where
// they were.
void GrowKeeping(platform::TBitmap32& bitmap, int width, int height) {
  if (!bitmap.Empty() && bitmap.Width() >= width && bitmap.Height() >= height) return;
  platform::TBitmap32 grown(std::max(width, bitmap.Width()), std::max(height, bitmap.Height()));
  grown.DrawMode = bitmap.DrawMode;
  if (!bitmap.Empty()) {
    bitmap.DrawMode = platform::TDrawMode::dmOpaque;
    bitmap.DrawTo(grown, 0, 0);
  }
  bitmap = std::move(grown);
}

}  // namespace

void TfrmWinMode::FitInk() {
  if (FInk.Empty() || FStroke.Empty() || FInk.Width() < width() || FInk.Height() < height() ||
      FStroke.Width() < width() || FStroke.Height() < height()) {
    // A stroke under way goes on from where its ink has come to, on the
    // new bitmap.
    const bool writing = SmoothPen && bDown && !EraserActive() && TandrelState != TTandrelState::psMouse;
    const QPointF at = SmoothPen ? QPointF(SmoothPen->Oldnx, SmoothPen->Oldny) : QPointF();
    SmoothPen.reset();
    FStrokeGraphics.reset();
    GrowKeeping(FInk, width(), height());
    GrowKeeping(FStroke, width(), height());
    FStrokeGraphics = std::make_unique<platform::TGPGraphics>(FStroke);
    SmoothPen = std::make_unique<TSmoothPen>();
    SmoothPen->SetCanvas(FStroke);
    if (writing) StartInk(at);
  }
  LayTiles();
}

void TfrmWinMode::LayTiles() {
  const int columns = (width() + kTileSize - 1) / kTileSize;
  const int rows = (height() + kTileSize - 1) / kTileSize;
  const QPoint origin = geometry().topLeft();
  if (columns == FTileColumns && rows == FTileRows && origin == FTileOrigin &&
      FTiles.size() == static_cast<std::size_t>(columns * rows))
    return;
  FTiles.clear();
  FTileColumns = columns;
  FTileRows = rows;
  FTileOrigin = origin;
  FTiles.resize(static_cast<std::size_t>(std::max(columns * rows, 0)));
  // The ink kept shows again in the pieces of the new grid.
  if (!FInk.Empty()) InkChanged(rect());
}

void TfrmWinMode::InkChanged(const QRect& area) {
  const QRect r = area.intersected(rect());
  if (r.isEmpty() || FInk.Empty()) return;
  // The grid follows the window, whatever changed its size.
  LayTiles();
  bool made = false;
  for (int row = r.top() / kTileSize; row <= r.bottom() / kTileSize; ++row)
    for (int col = r.left() / kTileSize; col <= r.right() / kTileSize; ++col) {
      auto& tile = FTiles[static_cast<std::size_t>(row * FTileColumns + col)];
      const QRect cell = QRect(col * kTileSize, row * kTileSize, kTileSize, kTileSize).intersected(rect());
      const QRegion ink = InkShape(cell);
      if (!tile) {
        // A piece is made where ink first comes.
        if (ink.isEmpty()) continue;
        tile = std::make_unique<TInkTile>(*this, cell);
        tile->Reshape(ink);
        if (isVisible() && !FCapturing) tile->show();
        made = true;
      } else {
        tile->Reshape(ink);
      }
      tile->update(r.intersected(cell).translated(-cell.topLeft()));
    }
  // New pieces go under the panels.
  if (made && isVisible()) platform::RaiseWindow(this);
}

void TfrmWinMode::ShowTiles(bool show) {
  for (auto& tile : FTiles)
    if (tile) tile->setVisible(show);
}

}  // namespace veltra
