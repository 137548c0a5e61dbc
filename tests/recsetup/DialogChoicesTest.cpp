// What the set-up dialog offers as it opens, from the devices chosen in the
// settings: a choice that needs a device the settings do not name, or name
// beyond the device lists, cannot be taken, and such an index is cleared.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "board/uSelRecType.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra::test {
namespace {

struct TChoicesCase {
  const char* Name;
  int AudioDevice, VideoDevice;
  const char16_t* VideoProfile;
  bool Choices, Video, Test;
  int AudioAfter, VideoAfter;
  const char16_t* Microphone;  // the device the microphone's label names; null: no label
  bool ProfileMessage;
};

class DialogChoices : public ::testing::TestWithParam<TChoicesCase> {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    AudioDeviceList = {u"Desk Microphone"};
    VideoDeviceList = {u"Desk Camera"};
  }
  void TearDown() override { platform::TDialogScript::End(); }
};

TEST_P(DialogChoices, OffersWhatTheChosenDevicesAllow) {
  const TChoicesCase& c = GetParam();
  AppInfo.AudioDevice = c.AudioDevice;
  AppInfo.VideoDevice = c.VideoDevice;
  AppInfo.VideoProfile = c.VideoProfile;
  TfrmSelRecType d;
  for (QRadioButton* rb : {d.rbAudio, d.rbScreen})
    EXPECT_EQ(rb->isEnabled(), c.Choices) << rb->text().toStdString();
  EXPECT_EQ(d.rbVideo->isEnabled(), c.Video);
  EXPECT_EQ(d.btnTest->isEnabled(), c.Test) << "the test needs a microphone";
  EXPECT_EQ(AppInfo.AudioDevice, c.AudioAfter);
  EXPECT_EQ(AppInfo.VideoDevice, c.VideoAfter);
  EXPECT_EQ(
      d.lblMicDevice->text(),
      c.Microphone ? QString::fromStdU16String(Lang(u"SelRecType", 1710) + u": " + c.Microphone) : QString());
  EXPECT_EQ(d.height(), TfrmSelRecType::kChoosingHeight);
  bool told = false;
  for (const platform::TShownDialog& shown : platform::TDialogScript::Shown())
    told = told || shown.Text == Lang(u"Messages", 167);
  EXPECT_EQ(told, c.ProfileMessage);
}

constexpr const char16_t* kProfile = u"Profile 320x240 300K.prx";

INSTANTIATE_TEST_SUITE_P(
    Settings, DialogChoices,
    ::testing::Values(
        TChoicesCase{"BothChosen", 0, 0, kProfile, true, true, true, 0, 0, u"Desk Microphone", false},
        TChoicesCase{"NoMicrophone", -1, 0, kProfile, false, false, false, -1, 0, u"", false},
        TChoicesCase{"MicrophoneBeyondTheList", 3, 0, kProfile, false, false, false, -1, 0, nullptr, false},
        TChoicesCase{"NoCamera", 0, -1, kProfile, true, false, true, 0, -1, u"Desk Microphone", false},
        TChoicesCase{"CameraBeyondTheList", 0, 2, kProfile, true, false, true, 0, -1, u"Desk Microphone",
                     false},
        TChoicesCase{"CameraWithADVProfile", 0, 0, u"DV Profile.prx", true, false, true, 0, 0,
                     u"Desk Microphone", true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
