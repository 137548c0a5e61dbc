// The four entry points of the screen encoder library, which the board
// finds by name: StartEnc begins recording the whole screen and the default
// sound input into a Windows Media file, PauseEnc and ResumeEnc leave a
// stretch out of it, EndEnc completes the file. One recording at a time;
// the library keeps it between the calls.
#include "framegrab/FramegrabProfiles.h"
#include "framegrab/ScreenSession.h"

#include <memory>
#include <mutex>

namespace {

// The running recording; the entry points may come from any thread.
struct TRecordingSlot {
  std::mutex Lock;  // guards Session
  std::unique_ptr<framegrab::TScreenSession> Session;
};

// Made on first use and never destroyed: a recording still running at the
// end is completed by the destructor below, not torn down under its
// threads.
TRecordingSlot& Slot() {
  static auto* slot = new TRecordingSlot;
  return *slot;
}

}  // namespace

extern "C" {

// 1 when the recording runs, 0 when it could not start; a recording that
// already runs is kept and the second start refused.
__attribute__((visibility("default"))) int StartEnc(const char* FileName, int Selector) {
  if (!FileName || !*FileName) return 0;
  TRecordingSlot& slot = Slot();
  std::lock_guard guard(slot.Lock);
  if (slot.Session) return 0;
  slot.Session = framegrab::TScreenSession::Start(FileName, framegrab::ProfileOf(Selector));
  return slot.Session ? 1 : 0;
}

__attribute__((visibility("default"))) void PauseEnc() {
  TRecordingSlot& slot = Slot();
  std::lock_guard guard(slot.Lock);
  if (slot.Session) slot.Session->Pause();
}

__attribute__((visibility("default"))) void ResumeEnc() {
  TRecordingSlot& slot = Slot();
  std::lock_guard guard(slot.Lock);
  if (slot.Session) slot.Session->Resume();
}

__attribute__((visibility("default"))) void EndEnc() {
  TRecordingSlot& slot = Slot();
  std::unique_ptr<framegrab::TScreenSession> session;
  {
    std::lock_guard guard(slot.Lock);
    session = std::move(slot.Session);
  }
  if (session) session->Finish();
}

}  // extern "C"

// Leaving the program with a recording running completes the file first:
// the capture threads must not outlive the code they run, and the teacher's
// recording must not be lost.
__attribute__((destructor)) static void EndAtUnload() { EndEnc(); }
