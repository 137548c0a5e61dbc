#include "board/uWarp.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "board/spot/CoverGeometry.h"
#include "shared/PngImageButton.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

constexpr int kEdgeThickness = 13;

// A grip along one edge of the sheet: a darker band with a light ridge, so
// that the teacher sees where to take hold.
class TEdgeGrip : public QWidget {
 public:
  TEdgeGrip(QWidget* parent, const char* name, bool horizontal) : QWidget(parent), FHorizontal(horizontal) {
    setObjectName(QString::fromLatin1(name));
    setCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x60, 0x60, 0x60));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    if (FHorizontal)
      p.drawLine(0, height() / 2, width(), height() / 2);
    else
      p.drawLine(width() / 2, 0, width() / 2, height());
  }

 private:
  bool FHorizontal;
};

}  // namespace

TfrmWarp::TfrmWarp(QWidget* owner)
    : TCoverForm(u"TfrmWarp", "frmWarp", QSize(740, 250), 24),
      Image1(new TEdgeGrip(this, "Image1", true)),
      Image2(new TEdgeGrip(this, "Image2", true)),
      Image3(new TEdgeGrip(this, "Image3", false)),
      Image4(new TEdgeGrip(this, "Image4", false)) {
  if (owner) setParent(owner, windowFlags());
  SetFormFont(this);
  for (QWidget* edge : {Image1, Image2, Image3, Image4}) {
    edge->installEventFilter(this);
    edge->lower();
  }
  // The shade's own steps keep their short captions.
  const std::pair<QAction*, const char*> captions[] = {
      {mnu0p, "0%"}, {mnu10p, "10%"}, {mnu20p, "20%"}, {mnu30p, "30%"}};
  for (const auto& [item, caption] : captions) item->setText(QString::fromLatin1(caption));
  resizeEvent(nullptr);
}

void TfrmWarp::resizeEvent(QResizeEvent* event) {
  if (event) TCoverForm::resizeEvent(event);
  const int w = width(), h = height();
  // The top and bottom grips span the sheet; the side grips lie between them.
  Image1->setGeometry(0, 0, w, kEdgeThickness);
  Image2->setGeometry(0, h - kEdgeThickness, w, kEdgeThickness);
  Image3->setGeometry(0, kEdgeThickness, kEdgeThickness, h - 2 * kEdgeThickness);
  Image4->setGeometry(w - kEdgeThickness, kEdgeThickness, kEdgeThickness, h - 2 * kEdgeThickness);
  btnClose->move(w - 2 * btnClose->width(), btnClose->y());
  btnProp->move(btnClose->x() - 27, btnClose->y());
}

void TfrmWarp::SetShadeBounds(const QRect& Wanted) {
  QSize screen = Hooks.ScreenSize ? Hooks.ScreenSize() : QSize();
  if (screen.isEmpty())
    if (QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry().size();
  const TToolPosition position = Hooks.ToolPosition ? Hooks.ToolPosition() : TToolPosition::fpNone;
  setGeometry(cover::LimitShade(Wanted, screen, position));
}

QRect TfrmWarp::Dragged(const TEdgeDrag& drag, QPoint pointer) const {
  const QPoint d = pointer - drag.Start;
  QRect r = drag.Bounds;
  // An edge pulled past the opposite one leaves the sheet at its least size
  // where the pulled edge is: the sheet is pushed along.
  if (drag.Edge == Image1) {
    r.moveTop(drag.Bounds.top() + d.y());
    r.setHeight(drag.Bounds.height() - d.y());
  } else if (drag.Edge == Image3) {
    r.moveLeft(drag.Bounds.left() + d.x());
    r.setWidth(drag.Bounds.width() - d.x());
  } else if (drag.Edge == Image4) {
    r.setWidth(drag.Bounds.width() + d.x());
  } else {
    r.setHeight(drag.Bounds.height() + d.y());
  }
  return r;
}

bool TfrmWarp::eventFilter(QObject* watched, QEvent* event) {
  auto* edge = qobject_cast<QWidget*>(watched);
  if (edge != Image1 && edge != Image2 && edge != Image3 && edge != Image4)
    return TCoverForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // The top and left edges hold only while the sheet is larger than the
      // least size; the right and bottom ones always.
      if (edge == Image1 && height() <= cover::kShadeMinimum - 1) return true;
      if (edge == Image3 && width() <= cover::kShadeMinimum - 1) return true;
      if (edge == Image2) down = true;
      FDrag = TEdgeDrag{edge, mouse->globalPosition().toPoint(), geometry()};
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (Hooks.PointerMoved) Hooks.PointerMoved();
      if (!FDrag || FDrag->Edge != edge || !(mouse->buttons() & Qt::LeftButton)) return false;
      SetShadeBounds(Dragged(*FDrag, mouse->globalPosition().toPoint()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !FDrag) return false;
      FDrag.reset();
      down = false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace veltra
