// The player's main window driven by a scripted media control. The control
// changes its state at once, as the media-player control does, and keeps
// the events it would report until Deliver hands them to the window in
// their order: open 13 then ready 10 after an open; 3, 2, 1 for play, pause,
// stop; 8, end of stream, then 1 at position 0 at the end of the media.
#pragma once

#include "platform/MediaPlayer.h"
#include "player-open/PlayerFixture.h"
#include "player/uMediaControl.h"
#include "player/uPub.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <deque>
#include <vector>

namespace veltra::test {

class FakeMedia : public player::IMediaControl {
 public:
  enum class Ev { Open, State, EndOfStream, EndSettle };

  int State = 0, Open = 0;
  double Pos = 0, Length = 600;
  int VideoWidth = 0;
  int Plays = 0, Pauses = 0, Stops = 0;
  std::vector<int> Delivered;  // play states handed to the window, in order

  int PlayState() const override { return State; }
  int OpenState() const override { return Open; }
  double Position() const override { return Pos; }
  void SetPosition(double seconds) override { Pos = std::clamp(seconds, 0.0, Length); }
  QString PositionString() const override { return platform::MediaTimeString(Pos); }
  double Duration() const override { return Open == 13 ? Length : 0; }
  QString DurationString() const override { return Open == 13 ? platform::MediaTimeString(Length) : QString(); }
  int ImageSourceWidth() const override { return VideoWidth; }
  void Play() override {
    ++Plays;
    if (State == 0 || State == 3) return;
    Change(3);
  }
  void Pause() override {
    ++Pauses;
    if (State == 3) Change(2);
  }
  void Stop() override {
    ++Stops;
    if (State == 0) return;
    Pos = 0;
    if (State != 1) Change(1);
  }

  // The media file is opened.
  void OpenMedia() {
    Open = 13;
    queue_.push_back({Ev::Open, 13});
    Change(10);
  }
  // The media plays to its end.
  void ReachEnd() {
    Pos = Length;
    Change(8);
    queue_.push_back({Ev::EndOfStream, 0});
    queue_.push_back({Ev::EndSettle, 0});
  }

  void Deliver(player::TfrmPlayerMain& w) {
    while (!queue_.empty()) {
      const auto [ev, value] = queue_.front();
      queue_.pop_front();
      switch (ev) {
        case Ev::Open:
          w.MediaPlayerOpenStateChange(value);
          break;
        case Ev::State:
          Delivered.push_back(value);
          w.MediaPlayerPlayStateChange(value);
          break;
        case Ev::EndOfStream:
          w.MediaPlayerEndOfStream();
          break;
        case Ev::EndSettle:
          // Unless the end-of-stream handler stopped or played the media.
          if (State == 8) {
            Pos = 0;
            Change(1);
          }
          break;
      }
    }
  }

 private:
  void Change(int state) {
    State = state;
    queue_.push_back({Ev::State, state});
  }
  std::deque<std::pair<Ev, int>> queue_;
};

class TransportTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Start();
    window->SetMediaControl(&media);
  }
  void TearDown() override {
    if (window) {
      window->StopTimers();
      window->SetMediaControl(nullptr);
    }
    PlayerTest::TearDown();
  }
  player::TfrmPlayerMain& W() { return *window; }

  // Open, ready, playing: the media plays from its start.
  void OpenAndPlay() {
    media.OpenMedia();
    media.Deliver(W());
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(window.get(), &press);
    media.Deliver(W());
  }
  void Char(char c) { Key(0, Qt::NoModifier, QString(QChar(c))); }

  FakeMedia media;
};

}  // namespace veltra::test
