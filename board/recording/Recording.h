// TRecording: the lesson recording of the board. It owns the record, stop and
// preview buttons' commands, the audio, camera and screen starts, the
// recording clock that stamps every drawing event with the media position
// and its time overlay, the recording kept on disk as it goes (its journal,
// the free-space watch, the stop by itself), the stop that saves the contents
// file, the hand-over to the player and the board's return when it closes,
// and the recovery of recordings an earlier run did not finish. The board
// window holds one and forwards the handlers other windows call it by
// (btnRecClick, btnStopClick, btnViewVideoClick, ConfirmCloseRecording); the
// recording state itself (RecState) stays readable on the window.
#pragma once

#include <QRect>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Timers.h"
#include "shared/uTypes.h"

namespace veltra::platform {
struct TMessage;
}

namespace veltra {

class TfrmCanvas;
class TBoardNotice;
class TDurableRecording;
struct TInterruptedRecording;  // board/recording/DurableRecording.h
struct TJournalState;          // board/recording/RecordingJournal.h

class TRecording {
 public:
  explicit TRecording(TfrmCanvas& Board);
  ~TRecording();
  TRecording(const TRecording&) = delete;
  TRecording& operator=(const TRecording&) = delete;

  // Makes the capture object, answers the recording's messages and wires the
  // record, stop and preview buttons; once the widgets exist.
  void SetupRecording();
  // The clock stops before the capture it reads goes; the window's
  // destructor calls it first.
  void ReleaseCapture();
  void ListCaptureDevices();
  void BindScreenEncoder();

  // The writer of the recording state: re-skins the record buttons, sets
  // their hints, enables the stop buttons and the file menus by state, and
  // queues the pause question.
  void SetRecState(TRecState Value);
  void btnRecClick();
  void btnStopClick();
  void btnViewVideoClick();
  void StartAudioRecording();
  void StartCameraRecording();
  void StartScreenRecording();
  // The choice of the recording kind when the settings leave it open.
  void ChooseRecordingKind();
  // Stops, saves the contents file and, with OfferPlayback, offers to play it.
  void StopRecording(bool OfferPlayback = true);
  // The close query's question about a running recording of any kind: Yes
  // stops and saves it (a screen recording's video file is finished and
  // offered to play), No gives it up, Cancel keeps it running and the board
  // open (false).
  bool ConfirmCloseRecording();
  void StopScreenRecording();
  // Hands the finished screen recording to the desktop's video program;
  // when there is none the teacher hears where the file is.
  void PlayScreenRecording();
  void PrepareRecording(std::uint8_t RecKind);
  void IgnoreVLTRecording();
  // The recording clock; StartRecTimer throws when the timer cannot run.
  void StartRecTimer();
  void StopRecTimer();
  void WMRecordTick(platform::TMessage& message);
  void WMPlayerClosed(platform::TMessage& message);
  void tmrRecTimer();
  // Moves the recording time (RecTimePos) out from under the floating
  // disc and its rings.
  void KeepRecTimeClearOfDisc(int Margin);
  void RestoreRecTimeArea();
  static void SplitRecTime(int Counter, int& Hours, int& Minutes, int& Seconds);
  // The player watch: the player's window to appear, then to go.
  void tmrPlayer1Timer();
  void tmrPlayer2Timer();
  // The board's capture object (also the global VideoCap).
  [[nodiscard]] TVideoCap* Capture() const { return FVideoCap.get(); }
  // The notice over the page (a lost device, the disk filling up); null
  // until the first notice.
  [[nodiscard]] TBoardNotice* Notice() const { return FNotice; }
  // The folder the running recording is kept in as it goes (empty when none).
  [[nodiscard]] std::filesystem::path RecordingFolder() const;
  // The root of the folders of recordings kept as they go.
  [[nodiscard]] static std::filesystem::path RecordingsRoot();
  // Offers, one by one, the recordings an earlier run did not finish
  // (board/recording/Recovery.cpp).
  void OfferRecordingRecovery();

  // The player watch waits this long for the player's window to appear,
  // measured on this clock (the system's steady clock in the program).
  int PlayerAppearTimeoutMs = 15000;
  const platform::IClock* PlayerWatchClock = &platform::SystemClock();
  std::uint32_t FTimerID = 0;  // 1 while the recording clock runs, else 0
  int Fms = 10;
  int FCounter = -1;
  platform::TTimer tmrRec;
  std::unique_ptr<platform::TTimer> tmrPlayer1;
  std::unique_ptr<platform::TTimer> tmrPlayer2;

 private:
  bool ChooseContentsFileName();
  void AskPauseQuestion();
  void ReturnFromPlayer();
  void SetFileMenusEnabled(bool Enabled);
  bool BeginDurableRecording(std::string& error);
  // A screen recording's journal: its start and video file, then its clock
  // about once a second; at its end the folder goes (or stays while the
  // encoder left an unfinished file).
  bool BeginScreenDurableRecording(const std::u16string& video, std::string& error);
  void KeepScreenRecordingTime();
  void EndScreenDurableRecording();
  void FinishDurableRecording();
  // Every tick of the recording clock: the journal and the free space.
  void KeepRecordingRunning();
  void QueueAutoStop(const std::string& reason);
  [[nodiscard]] TJournalState JournalStateNow() const;
  [[nodiscard]] std::filesystem::path SaveFolderPath() const;
  void ClosePreviewWindow();
  // What every end of an audio or camera recording does first: the clock,
  // the end record, the capture, the preview, the state and the journal.
  void EndRecording();
  // Journals what changed (throttled unless Force); false when the disk
  // refused it, with the reason.
  bool KeepRecordingOnDisk(bool Force, std::string& error);
  // Watches the free space of the folders the recording writes.
  void CheckRecordingSpace();
  void WMGraphNotify(platform::TMessage& message);
  // The recording stopped by itself (a write failed): saves what was
  // recorded where there is room and tells why.
  void AutoStopRecording(const std::string& reason);
  // Saves the lesson just recorded as ContentsFileName or, when its folder
  // has no room or refuses the file, under its name in the home folder (a
  // recording that stopped by itself checks the room first and stages its
  // repaired media beside the file). The file written, empty when none;
  // `refused`: why the first folder did not take it (the system's reason).
  std::filesystem::path SaveRecordedLesson(bool stopByItself, std::string& refused);
  // Puts the recording's media where the contents save takes it.
  bool StageRecordedMedia(const std::filesystem::path& saveFolder, bool Repair, std::string& error);
  // After the contents file of a recording was written: the question to
  // play it, and the hand-over to the player.
  void OfferPlayer();
  void ShowNotice(const std::u16string& text);
  // Rebuilds a recording an earlier run left and saves its contents file.
  // When a folder refused the file before the one it went to: that folder
  // and its reason in refusedIn and refused.
  bool RestoreInterruptedRecording(const std::filesystem::path& folder, std::u16string& savedAs,
                                   std::string& error, std::filesystem::path& refusedIn,
                                   std::string& refused);
  // Finishes the video of a screen recording the board did not stop (its
  // packets kept, its header written anew), offers to play it, and lets
  // the folder and the encoder's unfinished file go.
  void RecoverScreenRecording(const TInterruptedRecording& found);

  TfrmCanvas& Board;
  std::unique_ptr<TVideoCap> FVideoCap;
  std::unique_ptr<platform::TMultimediaTimer> FRecTimer;
  // The recording kept on disk as it goes, and what keeps it up to date.
  std::unique_ptr<TDurableRecording> FDurable;
  TBoardNotice* FNotice = nullptr;
  QRect FRecTimeShownAt;                // where the recording time was drawn last; empty: nowhere
  std::int64_t FLastKeepMs = 0;         // steady-clock ms of the last journal sync
  std::int64_t FLastSpaceMs = 0;        // steady-clock ms of the last free-space check
  std::int64_t FRecBytesPerSecond = 0;  // what the recording writes, from its profile
  bool FRecoveryOffered = false;
  int FRecoveryTries = 0;       // offers closed without an answer
  bool FSpaceNotice = false;    // the notice shows the free space
  std::string FAutoStopReason;  // set while a stop by itself is queued
  bool FPauseQuestionQueued = false;
  bool FPlayerSeen = false;
  std::int64_t FPlayerWatchStart = 0;  // PlayerWatchClock milliseconds
};

}  // namespace veltra
