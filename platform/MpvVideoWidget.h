// TMpvVideoWidget: the OpenGL widget that the media-player control draws its
// video into, through libmpv's render API. It keeps mouse tracking on and
// hands every mouse move to its owner, so that the control still reports
// moves over the picture. Used only by TWindowsMediaPlayer.
#pragma once

#include <QOpenGLWidget>
#include <functional>

struct mpv_handle;
struct mpv_render_context;

namespace veltra::platform {

class TMpvVideoWidget : public QOpenGLWidget {
 public:
  // mpv is borrowed: it must outlive the widget. onRenderReady runs on the
  // window thread each time a render context has been made (first show, and
  // after the widget moved to another window and got a new OpenGL context).
  TMpvVideoWidget(mpv_handle* mpv, QWidget* parent, std::function<void()> onRenderReady);
  ~TMpvVideoWidget() override;
  TMpvVideoWidget(const TMpvVideoWidget&) = delete;
  TMpvVideoWidget& operator=(const TMpvVideoWidget&) = delete;

  void SetOnMouseMove(std::function<void(QMouseEvent*)> handler) { onMouseMove_ = std::move(handler); }
  bool HasRenderContext() const { return render_ != nullptr; }

  // Whether this process can make OpenGL contexts at all (false on the
  // offscreen platform without a display).
  [[nodiscard]] static bool OpenGLAvailable();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void FreeRenderContext();

  mpv_handle* mpv_;
  mpv_render_context* render_ = nullptr;
  QMetaObject::Connection contextGone_;
  std::function<void()> onRenderReady_;
  std::function<void(QMouseEvent*)> onMouseMove_;
};

}  // namespace veltra::platform
