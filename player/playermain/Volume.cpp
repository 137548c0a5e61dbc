// The player's volume bars and mute buttons (the window's and the
// full-screen tool bar's) on the speaker's master volume and mute. The sound
// server tells of every change (made here or by any other program) on a
// thread of its own; the news is handed to the window thread, which reads
// the state and shows it on both, so the bars are only ever touched there.
#include "platform/Volume.h"

#include <QMetaObject>
#include <QPointer>
#include <cmath>

#include "platform/Resources.h"
#include "player/uPlayerMain.h"
#include "shared/uTypes.h"

namespace veltra::player {

namespace {

// Percent of a level, halves to the even neighbour.
int LevelToPercent(float level) {
  return static_cast<int>(std::nearbyint(static_cast<double>(level) * 100.0));
}

}  // namespace

void TfrmPlayerMain::SetUpVolume() {
  jtVolume->SetMaximum(100);
  jtVolume->show();
  btnMute->show();
  jtVolume->SetValue(GetSpeakerVolume());
  const bool reached = static_cast<bool>(SpeakerEndpointVolume);
  // The button has its picture also when it can do nothing.
  ShowMuteImages(false);
  // Without a sound server the controls stay in place but do nothing.
  jtVolume->setEnabled(reached);
  btnMute->setEnabled(reached);
  if (!reached) return;
  ChangeMuteBtn();
  QPointer<TfrmPlayerMain> window(this);
  AudioEndpointVolumeCallback = SpeakerEndpointVolume->WatchChanges([window] {
    // On the watch's thread: only the hand-over happens here.
    QMetaObject::invokeMethod(
        window.data(),
        [window] {
          if (window) window->VolumeChanged();
        },
        Qt::QueuedConnection);
  });
}

void TfrmPlayerMain::TearDownVolume() {
  // The watch ends (and its thread with it) before the device goes.
  AudioEndpointVolumeCallback.reset();
  SpeakerEndpointVolume.reset();
}

void TfrmPlayerMain::VolumeChanged() {
  if (!SpeakerEndpointVolume) return;
  // A thumb under the user's mouse stays where the user holds it.
  if (!jtVolume->Dragging())
    if (const auto level = SpeakerEndpointVolume->GetMasterVolumeLevelScalar())
      jtVolume->SetValue(LevelToPercent(*level));
  if (const auto muted = SpeakerEndpointVolume->GetMute())
    platform::SendMessage(Handle(), *muted ? WM_MUTE_ON : WM_MUTE_OFF, 0, 0);
  UpdateToolFront();
}

void TfrmPlayerMain::ShowMuteImages(bool muted) {
  const QImage image = platform::LoadPngResource(muted ? u"VOLUME_OFF" : u"VOLUME_ON");
  btnMute->SetPngNormal(image);
  btnMute->SetPngEnter(image);
  btnMute->SetPngPress(image);
  btnMute->SetPngDisable(image);
  btnMute->repaint();
  UpdateToolFront();
}

void TfrmPlayerMain::WMMuteImage(platform::TMessage& Message) {
  ShowMuteImages(Message.Msg == WM_MUTE_ON);
}

void TfrmPlayerMain::ChangeMuteBtn() {
  if (!SpeakerEndpointVolume) return;
  if (const auto muted = SpeakerEndpointVolume->GetMute()) ShowMuteImages(*muted);
}

void TfrmPlayerMain::btnMuteClick() {
  if (!SpeakerEndpointVolume) return;
  if (const auto muted = SpeakerEndpointVolume->GetMute()) {
    if (SpeakerEndpointVolume->SetMute(!*muted)) ShowMuteImages(!*muted);
  }
}

void TfrmPlayerMain::jtVolumeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  jtVolume->UpdatePositionOwner(Button, Shift, X, Y);
}

void TfrmPlayerMain::jtVolumeMouseUp() {
  ApplyVolumeBar();
}

void TfrmPlayerMain::ApplyVolumeBar() { ApplyVolumeBar(jtVolume->Value()); }

void TfrmPlayerMain::ApplyVolumeBar(double Value) {
  if (!SpeakerEndpointVolume) return;
  if (SpeakerEndpointVolume->SetMasterVolumeLevelScalar(static_cast<float>(Value / 100.0))) {
    jtVolume->SetValue(Value);
  } else if (const auto level = SpeakerEndpointVolume->GetMasterVolumeLevelScalar()) {
    // Refused: the bars go back to what the system has.
    jtVolume->SetValue(LevelToPercent(*level));
  }
  jtVolume->update();
  UpdateToolFront();
}

// The keys move the bar a tenth of its range and, unlike a bar that merely
// showed another number, the volume that is heard follows it.
void TfrmPlayerMain::UpVolume() {
  if (!SpeakerEndpointVolume) return;
  const double max = jtVolume->Maximum();
  const double step = std::nearbyint(max / 10);
  if (jtVolume->Value() > max - step) jtVolume->SetValue(max);
  if (jtVolume->Value() < max) jtVolume->SetValue(jtVolume->Value() + step);
  ApplyVolumeBar();
}

void TfrmPlayerMain::DownVolume() {
  if (!SpeakerEndpointVolume) return;
  const double step = std::nearbyint(jtVolume->Maximum() / 10);
  if (step > jtVolume->Value()) jtVolume->SetValue(jtVolume->Minimum());
  if (jtVolume->Value() > 0) jtVolume->SetValue(jtVolume->Value() - step);
  ApplyVolumeBar();
}

}  // namespace veltra::player
