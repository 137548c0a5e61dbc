#include "player/uFullScreen.h"

#include "player/uLang.h"
#include "player/uPlayerMain.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltra::player {

TfrmFullScreen::TfrmFullScreen(TfrmPlayerMain& main)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FMain(main) {
  setObjectName(QStringLiteral("frmFullScreen"));
  setWindowTitle(QStringLiteral("VeltraPlayer"));
  SetFormFont(this);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pbBig = new TPaintBox;
  pbBig->setObjectName(QStringLiteral("pbBig"));
  ScrollBox1->setWidget(pbBig);
  ScrollBox1->setWidgetResizable(false);
  layout->addWidget(ScrollBox1);
  pbBig->OnPaint = [this](QPainter& canvas, const QRect& area) { FMain.pbBigPaint(canvas, area); };
}

TfrmFullScreen::~TfrmFullScreen() = default;

void TfrmFullScreen::keyPressEvent(QKeyEvent* event) {
  if (UseShortKey && event->key() == Qt::Key_Escape) {
    close();
    return event->accept();
  }
  // Play, pause and the jumps work here as in the main window.
  if (FMain.FormKeyDown(event->key(), event->modifiers())) return event->accept();
  if (!event->text().isEmpty() && FMain.FormKeyPress(event->text().front())) return event->accept();
  QWidget::keyPressEvent(event);
}

void TfrmFullScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The replay draws for this window's size while it shows the notes.
  FMain.ResizeCanvasBmp();
}

void TfrmFullScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  // The main window drops this window when it leaves the mode: that runs
  // after this event has been handled.
  QMetaObject::invokeMethod(
      &FMain, [main = &FMain] { main->SetViewMode(PrevViewMode); }, Qt::QueuedConnection);
}

}  // namespace veltra::player
