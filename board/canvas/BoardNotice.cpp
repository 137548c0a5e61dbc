/*
 * Builds a word-wrapped label that starts hidden. Each Show sets the text before placing the box,
 * since the height follows from the text, then raises it above its siblings; a press hides it
 * again.
 */
#include "board/canvas/BoardNotice.h"

#include <QMouseEvent>

namespace veltra {

TBoardNotice::TBoardNotice(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("BoardNotice"));
  setWordWrap(true);
  setAlignment(Qt::AlignCenter);
  setMargin(10);
  // Plain colours of its own: the board's style and the page colour must not
  // make it unreadable.
  setStyleSheet(
      QStringLiteral("QLabel#BoardNotice { background: #fff4c2; color: #000000;"
                     " border: 2px solid #c89b00; font-size: 16px; }"));
  setCursor(Qt::ArrowCursor);
  hide();
}

void TBoardNotice::Show(const std::u16string& text) {
  setText(QString::fromStdU16String(text));
  Place();
  show();
  raise();
}

std::u16string TBoardNotice::Shown() const {
  return isVisible() ? text().toStdU16String() : std::u16string();
}

void TBoardNotice::mousePressEvent(QMouseEvent* event) {
  event->accept();
  hide();
}

void TBoardNotice::Place() {
  const QWidget* owner = parentWidget();
  if (!owner) return;
  // A parent 1280 wide gives a 720 box at x = 280; one 200 wide gives 160, lifted to 200.
  const int w = std::min(owner->width() - 40, 720);
  setFixedWidth(std::max(w, 200));
  adjustSize();
  move((owner->width() - width()) / 2, 60);
}

}  // namespace veltra
