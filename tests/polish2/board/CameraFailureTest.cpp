// A camera that fails says so: the camera chosen in the settings is gone
// when the teacher starts a camera recording, or is unplugged before the
// teacher tests it in the Recording Type dialog, and the message box names
// the trouble instead of showing nothing; no recording is left running.
#include <QPushButton>
#include <QRadioButton>

#include "BoardPolish.h"
#include "board/uSelRecType.h"
#include "platform/CaptureDevices.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

constexpr std::u16string_view kCameraTrouble = u"Problem happens in video device setting.";

class CameraFailure : public BoardPolishTest {
 protected:
  void SetUp() override {
    // The synthetic devices are listed before the board reads its lists.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    BoardPolishTest::SetUp();
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      fs::copy(BinDir() / folder, program / folder, fs::copy_options::recursive);
  }
  void TearDown() override {
    BoardPolishTest::TearDown();
    unsetenv("VELTRA_TEST_DEVICES");
  }

  // The board docked at the bottom, set to record the kind (0 camera, 3
  // asked each time) from a camera that was listed but is gone now.
  TfrmCanvas& StartWithALostCamera(int kind) {
    TfrmCanvas& b = StartBoard();
    AppInfo.ContentsType = kind;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = FreshDir("lessons").u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.VideoProfile = u"Profile 320x240 300K.prx";
    for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
      if (AudioDeviceList[i] == platform::kTestMicrophoneName) AppInfo.AudioDevice = static_cast<int>(i);
    for (std::size_t i = 0; i < VideoDeviceList.size(); ++i)
      if (VideoDeviceList[i] == platform::kTestCameraName) AppInfo.VideoDevice = static_cast<int>(i);
    EXPECT_GE(AppInfo.VideoDevice, 0) << "the camera is not listed";
    return b;
  }

  // The synthetic devices are unplugged: the camera is in the board's list
  // still, but fails when it is started.
  static void UnplugTheCamera() { unsetenv("VELTRA_TEST_DEVICES"); }
  // The camera chosen is listed no more (the microphone still is).
  static void LoseTheCamera() { AppInfo.VideoDevice = static_cast<int>(VideoDeviceList.size()); }

  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : Boxes()) texts.push_back(box.Text);
    return texts;
  }
};

TEST_F(CameraFailure, TheRecordButtonTellsWhatWentWrong) {
  TfrmCanvas& b = StartWithALostCamera(0);
  LoseTheCamera();
  Click(ToolButton(b, "btnRec"));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, kCameraTrouble);
  EXPECT_EQ(boxes[0].Style & 0xF0, platform::MB_ICONINFORMATION);
  EXPECT_EQ(b.RecState(), TRecState::rcStop) << "nothing is recording";
  EXPECT_TRUE(ToolButton(b, "btnRec")->isEnabled());
}

TEST_F(CameraFailure, TheRecordingTypeDialogsCameraTestTellsWhatWentWrong) {
  TfrmCanvas& b = StartWithALostCamera(3);
  bool ran = false;
  platform::TDialogScript::StepOnDialog([&](QDialog& dialog) {
    auto* d = dynamic_cast<TfrmSelRecType*>(&dialog);
    ASSERT_NE(d, nullptr) << "not the Recording Type dialog";
    ASSERT_TRUE(WaitUntil([&] { return Exposed(d); }));
    ran = true;
    Click(d->rbVideo, QPoint(6, d->rbVideo->height() / 2));
    UnplugTheCamera();
    Click(d->btnTest);
    // The script notes the dialog itself first, then its messages: the
    // camera's trouble comes first.
    const auto texts = BoxTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], kCameraTrouble);
    Click(d->btnCancel);
  });
  Click(ToolButton(b, "btnRec"));
  ASSERT_TRUE(ran) << "the record button did not open the Recording Type dialog";
  EXPECT_NE(b.RecState(), TRecState::rcRecording);
}

}  // namespace
}  // namespace veltra::test
