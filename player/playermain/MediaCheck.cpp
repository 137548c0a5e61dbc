// A lesson whose sound or video is missing, damaged or cannot be played.
// The lesson still opens: the user is told what is wrong with its media, in
// a notice of the player's own, and the drawing replays on a clock of the
// lesson's own (TLessonClock) in place of the media-player control, so that
// play, pause, stop, the bar and the jumps work as with media. A control a
// caller has set in place of the media player plays by its own means and is
// left alone.
#include <QPointer>
#include <QTimer>

#include "platform/Dialogs.h"
#include "platform/MediaPlayer.h"
#include "player/uPlayerMain.h"
#include "shared/uTrace.h"

namespace veltra::player {

namespace {

constexpr int kMediaMissingMessage = 108;
constexpr int kMediaDamagedMessage = 109;
constexpr int kOpenStateUndefined = static_cast<int>(platform::TOpenState::osUndefined);

}  // namespace

void TfrmPlayerMain::OpenLessonMedia() {
  if (!MediaPlayer) return;
  const TLessonMedia media = FindLessonMedia(std::filesystem::path(WorkFolder), ContentsInfo.MediaKind);
  const QString url = QString::fromStdU16String(media.File.u16string());
  if (FMediaOverride && FMediaOverride != FLessonClock.get()) {
    // The caller's control plays; the media player only gets the file.
    if (!media.File.empty() && !MediaPlayer->SetURL(url))
      WriteTrace(u"OpenLessonMedia: the media file cannot be opened: " + media.File.u16string());
    return;
  }
  switch (media.State) {
    case TLessonMediaState::Missing:
      WriteTrace(u"OpenLessonMedia: the lesson has no media file");
      PlayWithoutMedia(kMediaMissingMessage);
      return;
    case TLessonMediaState::Damaged:
      WriteTrace(u"OpenLessonMedia: the media file cannot be played: " + media.File.u16string());
      PlayWithoutMedia(kMediaDamagedMessage);
      return;
    case TLessonMediaState::Playable:
      break;
  }
  if (!MediaPlayer->SetURL(url)) {
    WriteTrace(u"OpenLessonMedia: the media file cannot be opened: " + media.File.u16string());
    PlayWithoutMedia(kMediaDamagedMessage);
  }
}

void TfrmPlayerMain::MediaOpenStateChanged(int NewState) {
  // A close reports the same state: only a failure of the media that was
  // asked for counts.
  if (NewState != kOpenStateUndefined || !MediaPlayer || !MediaPlayer->OpenFailed()) return;
  WriteTrace(u"MediaOpenStateChanged: the media cannot be played: " + MediaPlayer->URL().toStdU16String());
  PlayWithoutMedia(kMediaDamagedMessage);
}

void TfrmPlayerMain::PlayWithoutMedia(int MessageKey) {
  if (FLessonClock || (FMediaOverride && FMediaOverride != FLessonClock.get())) return;
  if (ContentsVersion == 0) return;
  double length = 0;
  switch (ContentsVersion) {
    case 1: length = LessonLength41181(Contents41181); break;
    case 2: length = LessonLength411710(Contents411710); break;
    default:
      length = LessonLength43(Contents43, HeaderMediaDuration(ContentsInfo.Int152, ContentsInfo.Int156));
      break;
  }
  FLessonClock = std::make_unique<TLessonClock>(length);
  FLessonClock->OnOpenStateChange = [this](int state) { MediaPlayerOpenStateChange(state); };
  FLessonClock->OnPlayStateChange = [this](int state) { MediaPlayerPlayStateChange(state); };
  FLessonClock->OnEndOfStream = [this] { MediaPlayerEndOfStream(); };
  SetMediaControl(FLessonClock.get());
  // Once the open has finished and the window is idle the lesson plays,
  // and the user is told while it does. A clock given up meanwhile (a new
  // open) neither plays nor tells.
  QPointer<TLessonClock> clock(FLessonClock.get());
  QTimer::singleShot(0, clock.data(), [this, clock, MessageKey] {
    if (!clock || clock != FLessonClock.get()) return;
    clock->Open();
    ShowNotice(MessageKey, platform::MB_ICONWARNING);
  });
}

void TfrmPlayerMain::DropLessonClock() {
  if (!FLessonClock) return;
  if (FMediaOverride == FLessonClock.get()) FMediaOverride = nullptr;
  FLessonClock.reset();
}

}  // namespace veltra::player
