// Device lists: the synthetic devices appear only on request, the names of
// camera formats, and the ALSA card lists read from the kernel's texts.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CaptureDevices.h"

namespace veltra::platform {
namespace {

// Sets or clears an environment variable for one test and puts it back.
class ScopedVariable {
 public:
  // A null value removes the variable, while "" leaves it set but empty; the tests use both.
  // Objects of this class must be destroyed in reverse order of creation, as block scope does, or
  // the wrong old value comes back.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old text is copied into a string at once, because the pointer from getenv may no longer
    // be valid after the setenv or unsetenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    // An empty old_ means the variable did not exist before, so it is removed again and not left
    // behind as an empty text.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals passed by
  // the tests do.
  const char* name_;
  std::optional<std::string> old_;
};

bool Contains(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(CaptureDeviceList, SyntheticDevicesOnlyWhenAskedFor) {
  // Absent and present-but-empty must both count as off. The cast gives both list elements the
  // type const char*, without which the loop's list could not be deduced.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const ScopedVariable off("VELTRA_TEST_DEVICES", value);
    EXPECT_FALSE(TestDevicesEnabled());
    EXPECT_FALSE(Contains(ListCaptureDeviceNames(TCaptureDeviceKind::Audio), kTestMicrophoneName));
    EXPECT_FALSE(Contains(ListCaptureDeviceNames(TCaptureDeviceKind::Video), kTestCameraName));
  }

  const ScopedVariable on("VELTRA_TEST_DEVICES", "1");
  ASSERT_TRUE(TestDevicesEnabled());
  const auto audio = ListCaptureDevices(TCaptureDeviceKind::Audio);
  const auto video = ListCaptureDevices(TCaptureDeviceKind::Video);
  // An empty list ends the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(audio.empty());
  ASSERT_FALSE(video.empty());
  // After the real devices, so that stored indexes of real devices hold.
  const TCaptureDevice& microphone = audio.back();
  const TCaptureDevice& camera = video.back();
  EXPECT_EQ(microphone.FriendlyName, kTestMicrophoneName);
  EXPECT_EQ(microphone.Kind, TCaptureDeviceKind::Audio);
  EXPECT_TRUE(microphone.IsSynthetic());
  EXPECT_EQ(camera.FriendlyName, kTestCameraName);
  EXPECT_EQ(camera.Kind, TCaptureDeviceKind::Video);
  EXPECT_FALSE(camera.IsDV);
  EXPECT_FALSE(camera.HasInputChoice());
  EXPECT_EQ(camera.Formats,
            (std::vector<std::u16string>{u"RGB24 160 X 120", u"RGB24 320 X 240", u"RGB24 640 X 480"}));

  // The names list is the device list's names, in order.
  const auto names = ListCaptureDeviceNames(TCaptureDeviceKind::Video);
  // The sizes must agree before the loop below uses one index for both lists. The variable is
  // still set, so both calls see the synthetic camera.
  ASSERT_EQ(names.size(), video.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], video[i].FriendlyName);
}

TEST(CaptureDeviceList, InputsCanOnlyBeRoutedOnACameraThatHasThem) {
  const ScopedVariable on("VELTRA_TEST_DEVICES", "1");
  // Taken by value: the list is a temporary, and a reference to its last element would dangle
  // after this statement.
  const TCaptureDevice camera = ListCaptureDevices(TCaptureDeviceKind::Video).back();
  // Even index 0 is refused, as the synthetic camera offers no choice of inputs.
  EXPECT_FALSE(RouteVideoInput(camera, 0));

  TCaptureDevice missing;
  missing.Kind = TCaptureDeviceKind::Video;
  missing.InputFormat = "v4l2";
  missing.Url = "/dev/video-none";
  // Two inputs make 0 and 1 the valid indexes. Index 1 therefore gets past a range check and fails
  // on the device node, while 2 is one past the end and -1 lies below the range.
  missing.Inputs = {u"Composite1", u"S-Video"};
  EXPECT_FALSE(RouteVideoInput(missing, 1)) << "the device node does not exist";
  EXPECT_FALSE(RouteVideoInput(missing, 2)) << "no such input";
  EXPECT_FALSE(RouteVideoInput(missing, -1));
}

struct SubtypeCase {
  std::uint32_t fourcc;
  const char16_t* name;
};

class SubtypeNameTest : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(SubtypeNameTest, NamesTheCameraFormat) {
  EXPECT_EQ(MediaSubtypeName(GetParam().fourcc), GetParam().name);
}

// Formats may share a name: MJPEG and JPEG both give MJPG, RGB24 and BGR24 both give RGB24. H264
// and NV12 get the fallback name, whose trailing space is part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Formats, SubtypeNameTest,
    ::testing::Values(SubtypeCase{V4L2_PIX_FMT_YUYV, u"YUY2"}, SubtypeCase{V4L2_PIX_FMT_UYVY, u"UYVY"},
                      SubtypeCase{V4L2_PIX_FMT_YVYU, u"YVYU"}, SubtypeCase{V4L2_PIX_FMT_MJPEG, u"MJPG"},
                      SubtypeCase{V4L2_PIX_FMT_JPEG, u"MJPG"}, SubtypeCase{V4L2_PIX_FMT_YUV420, u"IYUV"},
                      SubtypeCase{V4L2_PIX_FMT_YVU420, u"YV12"}, SubtypeCase{V4L2_PIX_FMT_RGB24, u"RGB24"},
                      SubtypeCase{V4L2_PIX_FMT_BGR24, u"RGB24"}, SubtypeCase{V4L2_PIX_FMT_RGB565, u"RGB565"},
                      SubtypeCase{V4L2_PIX_FMT_XBGR32, u"RGB32"}, SubtypeCase{V4L2_PIX_FMT_DV, u"dvsd_"},
                      SubtypeCase{V4L2_PIX_FMT_H264, u"UnKnown "},
                      SubtypeCase{V4L2_PIX_FMT_NV12, u"UnKnown "}));

TEST(CaptureFormatText, WritesSubtypeWidthAndHeight) {
  EXPECT_EQ(FormatText(V4L2_PIX_FMT_YUYV, 640, 480), u"YUY2 640 X 480");
  EXPECT_EQ(FormatText(V4L2_PIX_FMT_MJPEG, 1920, 1080), u"MJPG 1920 X 1080");
}

TEST(AlsaCaptureDevices, OnePerCaptureStreamNamedAfterCardAndDevice) {
  // Each card takes two lines. The expected device names use the text after " - " in the first,
  // which may itself hold a colon, as in "USB Device 0x46d:0x825".
  const std::string cards =
      " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
      "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
      " 1 [U0x46d0x825    ]: USB-Audio - USB Device 0x46d:0x825\n"
      "                      USB Device 0x46d:0x825 at usb-0000:00:14.0-1, high speed\n";
  const std::string pcm =
      "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
      "00-01: ALC892 Digital : ALC892 Digital : playback 1\n"
      "00-02: ALC892 Alt Analog : ALC892 Alt Analog : capture 2\n"
      "01-00: USB Audio : USB Audio : capture 1\n"
      "03-00: Orphan : Orphan : capture 1\n"
      "garbage line\n"
      "xx-00: Bad : Bad : capture 1\n";
  const auto devices = ParseAlsaCaptureDevices(pcm, cards);
  struct Expected {
    const char16_t* name;
    const char* url;
  };
  // The order is that of the stream lines. Numbers lose their leading zeros, so 00-02 becomes
  // plughw:0,2.
  const Expected expected[] = {{u"HDA Intel PCH: ALC892 Analog", "plughw:0,0"},
                               {u"HDA Intel PCH: ALC892 Alt Analog", "plughw:0,2"},
                               {u"USB Device 0x46d:0x825: USB Audio", "plughw:1,0"},
                               {u"Card 3: Orphan", "plughw:3,0"}};
  ASSERT_EQ(devices.size(), std::size(expected));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].FriendlyName, expected[i].name);
    EXPECT_EQ(devices[i].Url, expected[i].url);
    EXPECT_EQ(devices[i].InputFormat, "alsa");
    EXPECT_EQ(devices[i].Kind, TCaptureDeviceKind::Audio);
  }
  EXPECT_TRUE(ParseAlsaCaptureDevices("", "").empty());
}

}  // namespace
}  // namespace veltra::platform
