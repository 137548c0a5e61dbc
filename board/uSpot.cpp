/*
 * Cuts a round or square hole into a cover window; the left button drags it and the popup menu
 * changes its shape and size. SetShape, SetSize and a resize go through ResetSpot, which centres
 * the hole, while a drag moves SpotR directly; both paths end in UpdateShape, which gives the
 * window its outline. SpotR is the hole as it stands, R1 the place a drag is measured from, and
 * FHoleMoved tells a dragged hole from a centred one.
 */
#include "board/uSpot.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>

#include "board/spot/CoverGeometry.h"
#include "platform/WindowShape.h"
#include "shared/PngImageButton.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

// The item has no text until showEvent fills it in. The group is exclusive by default, so checking
// one item unchecks the others in it.
QAction* RadioItem(QMenu* menu, QActionGroup* group, const char* name) {
  QAction* a = menu->addAction(QString());
  a->setObjectName(QString::fromLatin1(name));
  a->setCheckable(true);
  group->addAction(a);
  return a;
}

}  // namespace

TfrmSpot::TfrmSpot(QWidget* owner) : TCoverForm(u"TfrmSpot", "frmSpot", QSize(434, 250), 8) {
  // Passing the flags keeps the form a window of its own; setParent with the owner alone would
  // clear them and embed it.
  if (owner) setParent(owner, windowFlags());
  auto* shapes = new QActionGroup(this);
  auto* sizes = new QActionGroup(this);
  mnuPopup->addSeparator()->setObjectName("N1");
  mnuCircle = RadioItem(mnuPopup, shapes, "mnuCircle");
  mnuSquare = RadioItem(mnuPopup, shapes, "mnuSquare");
  mnuPopup->addSeparator()->setObjectName("N2");
  mnuSmall = RadioItem(mnuPopup, sizes, "mnuSmall");
  mnuMid = RadioItem(mnuPopup, sizes, "mnuMid");
  mnuLarge = RadioItem(mnuPopup, sizes, "mnuLarge");
  mnuCircle->setChecked(true);
  mnuMid->setChecked(true);
  connect(mnuCircle, &QAction::triggered, this, [this] { mnuCircleClick(); });
  connect(mnuSquare, &QAction::triggered, this, [this] { mnuSquareClick(); });
  connect(mnuSmall, &QAction::triggered, this, [this] { mnuSmallClick(); });
  connect(mnuMid, &QAction::triggered, this, [this] { mnuMidClick(); });
  connect(mnuLarge, &QAction::triggered, this, [this] { mnuLargeClick(); });

  Timer1.SetEnabled(false);
  Timer1.SetInterval(500);
  Timer1.SetOnTimer([this] {
    // A hole the teacher already moved stays where it was put.
    if (FHoleMoved)
      UpdateShape();
    else
      ResetSpot();
    // One tick is enough: the timer stays off until it is enabled again.
    Timer1.SetEnabled(false);
  });
  SpotR = R1 = cover::CentredSpot(size(), SpotSize);
}

void TfrmSpot::ResetSpot() {
  SpotR = cover::CentredSpot(size(), SpotSize);
  // R1 follows, so that a drag under way goes on from the centred hole instead of jumping back.
  R1 = SpotR;
  FHoleMoved = false;
  UpdateShape();
}

// Checking the item from code does not emit triggered, so the click handler is not entered again.
void TfrmSpot::SetShape(bool Circle) {
  bCircle = Circle;
  // The menu shows the hole as it is, however the shape was chosen.
  (Circle ? mnuCircle : mnuSquare)->setChecked(true);
  ResetSpot();
}

void TfrmSpot::SetSize(int Size) {
  SpotSize = Size;
  (Size == cover::kSpotSmall ? mnuSmall : Size == cover::kSpotLarge ? mnuLarge : mnuMid)->setChecked(true);
  ResetSpot();
}

void TfrmSpot::mnuCircleClick() {
  SetShape(true);
}
void TfrmSpot::mnuSquareClick() {
  SetShape(false);
}
void TfrmSpot::mnuSmallClick() {
  SetSize(cover::kSpotSmall);
}
void TfrmSpot::mnuMidClick() {
  SetSize(cover::kSpotMedium);
}
void TfrmSpot::mnuLargeClick() {
  SetSize(cover::kSpotLarge);
}

QRegion TfrmSpot::HoleRegion() const {
  return QRegion(SpotR, bCircle ? QRegion::Ellipse : QRegion::Rectangle);
}

void TfrmSpot::UpdateShape() {
  QRegion shape = QRegion(rect()).subtracted(HoleRegion());
  // The buttons stay in sight and in reach even when the hole lies over them.
  for (TPngImageButton* b : {btnProp, btnClose, btnProp1, btnClose1})
    if (!b->isHidden()) shape += b->geometry();
  platform::SetWindowShape(this, shape, shape);
  update();
}

void TfrmSpot::ButtonsChanged() {
  UpdateShape();
}

void TfrmSpot::showEvent(QShowEvent* event) {
  TCoverForm::showEvent(event);
  SetFormFont(this);
  SetFormFont(mnuPopup);
  const std::pair<QAction*, int> texts[] = {{mnuCircle, 1200}, {mnuSquare, 1201}, {mnuSmall, 1202},
                                            {mnuMid, 1203},    {mnuLarge, 1204},  {mnu0p, 1205},
                                            {mnu10p, 1206},    {mnu20p, 1207},    {mnu30p, 1208}};
  for (const auto& [item, key] : texts) item->setText(QString::fromStdU16String(Lang(u"Spot", key)));
  // Every show starts with a round hole of medium size; the transparency
  // stays as it was last chosen.
  bCircle = true;
  mnuCircle->setChecked(true);
  // Runs through SetSize and ResetSpot to UpdateShape, which reads bCircle; the shape must
  // therefore be set before this call.
  mnuMidClick();
}

void TfrmSpot::resizeEvent(QResizeEvent* event) {
  TCoverForm::resizeEvent(event);
  ResetSpot();
}

void TfrmSpot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  bDown = true;
  OldX = event->position().toPoint().x();
  OldY = event->position().toPoint().y();
  R1 = SpotR;
}

void TfrmSpot::mouseMoveEvent(QMouseEvent* event) {
  TCoverForm::mouseMoveEvent(event);
  if (!bDown) return;
  const QPoint at = event->position().toPoint();
  // The offset counts from the press, not from the last move: pressed at (100, 80) and now at
  // (130, 70), the hole lies 30 to the right of R1 and 10 above it.
  SpotR = R1.translated(at.x() - OldX, at.y() - OldY);
  FHoleMoved = true;
  UpdateShape();
}

void TfrmSpot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  bDown = false;
  for (TPngImageButton* b : {btnProp, btnClose, btnProp1, btnClose1}) b->update();
}

}  // namespace veltra
