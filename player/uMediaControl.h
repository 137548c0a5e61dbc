// IMediaControl: what the transport of the player needs of its media
// control. The program drives the media-player control through it; tests
// put a scripted control in its place. Its events (open state, play state,
// end of stream) reach the main window's handlers the way the control
// delivers them: on the window thread, after the call that caused them.
#pragma once

#include <QString>

#include "player/uPlay43.h"

namespace veltra::player {

class IMediaControl {
 public:
  virtual ~IMediaControl() = default;
  // TPlayState / TOpenState values.
  [[nodiscard]] virtual int PlayState() const = 0;
  [[nodiscard]] virtual int OpenState() const = 0;
  [[nodiscard]] virtual double Position() const = 0;
  virtual void SetPosition(double seconds) = 0;
  [[nodiscard]] virtual QString PositionString() const = 0;
  [[nodiscard]] virtual double Duration() const = 0;
  [[nodiscard]] virtual QString DurationString() const = 0;
  [[nodiscard]] virtual int ImageSourceWidth() const = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
};

}  // namespace veltra::player
