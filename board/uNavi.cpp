/*
 * Shows a reduced picture of the board's page and turns drags on it into scroll positions.
 * SetSourRect builds a colour and a grey copy of the page and has to run before a frame can be
 * drawn. DrawNaviAtScrollPos goes from the board's scroll bars to a frame on the picture;
 * FrameAround and ScrollBoardTo go the other way, from the pointer to the board. Both directions
 * paint through ShowFrame.
 */
#include "board/uNavi.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"
#include "shared/uMath.h"

namespace veltra {

namespace {

constexpr int kFormWidth = 211, kFormHeight = 139;
constexpr int kPictureWidth = 160, kPictureHeight = 120;

// Darker than the page (at most 159), so that the colour part stands out.
QImage Grayed(const QImage& source) {
  // Format_RGB32 keeps a pixel in one 32-bit word, which the cast to QRgb below relies on.
  QImage grey = source.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      // The weights 1, 3 and 1 are divided by 8: white gives 1275 >> 3 = 159, pure green 95 and
      // pure red 31.
      const int g = (qRed(line[x]) + 3 * qGreen(line[x]) + qBlue(line[x])) >> 3;
      line[x] = qRgb(g, g, g);
    }
  }
  return grey;
}

}  // namespace

TfrmNavi::TfrmNavi(TfrmCanvas& board)
    : TToolForm(u"TfrmNavi", nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      imgNavigator(new QLabel(this)),
      FBoard(board) {
  setObjectName("frmNavi");
  setFixedSize(kFormWidth, kFormHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0x57, 0x57, 0x57));
  setPalette(palette);
  setCursor(Qt::SizeAllCursor);
  imgNavigator->setObjectName("imgNavigator");
  imgNavigator->setGeometry(25, 11, kPictureWidth, kPictureHeight);
  imgNavigator->setCursor(Qt::PointingHandCursor);
  imgNavigator->installEventFilter(this);
  // The navigator goes and comes with the board.
  board.installEventFilter(this);
  Timer1.SetEnabled(false);
  Timer1.SetInterval(100);
  Timer1.SetOnTimer([this] {
    Timer1.SetEnabled(false);
    DrawNaviAtScrollPos();
  });
}

TfrmNavi::~TfrmNavi() = default;

// The picture keeps the page's proportions: a page of 1920 x 1080 becomes 160 x 90, and the label
// then sits at (25, 24) of the form.
void TfrmNavi::SetSourRect(const TRect& Value) {
  FSourRect = Value;
  // An empty rectangle counts as 1 x 1, so that neither division below divides by zero.
  const int W = std::max(1, Value.Width()), H = std::max(1, Value.Height());
  int pw = kPictureWidth, ph = kPictureHeight;
  if (H < W)
    ph = std::max(1, Round32(static_cast<double>(H) * pw / W));
  else
    pw = std::max(1, Round32(static_cast<double>(W) * ph / H));
  const platform::TBitmap32* page = FBoard.PageView().MemBMP.get();
  if (page && !page->Empty()) {
    SourBmp = page->Image()
                  .scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_RGB32);
  } else {
    SourBmp = QImage(pw, ph, QImage::Format_RGB32);
    SourBmp.fill(Qt::white);
  }
  GrayedBmp = Grayed(SourBmp);
  imgNavigator->setGeometry((width() - pw) / 2, (height() - ph) / 2, pw, ph);
  imgNavigator->setPixmap(QPixmap::fromImage(GrayedBmp));
  FZoomCurrR = QRect();
}

// The visible share of the page, applied to the picture: a 1920 x 1080 view of a 3840 x 2160 page
// gives 80 x 45 on a 160 x 90 picture. A view larger than the page counts as the whole page.
QSize TfrmNavi::FrameSize() const {
  const platform::TBitmap32* page = FBoard.PageView().MemBMP.get();
  if (!page || page->Empty() || SourBmp.isNull()) return {};
  const QSize view = FBoard.Widgets().ScrollBox1->viewport()->size();
  const double BW = page->Width(), BH = page->Height();
  const int w = Round32(std::min<double>(view.width(), BW) * SourBmp.width() / BW);
  const int h = Round32(std::min<double>(view.height(), BH) * SourBmp.height() / BH);
  return {std::max(w, 1), std::max(h, 1)};
}

// Scroll bar values are taken as page pixels: 960 on a page 3840 wide becomes x = 40 on a picture
// 160 wide.
void TfrmNavi::DrawNaviAtScrollPos() {
  const platform::TBitmap32* page = FBoard.PageView().MemBMP.get();
  if (!page || page->Empty() || SourBmp.isNull()) return;
  const double BW = page->Width(), BH = page->Height();
  const int x = Round32(FBoard.Widgets().ScrollBox1->horizontalScrollBar()->value() * SourBmp.width() / BW);
  const int y = Round32(FBoard.Widgets().ScrollBox1->verticalScrollBar()->value() * SourBmp.height() / BH);
  ShowFrame(QRect(QPoint(x, y), FrameSize()));
}

void TfrmNavi::ShowFrame(const QRect& Frame) {
  FZoomCurrR = Frame;
  // Painting on a copy keeps GrayedBmp free of frames, so the former frame is gone without being
  // erased.
  QImage picture = GrayedBmp.copy();
  {
    QPainter painter(&picture);
    painter.drawImage(Frame.topLeft(), SourBmp, Frame);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height; less 1, the outline
    // stays inside the coloured part.
    painter.drawRect(Frame.adjusted(0, 0, -1, -1));
  }
  imgNavigator->setPixmap(QPixmap::fromImage(picture));
}

// With a picture 160 wide and a frame 80 wide, x = 100 puts the frame at 60, while x = 150 would
// give 110 and is held at 80. The inner max keeps the upper bound from falling below 0, which
// std::clamp does not allow.
QRect TfrmNavi::FrameAround(QPoint p) const {
  const QSize size = FrameSize();
  const int x = std::clamp(p.x() - size.width() / 2, 0, std::max(0, SourBmp.width() - size.width()));
  const int y = std::clamp(p.y() - size.height() / 2, 0, std::max(0, SourBmp.height() - size.height()));
  return QRect(QPoint(x, y), size);
}

// The reverse of DrawNaviAtScrollPos: x = 40 on a picture 160 wide becomes 960 on a page 3840
// wide, so one picture pixel moves the view by 24 page pixels.
void TfrmNavi::ScrollBoardTo(const QRect& Frame) {
  const platform::TBitmap32* page = FBoard.PageView().MemBMP.get();
  if (!page || SourBmp.isNull()) return;
  // One step of the board's view: it records the new position itself while
  // a lesson is recorded.
  FBoard.ScrollViewTo(Round32(static_cast<double>(Frame.x()) * page->Width() / SourBmp.width()),
                      Round32(static_cast<double>(Frame.y()) * page->Height() / SourBmp.height()));
}

bool TfrmNavi::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FBoard) {
    if (event->type() == QEvent::Hide) hide();
    if (event->type() == QEvent::Show && FBoard.BGScale() != 1.0) show();
    // The board is just watched here; false lets it handle its own event.
    return false;
  }
  if (watched != imgNavigator) return TToolForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // The press only shows where the view will go; the board moves with the drag.
      FDragging = true;
      ShowFrame(FrameAround(mouse->position().toPoint()));
      FBoard.PageView().RemoveCurrPaper();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FDragging || !(mouse->buttons() & Qt::LeftButton)) return false;
      const QRect frame = FrameAround(mouse->position().toPoint());
      ShowFrame(frame);
      FBoard.PageView().RemoveCurrPaper();
      ScrollBoardTo(frame);
      return true;
    }
    case QEvent::MouseButtonRelease:
      // A release without a drag begun on the picture must not reach WriteCurrPaper.
      if (!FDragging) return false;
      FDragging = false;
      FBoard.PageView().WriteCurrPaper();
      return true;
    default:
      return false;
  }
}

void TfrmNavi::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The window system moves the window when it can; else it follows the
  // pointer from here.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // The grip is the pointer's offset in the window: pointer (500, 300) and window (450, 280) give
  // (50, 20), which each later move subtracts again.
  FMoveGrip = event->globalPosition().toPoint() - pos();
}

void TfrmNavi::mouseMoveEvent(QMouseEvent* event) {
  if (FMoveGrip && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *FMoveGrip);
}

void TfrmNavi::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FMoveGrip.reset();
}

void TfrmNavi::closeEvent(QCloseEvent* event) {
  // The view of a zoomed page cannot be found again without it.
  if (FBoard.BGScale() != 1.0) {
    event->ignore();
    return;
  }
  TToolForm::closeEvent(event);
}

}  // namespace veltra
