/*
 * Builds a small fixed-size window with a status line, a bar and a hidden Cancel button, and lets
 * it close only on request. Font and texts come through two replaceable hooks that are called at
 * each show, so a hook set later has no effect until the next show. Cancel and CloseProgress raise
 * closingByCaller_ before calling close(), because closeEvent refuses a close without it.
 */
#include "shared/uProgress.h"

#include "shared/uLang.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace veltra {

namespace {

void BoardFont(QWidget* w) { SetFormFont(w); }

TfrmProgress::TTexts BoardTexts() {
  auto q = [](const std::u16string& s) { return QString::fromStdU16String(s); };
  return {q(Lang(u"Progress", 1100)), q(Lang(u"Progress", 1101)), q(Lang(u"Common", 2))};
}

void (*gApplyFont)(QWidget*) = &BoardFont;
TfrmProgress::TTexts (*gTagOneTexts)() = &BoardTexts;

}  // namespace

// A null argument brings back the board's own hook, so showEvent can call both pointers unchecked.
void TfrmProgress::SetLanguageHooks(void (*applyFont)(QWidget*), TTexts (*tagOneTexts)()) {
  gApplyFont = applyFont ? applyFont : &BoardFont;
  gTagOneTexts = tagOneTexts ? tagOneTexts : &BoardTexts;
}

TfrmProgress::TfrmProgress(QWidget* owner)
    : TToolForm(u"TfrmProgress", owner,
                Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setFixedSize(428, 94);
  setWindowTitle(QStringLiteral("Progress"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setGeometry(35, 40, 361, 17);
  ProgressBar->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setGeometry(321, 64, 75, 25);
  btnCancel->hide();
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    closingByCaller_ = true;
    close();
  });
  lblStatus = new QLabel(this);
  lblStatus->move(35, 21);
  // On a 1920x1080 screen at the origin the centre is (959, 539), which puts the corner at (745,
  // 492).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmProgress::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TfrmProgress::showEvent(QShowEvent* event) {
  gApplyFont(this);
  // Tag 1 overwrites a caption or status set before the show; other tags keep them.
  if (Tag == 1) {
    const TTexts texts = gTagOneTexts();
    setWindowTitle(texts.Caption);
    lblStatus->setText(texts.Status);
    btnCancel->setText(texts.Cancel);
  }
  // Must follow the font and text changes, since the label's size depends on both.
  lblStatus->adjustSize();
  QWidget::showEvent(event);
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
  // The title bar has no close box; only the caller or a visible Cancel
  // button ends the window.
  if (!closingByCaller_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void CloseProgress(std::unique_ptr<TfrmProgress>& window) {
  if (!window) return;
  window->closingByCaller_ = true;
  window->close();
  window.reset();
}

}  // namespace veltra
