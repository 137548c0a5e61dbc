/*
 * Keeps a picture button's state in a few flags (pointer over it, left button held, timed flash,
 * enabled) and derives both its look and its clicks from them. Each handler changes its flag first
 * and then calls PictureChanged, which sizes the widget to whatever ChosenPicture picks and
 * repaints it. The window mask is cut from the idle picture alone, whichever picture is showing.
 * Releases and repeat ticks both end in Click, which drops them while the button is disabled.
 */
#include "shared/EzRgnBtn.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace veltra {

namespace {

constexpr int kRepeatInterval = 300;
constexpr int kDefaultFlash = 100;

// The picture with every pixel of its top-left colour made transparent.
QImage KeyedOut(const QImage& picture) {
  // ARGB32 lets each row be read as QRgb values. The picture must not be null, which paintEvent
  // checks before calling.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  // The alpha byte is masked off here and in the loop, so pixels match on colour alone.
  const QRgb key = out.pixel(0, 0) & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return out;
}

}  // namespace

TEzRgnBtn::TEzRgnBtn(QWidget* parent)
    : QWidget(parent),
      FDownTimer(std::make_unique<platform::TTimer>()),
      FRepeatTimer(std::make_unique<platform::TTimer>()) {
  FDownTimer->SetEnabled(false);
  FRepeatTimer->SetEnabled(false);
  FRepeatTimer->SetInterval(kRepeatInterval);
  FRepeatTimer->SetOnTimer([this] { RepeatTimerTick(); });
  // The first tick stops its own timer, which makes the flash one-shot.
  FDownTimer->SetOnTimer([this] {
    FDownTimer->SetEnabled(false);
    FDowned = false;
    update();
  });
  resize(15, 15);
  // Without tracking, Qt sends moves only while a button is held, and OnMouseMove would miss plain
  // hovering.
  setMouseTracking(true);
}

TEzRgnBtn::~TEzRgnBtn() = default;

void TEzRgnBtn::PictureChanged() {
  const QImage& chosen = ChosenPicture();
  if (!chosen.isNull() && size() != chosen.size()) resize(chosen.size());
  update();
}

void TEzRgnBtn::SetPicIdle(const QImage& picture) {
  FPicIdle = picture;
  PictureChanged();
  // CropCanvas does nothing while FCroped is set, so the old cut has to be undone before the new
  // one.
  if (FCroped) {
    UncropCanvas();
    CropCanvas();
  }
}

void TEzRgnBtn::SetPicDown(const QImage& picture) {
  FPicDown = picture;
  PictureChanged();
}

void TEzRgnBtn::SetPicUp(const QImage& picture) {
  FPicUp = picture;
  PictureChanged();
}

void TEzRgnBtn::SetPicDsbld(const QImage& picture) {
  FPicDsbld = picture;
  PictureChanged();
}

// Setting the same list again is ignored, even if its pictures have changed. A short list replaces
// only what it holds: with two pictures, idle and up change while down and disabled stay.
void TEzRgnBtn::SetImageList(const std::vector<QImage>* list) {
  if (list == FImageList) return;
  FImageList = list;
  if (!list || list->empty()) return;
  const std::size_t n = list->size();
  SetPicIdle((*list)[0]);
  if (n > 1) SetPicUp((*list)[1]);
  if (n > 2) SetPicDown((*list)[2]);
  if (n > 3) SetPicDsbld((*list)[3]);
}

void TEzRgnBtn::SetPaintMode(TPaintMode mode) {
  if (mode == FPaintMode) return;
  if (FPaintMode == TPaintMode::pmCrop) UncropCanvas();
  // UncropCanvas comes before this and CropCanvas after it, because CropCanvas refuses to work
  // unless the mode is already pmCrop.
  FPaintMode = mode;
  if (mode == TPaintMode::pmCrop) CropCanvas();
  update();
}

void TEzRgnBtn::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  PictureChanged();
}

void TEzRgnBtn::SetAutoRepeat(bool value) {
  FAutoRepeat = value;
  UpdateRepeatTimer();
}

// Only the look changes; no click is passed on. A disabled button keeps its disabled picture
// throughout.
void TEzRgnBtn::Down(int HowLong) {
  FDownTimer->SetInterval(HowLong == 0 ? kDefaultFlash : HowLong);
  FDownTimer->SetEnabled(true);
  FDowned = true;
  PictureChanged();
}

void TEzRgnBtn::CropCanvas() {
  if (FPaintMode != TPaintMode::pmCrop || FCroped || FBusy) return;
  FBusy = true;
  const int w = FPicIdle.width(), h = FPicIdle.height();
  QRegion region(0, 0, w, h);
  if (!FPicIdle.isNull()) {
    const QRgb key = FPicIdle.pixel(0, 0) & 0xFFFFFF;
    // The key pixels leave the rectangle; a column's run of them goes at once.
    QRegion holes;
    for (int x = 0; x < w; ++x) {
      int runStart = -1;
      // The extra step at y == h closes a run that reaches the bottom edge: with h = 15 and key
      // pixels in rows 12 to 14, it adds a hole 3 high.
      for (int y = 0; y <= h; ++y) {
        const bool isKey = y < h && (FPicIdle.pixel(x, y) & 0xFFFFFF) == key;
        if (isKey && runStart < 0) runStart = y;
        if (!isKey && runStart >= 0) {
          holes += QRect(x, runStart, 1, y - runStart);
          runStart = -1;
        }
      }
    }
    region -= holes;
  }
  // Qt takes an empty region as no mask and would show the whole window, so a single pixel outside
  // the widget stands in for it.
  setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
  FCroped = true;
  FBusy = false;
}

void TEzRgnBtn::UncropCanvas() {
  if (FBusy) return;
  FBusy = true;
  if (FPicIdle.isNull())
    clearMask();
  else
    setMask(QRegion(0, 0, FPicIdle.width(), FPicIdle.height()));
  FCroped = false;
  FBusy = false;
}

// A flash, or a press with the pointer over the button, comes before hovering; a press dragged off
// the button shows the idle picture. Any picture not set falls back to the idle one.
const QImage& TEzRgnBtn::ChosenPicture() const {
  const QImage& base = FEnabled ? FPicIdle : (FPicDsbld.isNull() ? FPicIdle : FPicDsbld);
  if (FEnabled && ((FDown && FEnter) || FDowned)) return FPicDown.isNull() ? base : FPicDown;
  if (FEnabled && FEnter && !FDown) return FPicUp.isNull() ? base : FPicUp;
  return base;
}

void TEzRgnBtn::paintEvent(QPaintEvent*) {
  if (FBusy) return;
  const QImage& picture = ChosenPicture();
  if (picture.isNull()) return;
  FBusy = true;
  QPainter painter(this);
  if (FPaintMode == TPaintMode::pmTransparent)
    painter.drawImage(QPoint(0, 0), KeyedOut(picture));
  else
    painter.drawImage(QPoint(0, 0), picture);
  FBusy = false;
}

bool TEzRgnBtn::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // A press or a drag may have set FEnter already; the test keeps OnMouseEnter from being
      // called twice for one entry.
      if (!FEnter) {
        QWidget::event(event);
        FEnter = true;
        PictureChanged();
        // Callbacks made from here and from Leave get a null mouse event, so handlers must allow
        // for that.
        if (OnMouseEnter) OnMouseEnter(this, nullptr);
        UpdateRepeatTimer();
      }
      return true;
    case QEvent::Leave:
      QWidget::event(event);
      FEnter = false;
      PictureChanged();
      if (OnMouseLeave) OnMouseLeave(this, nullptr);
      UpdateRepeatTimer();
      return true;
    default:
      return QWidget::event(event);
  }
}

void TEzRgnBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FDown = true;
  // A press always comes from over the button, also where no enter was seen.
  FEnter = rect().contains(event->position().toPoint());
  PictureChanged();
  if (OnMouseDown) OnMouseDown(this, event);
  UpdateRepeatTimer();
}

void TEzRgnBtn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool inside = rect().contains(event->position().toPoint());
  // A double click's second press never sets FDown, so its release finds wasDown false and gives
  // no click.
  const bool wasDown = FDown;
  FDown = false;
  PictureChanged();
  if (OnMouseUp) OnMouseUp(this, event);
  // The repeat timer stops before Click, so it is not left running while OnClick works.
  UpdateRepeatTimer();
  if (wasDown && inside) Click();
}

void TEzRgnBtn::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click neither presses nor clicks.
  event->accept();
}

void TEzRgnBtn::mouseMoveEvent(QMouseEvent* event) {
  // While the button is held the pointer is grabbed; crossing the edge is
  // seen here rather than as enter and leave.
  if (FDown) {
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != FEnter) {
      FEnter = inside;
      PictureChanged();
      if (inside && OnMouseEnter) OnMouseEnter(this, event);
      if (!inside && OnMouseLeave) OnMouseLeave(this, event);
      UpdateRepeatTimer();
    }
  }
  if (OnMouseMove) OnMouseMove(this, event);
}

// The timer is touched only when its state must change, so repeated calls do not disturb a running
// interval. Held for 700 ms, the button clicks at 300 and 600 ms, and once more if released over
// it.
void TEzRgnBtn::UpdateRepeatTimer() {
  const bool run = FAutoRepeat && FEnter && FDown;
  if (run != FRepeatTimer->Enabled()) FRepeatTimer->SetEnabled(run);
}

void TEzRgnBtn::RepeatTimerTick() { Click(); }

void TEzRgnBtn::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

}  // namespace veltra
