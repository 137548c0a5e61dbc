#include "board/uFloatRing.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QShowEvent>

#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "platform/Resources.h"
#include "shared/BitmapRgn.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

// Pictures drawn for other button sizes are shown scaled to the ring's
// buttons, so that every button stays on the ring's circle.
QImage RingPicture(std::u16string_view name) {
  QImage picture = platform::LoadPngResource(name);
  if (!picture.isNull() && picture.size() != QSize(TFloatRing::kButtonSize, TFloatRing::kButtonSize))
    picture = picture.scaled(TFloatRing::kButtonSize, TFloatRing::kButtonSize, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
  return picture;
}

}  // namespace

TFloatRing::TFloatRing(std::u16string className, QWidget* owner)
    : TToolForm(std::move(className), owner), Image1(new QLabel(this)) {
  setFixedSize(kSize, kSize);
  // A ring never keeps the activation (the disc takes it back at once), so
  // its hints must not wait for it.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, kSize, kSize);
  // Clicks on the picture are clicks on the ring.
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  const QImage background = platform::LoadPngResource(u"subfloat_bg");
  if (!background.isNull()) Image1->setPixmap(QPixmap::fromImage(background));
  // Every pixel of the top-left pixel's colour is cut away, leaving the ring.
  const auto shape = CreateRegionFromBitmap(background);
  SetWindowRegion(*this, shape);
  if (shape) FShape = shape->ToRegion();
}

void TFloatRing::FitAroundDisc() {
  if (FShape.isEmpty()) return;
  QRegion shape = FShape;
  if (frmFloatMain && frmFloatMain->isVisible()) {
    const QRegion discShape =
        frmFloatMain->mask().isEmpty() ? QRegion(frmFloatMain->rect()) : frmFloatMain->mask();
    QRegion under = discShape.translated(frmFloatMain->pos() - pos());
    for (QObject* child : children())
      if (auto* button = qobject_cast<QWidget*>(child); button && button != Image1) under -= button->geometry();
    shape -= under;
  }
  if (!shape.isEmpty() && shape != mask()) setMask(shape);
}

void TFloatRing::moveEvent(QMoveEvent* event) {
  TToolForm::moveEvent(event);
  if (isVisible()) FitAroundDisc();
}

void TFloatRing::showEvent(QShowEvent* event) {
  FitAroundDisc();
  TToolForm::showEvent(event);
}

void TFloatRing::FormClick() {
  if (!frmFloatMain) return;
  frmFloatMain->raise();
  frmFloatMain->activateWindow();
}

TPngImageButton* TFloatRing::MakeButton(const char* Name, int Tag) {
  auto* button = new TPngImageButton(this);
  button->setObjectName(QString::fromLatin1(Name));
  button->Tag = Tag;
  button->setFixedSize(kButtonSize, kButtonSize);
  button->installEventFilter(this);
  return button;
}

void TFloatRing::Dress(TPngImageButton* Button, int Left, int Top, std::u16string_view Base,
                       std::u16string_view Disabled) {
  const std::u16string normal = u"f_s_" + std::u16string(Base);
  if (QImage p = RingPicture(normal); !p.isNull()) Button->SetPngNormal(p);
  if (QImage p = RingPicture(normal + u"_down"); !p.isNull()) {
    Button->SetPngEnter(p);
    Button->SetPngPress(p);
  }
  if (!Disabled.empty())
    if (QImage p = RingPicture(Disabled); !p.isNull()) Button->SetPngDisable(p);
  Button->setFixedSize(kButtonSize, kButtonSize);
  Button->move(Left, Top);
  Button->update();
}

void TFloatRing::SetHint(TPngImageButton* Button, std::u16string_view Section, int Key) {
  Button->SetHint(QString::fromStdU16String(Lang(Section, Key)));
}

bool TFloatRing::MayAct() {
  return frmCanvas != nullptr && !isDrawing();
}

void TFloatRing::mousePressEvent(QMouseEvent* event) {
  FBackgroundPressed = event->button() == Qt::LeftButton;
  TToolForm::mousePressEvent(event);
}

void TFloatRing::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      FBackgroundPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FBackgroundPressed = false;
  TToolForm::mouseReleaseEvent(event);
  if (click) Image1Click();
}

bool TFloatRing::eventFilter(QObject* watched, QEvent* event) {
  // The board re-dresses some ring buttons with pictures of its own size
  // (the record button while recording): the button keeps the ring's size.
  if (event->type() == QEvent::Resize && watched->parent() == this) {
    auto* button = static_cast<QWidget*>(watched);
    if (button->size() != QSize(kButtonSize, kButtonSize)) button->setFixedSize(kButtonSize, kButtonSize);
  }
  return TToolForm::eventFilter(watched, event);
}

}  // namespace veltra
