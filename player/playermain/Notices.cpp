// Notices: what the player tells the user without stopping the lesson (the
// missing or unplayable media, the lost sound output). They are told from
// inside the media control's event delivery, where a modal box would hold
// the events queued behind it (the ready state, the play state) and with
// them the replay until it was answered. A notice is a box of its own that
// stays in front of the window until the user dismisses it, while the
// lesson plays on behind it.
#include <QMessageBox>

#include "platform/Dialogs.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"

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

}  // namespace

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
  auto* box = new QMessageBox(IconOf(Style), QStringLiteral("VeltraPlayer"), shown, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  if (Style & platform::MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  FNotices.emplace_back(box);
  box->show();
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
