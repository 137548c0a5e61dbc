// Notices: what the player tells the user without stopping the lesson (the
// missing or unplayable media, the lost sound output). They are told from
// inside the media control's event delivery, where a modal box would hold
// the events queued behind it (the ready state, the play state) and with
// them the replay until it was answered. A notice is a box of its own that
// stays in front of the window until the user dismisses it, while the
// lesson plays on behind it. It stands in the lower corner of the side pane,
// no wider than the pane, so that the note being replayed stays in sight.
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include "platform/Dialogs.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"

#include <algorithm>

namespace veltra::player {

namespace {

QMessageBox::Icon IconOf(std::uint32_t style) {
  switch (style & 0xF0) {
    case platform::MB_ICONERROR:
      return QMessageBox::Critical;
    case platform::MB_ICONQUESTION:
      return QMessageBox::Question;
    case platform::MB_ICONWARNING:
      return QMessageBox::Warning;
    case platform::MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// A message box no wider than it is allowed: the box sizes itself on every
// show and layout change (at least 500 pixels for a long text), so its
// width is taken back each time, its text wrapped to it.
class TNoticeBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  int MaxWidth = 0;

  // Takes the width back to MaxWidth, the text wrapped to it.
  void Narrow() {
    if (MaxWidth <= 0 || FNarrowing || width() <= MaxWidth || !layout()) return;
    FNarrowing = true;
    for (QLabel* label : findChildren<QLabel*>()) label->setWordWrap(true);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(MaxWidth) : height();
    setFixedSize(MaxWidth, std::max(h, layout()->totalMinimumSize().height()));
    FNarrowing = false;
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    Narrow();
  }
  bool event(QEvent* event) override {
    const bool done = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
      Narrow();
    return done;
  }

 private:
  bool FNarrowing = false;
};

}  // namespace

void TfrmPlayerMain::PlaceNotice(QWidget* box) {
  // The side pane's lower corner, on the window's screen; the window's
  // lower left corner when the pane is not shown.
  QWidget* pane = pnlLeft && pnlLeft->isVisible() ? static_cast<QWidget*>(pnlLeft) : this;
  const QPoint bottomLeft = pane->mapToGlobal(QPoint(0, pane->height()));
  const QRect frame = box->frameGeometry();
  QPoint at(bottomLeft.x(), bottomLeft.y() - frame.height());
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
  }
  box->move(at);  // a window's move places its frame
}

void TfrmPlayerMain::ShowNotice(int MessageKey, std::uint32_t Style) {
  const std::u16string text = Lang(u"Messages", MessageKey);
  // A script answering the dialogs records the notice; it never waits.
  if (platform::TDialogScript::Active()) {
    platform::MessageBox(this, text, u"VeltraPlayer", Style);
    return;
  }
  const QString shown = QString::fromStdU16String(text);
  std::erase_if(FNotices, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
  for (const QPointer<QMessageBox>& box : FNotices) {
    if (box->text() != shown) continue;
    // Still in front of the user: told once.
    box->raise();
    return;
  }
  auto* box = new TNoticeBox(IconOf(Style), QStringLiteral("VeltraPlayer"), shown, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  if (Style & platform::MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Room is left for the frame a window manager puts round it.
  box->MaxWidth = pnlLeft && pnlLeft->isVisible() ? std::max(pnlLeft->width() - 12, 240) : 0;
  FNotices.emplace_back(box);
  // Placed before it is shown, so that a window manager takes the place as
  // the program's rather than centring the box over the window; placed
  // again once its size is final.
  box->Narrow();
  PlaceNotice(box);
  box->show();
  PlaceNotice(box);
  box->raise();
}

std::vector<QWidget*> TfrmPlayerMain::Notices() const {
  std::vector<QWidget*> open;
  for (const QPointer<QMessageBox>& box : FNotices)
    if (box && box->isVisible()) open.push_back(box.data());
  return open;
}

void TfrmPlayerMain::RaiseNotices() {
  for (QWidget* box : Notices()) box->raise();
}

}  // namespace veltra::player
