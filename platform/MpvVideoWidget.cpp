#include "platform/MpvVideoWidget.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>

namespace veltra::platform {
namespace {

void* GetProcAddress(void*, const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Called by mpv on one of its threads whenever a new frame is due: only
// schedule a repaint on the window thread.
void OnRenderUpdate(void* ctx) {
  auto* widget = static_cast<TMpvVideoWidget*>(ctx);
  QMetaObject::invokeMethod(
      widget, [widget] { widget->update(); }, Qt::QueuedConnection);
}

}  // namespace

TMpvVideoWidget::TMpvVideoWidget(mpv_handle* mpv, QWidget* parent, std::function<void()> onRenderReady)
    : QOpenGLWidget(parent), mpv_(mpv), onRenderReady_(std::move(onRenderReady)) {
  setMouseTracking(true);
}

TMpvVideoWidget::~TMpvVideoWidget() {
  // The render context must go before the mpv core does, with its OpenGL
  // context current.
  disconnect(contextGone_);
  if (render_) {
    makeCurrent();
    FreeRenderContext();
    doneCurrent();
  }
}

bool TMpvVideoWidget::OpenGLAvailable() {
  static const bool available = [] {
    if (!QGuiApplication::instance()) return false;
    QOpenGLContext probe;
    return probe.create();
  }();
  return available;
}

void TMpvVideoWidget::FreeRenderContext() {
  if (!render_) return;
  mpv_render_context_set_update_callback(render_, nullptr, nullptr);
  mpv_render_context_free(render_);
  render_ = nullptr;
}

void TMpvVideoWidget::initializeGL() {
  FreeRenderContext();
  mpv_opengl_init_params glInit{&GetProcAddress, nullptr};
  int advanced = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
      {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&render_, mpv_, params) < 0) {
    render_ = nullptr;
    return;
  }
  mpv_render_context_set_update_callback(render_, &OnRenderUpdate, this);

  // A new window gives the widget a new OpenGL context; the old one's render
  // context must be freed while it is still current.
  disconnect(contextGone_);
  contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    FreeRenderContext();
    doneCurrent();
  });
  // Not from inside the widget's initialisation: the owner talks to the
  // engine, which may want this context meanwhile.
  if (onRenderReady_) QMetaObject::invokeMethod(this, onRenderReady_, Qt::QueuedConnection);
}

void TMpvVideoWidget::paintGL() {
  if (!render_) return;
  const qreal ratio = devicePixelRatioF();
  mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * ratio),
                     static_cast<int>(height() * ratio), 0};
  int flipY = 1;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
      {MPV_RENDER_PARAM_FLIP_Y, &flipY},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(render_, params);
}

void TMpvVideoWidget::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove_) onMouseMove_(event);
  QOpenGLWidget::mouseMoveEvent(event);
}

}  // namespace veltra::platform
