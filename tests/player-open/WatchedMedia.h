// The player window's media control as a test sees it: every call goes to
// the real media player, and every reading of the position is reported
// first, so that a test can look at the replay on each clock reading it
// draws with.
#pragma once

#include <functional>
#include <memory>

#include "platform/MediaPlayer.h"
#include "player/uMediaControl.h"

namespace veltra::test {

class TWatchedMedia final : public player::IMediaControl {
 public:
  TWatchedMedia(const std::unique_ptr<platform::TWindowsMediaPlayer>& player,
                std::function<void(double)> onReading)
      : FPlayer(player), FOnReading(std::move(onReading)) {}
  int PlayState() const override { return static_cast<int>(FPlayer->playState()); }
  int OpenState() const override { return static_cast<int>(FPlayer->openState()); }
  double Position() const override {
    const double p = FPlayer->currentPosition();
    FOnReading(p);
    return p;
  }
  void SetPosition(double seconds) override { FPlayer->setCurrentPosition(seconds); }
  QString PositionString() const override { return FPlayer->currentPositionString(); }
  double Duration() const override { return FPlayer->duration(); }
  QString DurationString() const override { return FPlayer->durationString(); }
  int ImageSourceWidth() const override { return FPlayer->imageSourceWidth(); }
  void Play() override { FPlayer->play(); }
  void Pause() override { FPlayer->pause(); }
  void Stop() override { FPlayer->stop(); }

 private:
  const std::unique_ptr<platform::TWindowsMediaPlayer>& FPlayer;
  std::function<void(double)> FOnReading;
};

}  // namespace veltra::test
