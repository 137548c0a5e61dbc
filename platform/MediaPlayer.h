// TWindowsMediaPlayer: the media-player control of the player program. It
// plays the recorded audio or video of a contents file; its position is the
// playback clock of the replay. Playback runs in libmpv; video is drawn into
// an OpenGL child widget when OpenGL is there, and the control stays blank
// (but keeps its clock) when it is not.
//
// The control behaves as the player creates it: no user interface of its own,
// no context menu, video stretched to fit (keeping its aspect), no auto-start,
// no looping, one play per open.
//
// States and their order, as the player relies on them: after SetURL the
// control reports open state 13 (media open), then play state 10 (ready);
// play() reports 3 (playing), pause() 2, stop() 1 (the media stays loaded and
// the position returns to 0). Reaching the end reports 8 (media ended), then
// one end of stream, then 1 with the position back at 0 (unless the end of
// stream handler already stopped or played it). A failed open goes back to
// open state 0 and play state 0 without reporting 13. Every event is
// delivered on the window thread from its event loop, never from inside a
// call of the control; the state read back right after a call already is the
// new one.
//
// Only local files and http/https addresses are accepted as URLs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltra::platform {

enum class TPlayState : int {
  psUndefined = 0,  // nothing loaded
  psStopped = 1,
  psPaused = 2,
  psPlaying = 3,
  psMediaEnded = 8,
  psTransitioning = 9,  // opening
  psReady = 10,
};

enum class TOpenState : int {
  osUndefined = 0,  // no media: closed, or the open failed
  osMediaOpening = 12,
  osMediaOpen = 13,
};

// Where the output goes. The program leaves the defaults; headless tests use
// "null" for both. With any sound output but "null", a machine where none
// opens (no sound card, no sound server) or where the one in use goes away
// plays on the silent output instead, on the same clock, and the control
// tells it (SetOnAudioOutputLost). The environment variables VELTRA_MEDIA_VO and
// VELTRA_MEDIA_AO, when set, take precedence (so that a program started by
// an end-to-end test plays headless too); VELTRA_MEDIA_LOG (error, warn,
// info, v) passes the engine's messages of that level to Qt's log.
struct TMediaPlayerOptions {
  std::string videoOutput = "libmpv";  // "libmpv": into the control's OpenGL widget
  std::string audioOutput = "auto";
};

// What the media engine is given for a URL written by the caller: the
// absolute path of an existing local file (plain paths and file:// URLs), or
// a well-formed http/https address. Empty for anything else.
[[nodiscard]] std::optional<std::string> MediaTargetForURL(const QString& url);

// "mm:ss" below an hour, "hh:mm:ss" from an hour on; fractions are dropped.
[[nodiscard]] QString MediaTimeString(double seconds);

class TWindowsMediaPlayer : public QWidget {
 public:
  explicit TWindowsMediaPlayer(QWidget* parent = nullptr, TMediaPlayerOptions options = {});
  ~TWindowsMediaPlayer() override;
  TWindowsMediaPlayer(const TWindowsMediaPlayer&) = delete;
  TWindowsMediaPlayer& operator=(const TWindowsMediaPlayer&) = delete;

  // False when the media engine could not be started; the control then
  // refuses every URL. The engine (and the playback library with it) is
  // started by the first call that needs it: this one, SetURL, the volume
  // and mute; making the control loads nothing.
  [[nodiscard]] bool Available() const;

  // Opens the media without playing it, replacing what was loaded. False,
  // with nothing changed, for a refused address or a missing local file. An
  // empty URL closes the media.
  [[nodiscard]] bool SetURL(const QString& url);
  // The URL as last accepted; empty after close.
  QString URL() const;
  // The media of the URL could not be read or played: its open failed, or
  // it broke off while playing. Cleared by the next SetURL and by close.
  [[nodiscard]] bool OpenFailed() const;
  // Releases the media: when it returns, the file is closed (its folder may
  // be deleted).
  void close();

  TOpenState openState() const;
  TPlayState playState() const;

  // Transport; each reports its state change afterwards. play() while the
  // media is still opening plays it as soon as it is ready.
  void play();
  void pause();
  void stop();

  // The playback clock in seconds. Writing seeks (limited to 0..duration);
  // reading right after a write gives the written position.
  double currentPosition() const;
  void setCurrentPosition(double seconds);
  QString currentPositionString() const;

  // Valid once the media is open; 0 and "" before.
  double duration() const;
  QString durationString() const;
  // The video's own size in pixels; 0 for audio or no media.
  int imageSourceWidth() const;
  int imageSourceHeight() const;

  // The control's own volume (0..100) and mute, not the system's.
  int volume() const;
  void setVolume(int percent);
  bool mute() const;
  void setMute(bool muted);

  // Events, called on the window thread. A handler may call the control,
  // close it or destroy it.
  void SetOnOpenStateChange(std::function<void(TOpenState)> handler);
  void SetOnPlayStateChange(std::function<void(TPlayState)> handler);
  void SetOnEndOfStream(std::function<void()> handler);
  void SetOnBuffering(std::function<void(bool start)> handler);
  // No sound output could be opened, or the one in use went away: the media
  // plays on without sound from the same position. Called once per loss (a
  // second time only after a sound output has worked again); never when the
  // silent output was chosen.
  void SetOnAudioOutputLost(std::function<void()> handler);
  // Mouse moves over the control, video included, in control pixels.
  void SetOnMouseMove(std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y)> handler);

  // The OpenGL widget the video is drawn into; null when there is none
  // (no OpenGL, or an output that draws no video).
  QWidget* VideoWidget() const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace veltra::platform
