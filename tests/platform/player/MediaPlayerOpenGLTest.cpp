// The video path of the media-player control: frames drawn through the
// engine's OpenGL render API into the control's widget. OpenGL needs a
// display, so the test runs itself again as a child process on an X server
// of its own (Xvfb with Mesa's software OpenGL); it is skipped where Xvfb is
// not installed.
#include <gtest/gtest.h>

#include <QOpenGLWidget>
#include <QWindow>

#include "PlayerTestSupport.h"
#include "platform/MediaPlayer.h"
#include "platform/MpvVideoWidget.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

using namespace veltra::platform;
using namespace veltra::test;

namespace {

// Share of pixels with a clear colour: the test picture is mostly coloured
// bars; an undrawn widget is black.
double ColouredShare(const QImage& image) {
  if (image.isNull()) return 0;
  qsizetype coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).hsvSaturation() > 100 && image.pixelColor(x, y).value() > 100) ++coloured;
  return static_cast<double>(coloured) / (static_cast<qsizetype>(image.width()) * image.height());
}

void ExpectPictureDrawn(TWindowsMediaPlayer& player) {
  auto* video = dynamic_cast<QOpenGLWidget*>(player.VideoWidget());
  ASSERT_NE(video, nullptr) << "an OpenGL widget where OpenGL is available";
  EXPECT_TRUE(video->hasMouseTracking());
  player.play();
  ASSERT_TRUE(WaitUntil([&] { return player.currentPosition() > 0.5; }));
  double share = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        share = ColouredShare(video->grabFramebuffer());
        return share > 0.3;
      },
      5000))
      << "coloured share " << share;
}

void RunAsChild() {
  TMediaPlayerOptions options;  // video output as the program uses it
  options.audioOutput = "null";

  // Shown first, then opened: the usual order in the player.
  {
    TWindowsMediaPlayer player(nullptr, options);
    player.resize(kSampleWidth, kSampleHeight);
    player.show();
    ASSERT_TRUE(WaitUntil([&] { return player.windowHandle() && player.windowHandle()->isExposed(); }));
    // No OpenGL widget and no renderer before a video is opened.
    EXPECT_EQ(player.VideoWidget(), nullptr);
    ASSERT_TRUE(OpenAndWaitReady(player, SampleWmvFile()));
    ExpectPictureDrawn(player);
  }
  // Opened while hidden: the picture must come when the widget is shown.
  {
    TWindowsMediaPlayer player(nullptr, options);
    player.resize(kSampleWidth, kSampleHeight);
    ASSERT_TRUE(OpenAndWaitReady(player, SampleWmvFile()));
    player.show();
    ASSERT_TRUE(WaitUntil([&] { return player.windowHandle() && player.windowHandle()->isExposed(); }));
    ExpectPictureDrawn(player);
  }
  // Moved into another window while playing: the new window brings a new
  // OpenGL context, and the picture follows.
  {
    QWidget first, second;
    first.resize(kSampleWidth, kSampleHeight);
    second.resize(kSampleWidth, kSampleHeight);
    auto* player = new TWindowsMediaPlayer(&first, options);
    player->resize(kSampleWidth, kSampleHeight);
    first.show();
    ASSERT_TRUE(WaitUntil([&] { return first.windowHandle() && first.windowHandle()->isExposed(); }));
    ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmvFile()));
    ExpectPictureDrawn(*player);
    player->setParent(&second);
    player->show();
    second.show();
    ASSERT_TRUE(WaitUntil([&] { return second.windowHandle() && second.windowHandle()->isExposed(); }));
    player->setCurrentPosition(0);
    ExpectPictureDrawn(*player);
  }
}

TEST(MediaPlayerOpenGL, DrawsTheVideoIntoTheWidget) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("MediaPlayerOpenGL.DrawsTheVideoIntoTheWidget", {QSize(640, 480), {}, true});
    return;
  }
  if (!TMpvVideoWidget::OpenGLAvailable()) GTEST_SKIP() << "no OpenGL on the X server";
  RunAsChild();
}

}  // namespace
