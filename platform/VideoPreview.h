// The live camera picture: TPreviewFrames is the hand-over point between a
// capture thread, which puts each new frame in, and the window thread, where
// TVideoPreview shows the newest one. Frames are copied images; the capture
// thread never touches the widget, and either side may go away first.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>

class QTimer;

namespace veltra::platform {

class TPreviewFrames {
 public:
  // Any thread: the newest frame (an image of its own).
  void Push(QImage frame);

  // The newest frame when it is newer than `generation`, which is then
  // updated; false when nothing new arrived.
  [[nodiscard]] bool TakeNewer(std::uint64_t& generation, QImage& frame) const;

  [[nodiscard]] std::uint64_t Generation() const;

 private:
  mutable std::mutex mutex_;  // guards latest_ and generation_
  QImage latest_;
  std::uint64_t generation_ = 0;
};

// Black until the first frame; then the newest frame, stretched over the
// whole widget or, with LockRatio, fitted and centred.
class TVideoPreview : public QWidget {
 public:
  explicit TVideoPreview(QWidget* parent = nullptr);
  ~TVideoPreview() override;

  // What a recorder is given to feed this widget.
  [[nodiscard]] std::shared_ptr<TPreviewFrames> Frames() const { return frames_; }

  void SetLockRatio(bool lock);
  [[nodiscard]] bool LockRatio() const { return lockRatio_; }

  // The frame shown now (null before the first).
  [[nodiscard]] const QImage& CurrentFrame() const { return current_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Poll();

  std::shared_ptr<TPreviewFrames> frames_;
  QTimer* timer_;
  QImage current_;
  std::uint64_t generation_ = 0;
  bool lockRatio_ = false;
};

}  // namespace veltra::platform
