// The widget looks for a new frame at the camera's pace on its own timer, so
// no call ever crosses from the capture thread into the widget.
#include "platform/VideoPreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace veltra::platform {

namespace {
constexpr int kPollIntervalMs = 20;
}

void TPreviewFrames::Push(QImage frame) {
  const std::lock_guard lock(mutex_);
  latest_ = std::move(frame);
  ++generation_;
}

// The caller keeps its own generation, so several readers can each follow the frames. One that
// starts at 0 gets false until the first Push, and frames pushed between two calls are skipped
// except for the last.
bool TPreviewFrames::TakeNewer(std::uint64_t& generation, QImage& frame) const {
  const std::lock_guard lock(mutex_);
  if (generation_ == generation) return false;
  generation = generation_;
  frame = latest_;
  return true;
}

std::uint64_t TPreviewFrames::Generation() const {
  const std::lock_guard lock(mutex_);
  return generation_;
}

TVideoPreview::TVideoPreview(QWidget* parent)
    : QWidget(parent), frames_(std::make_shared<TPreviewFrames>()), timer_(new QTimer(this)) {
  // Qt no longer clears the widget before a paint with this attribute, so paintEvent has to cover
  // the whole rectangle itself, the bars beside a fitted picture included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_->start(kPollIntervalMs);
}

TVideoPreview::~TVideoPreview() = default;

void TVideoPreview::SetLockRatio(bool lock) {
  if (lockRatio_ == lock) return;
  lockRatio_ = lock;
  update();
}

void TVideoPreview::Poll() {
  if (frames_->TakeNewer(generation_, current_)) update();
}

void TVideoPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (current_.isNull() || width() <= 0 || height() <= 0) return;
  QRect target = rect();
  if (lockRatio_) {
    // A 640x480 frame in an 800x450 widget becomes 600x450 and is drawn at x = 100, y = 0.
    const QSize fitted = current_.size().scaled(size(), Qt::KeepAspectRatio);
    target = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, current_);
}

}  // namespace veltra::platform
