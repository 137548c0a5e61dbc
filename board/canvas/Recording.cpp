// Recording control of the board.
#include "board/uCanvas.h"

#include "board/uScreenEncoder.h"

namespace veltra {

void TfrmCanvas::IgnoreVLTRecording() {
  // Gives up a running audio or camera recording without saving it.
  if (FRecState == TRecState::rcRecording || FRecState == TRecState::rcPauseRecording) FRecState = TRecState::rcNone;
}

void TfrmCanvas::ListCaptureDevices() {
  // The capture layer fills the device lists; a machine without capture
  // devices has empty lists, which the recording settings handle.
  AudioDeviceList.clear();
  VideoDeviceList.clear();
}

void TfrmCanvas::BindScreenEncoder() { ::veltra::BindScreenEncoder(FProgramFolder); }

}  // namespace veltra
