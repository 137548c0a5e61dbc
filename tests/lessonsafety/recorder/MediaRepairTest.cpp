// Repair of a recording cut off by a crash: a copy of the file taken while
// the recorder writes it is what a killed board leaves. The repaired file is
// a finished file of the same kind, as long as the recording was when the
// copy was taken (less what the recorder had not written yet), that the
// board's media probe measures and that decodes to its end; a file cut
// anywhere, even inside a packet, repairs the same way, and a file with
// nothing to read fails with its reason and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RecorderKit.h"
#include "platform/CaptureDevices.h"
#include "platform/MediaProbe.h"
#include "platform/MediaRecorder.h"
#include "platform/MediaRepair.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::TRecordKind;

// A copy of a recording taken while it ran, with the recorder's clock read
// just before the copy began.
struct TCutRecording {
  fs::path Copy;
  double ClockAtCopy = 0;
  double FinishedLength = 0;  // the clock at the recording's stop
  fs::path Finished;
};

class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.FriendlyName == platform::kTestMicrophoneName) microphone_ = d;
    for (auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Video))
      if (d.FriendlyName == platform::kTestCameraName) camera_ = d;
    ASSERT_TRUE(microphone_ && camera_);
    dir_ = FreshDir("repair");
  }

  platform::TRecordSettings Settings(TRecordKind kind) const {
    platform::TRecordSettings s;
    s.Kind = kind;
    s.AudioDevice = microphone_;
    if (kind == TRecordKind::CameraWmv) {
      s.VideoDevice = camera_;
      s.Profile = LoadProfile("Video Profiles", "Profile 320x240 300K.prx");
      s.FileName = dir_ / "$Video.wmv";
    } else {
      s.Profile = LoadProfile("Audio Profiles", "Profile 32K Stereo.prx");
      s.FileName = dir_ / "$Audio.wma";
    }
    return s;
  }

  // Records, copies the file when the clock reaches `copyAt` seconds, and
  // stops a little later.
  TCutRecording RecordAndCopy(TRecordKind kind, double copyAt) {
    TCutRecording cut;
    const platform::TRecordSettings s = Settings(kind);
    platform::TMediaRecorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.Start(s, error)) << error;
    EXPECT_TRUE(WaitForClock(recorder, copyAt));
    cut.ClockAtCopy = ClockSeconds(recorder);
    cut.Copy = dir_ / ("killed" + s.FileName.extension().string());
    fs::copy_file(s.FileName, cut.Copy);
    EXPECT_TRUE(WaitForClock(recorder, cut.ClockAtCopy + 0.5));
    EXPECT_TRUE(recorder.Stop(&error)) << error;
    cut.FinishedLength = ClockSeconds(recorder);
    cut.Finished = s.FileName;
    return cut;
  }

  TScopedVariable devices_{"VELTRA_TEST_DEVICES", "1"};
  std::optional<platform::TCaptureDevice> microphone_, camera_;
  fs::path dir_;
};

struct TKindCase {
  const char* Name;
  TRecordKind Kind;
};

class RepairOfACopy : public Repair, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(RepairOfACopy, TakenWhileRecordingGivesAPlayableFileOfItsLength) {
  const TKindCase& c = GetParam();
  const TCutRecording cut = RecordAndCopy(c.Kind, 6.0);
  const std::string copyBytes = ReadFile(cut.Copy);
  ASSERT_FALSE(copyBytes.empty()) << "the recording reached the disk as it went";

  const fs::path repaired = dir_ / ("repaired" + cut.Copy.extension().string());
  const platform::TRepairResult result = platform::RepairRecording(cut.Copy, repaired);
  ASSERT_TRUE(result.Ok()) << result.Error;
  EXPECT_EQ(ReadFile(cut.Copy), copyBytes) << "the cut file is left as it was";
  EXPECT_GE(result.Duration, cut.ClockAtCopy - 2.0) << "at most two seconds were not on the disk yet";
  EXPECT_LE(result.Duration, cut.ClockAtCopy + 0.3);
  EXPECT_GT(result.Packets, 0);

  // The same kind of file as a finished recording, measured by the probe
  // the board and the player use.
  const auto info = platform::ProbeMediaInfo(repaired);
  const auto finished = platform::ProbeMediaInfo(cut.Finished);
  ASSERT_TRUE(info && finished);
  EXPECT_EQ(info->Container, finished->Container);
  EXPECT_EQ(info->AudioCodec, finished->AudioCodec);
  EXPECT_EQ(info->SampleRate, finished->SampleRate);
  EXPECT_EQ(info->Channels, finished->Channels);
  EXPECT_EQ(info->VideoCodec, finished->VideoCodec);
  EXPECT_EQ(info->Width, finished->Width);
  EXPECT_EQ(info->Height, finished->Height);
  ASSERT_TRUE(info->Duration);
  EXPECT_NEAR(*info->Duration, result.Duration, 0.1);

  const TDecodedFile decoded = DecodeFile(repaired);
  ASSERT_TRUE(decoded.Opened);
  EXPECT_EQ(decoded.Errors, 0) << "every packet decodes";
  EXPECT_NEAR(decoded.AudioSeconds, result.Duration, 0.2) << "the sound decodes to the end";
  EXPECT_GT(decoded.AudioRms, 0.05) << "the tone, not silence";
  if (c.Kind == TRecordKind::CameraWmv) {
    EXPECT_NEAR(decoded.VideoEnd, result.Duration, 0.2) << "the pictures decode to the end";
    EXPECT_NEAR(decoded.VideoFrames, result.Duration * 15, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepairOfACopy,
                         ::testing::Values(TKindCase{"Sound", TRecordKind::AudioWma},
                                           TKindCase{"Camera", TRecordKind::CameraWmv}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Repair, AFileCutAnywhereRepairsToWhatItHolds) {
  const TCutRecording cut = RecordAndCopy(TRecordKind::CameraWmv, 3.0);
  const std::string bytes = ReadFile(cut.Copy);
  ASSERT_GT(bytes.size(), 20'000u);
  // Cuts spread over the file, most of them inside a packet.
  std::vector<std::size_t> lengths;
  for (std::size_t k = 4; k <= 24; ++k) lengths.push_back(bytes.size() * k / 24 - (k % 3) * 777);
  lengths.push_back(bytes.size());
  double previous = 0;
  for (const std::size_t length : lengths) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " of " + std::to_string(bytes.size()) + " bytes");
    const fs::path part = dir_ / "part.wmv";
    const fs::path repaired = dir_ / "part-repaired.wmv";
    WriteFile(part, std::string_view(bytes).substr(0, length));
    const platform::TRepairResult result = platform::RepairRecording(part, repaired);
    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_GE(result.Duration, previous) << "a longer piece holds no less";
    previous = result.Duration;
    const TDecodedFile decoded = DecodeFile(repaired);
    EXPECT_EQ(decoded.Errors, 0) << "a cut packet is left out, not decoded";
    EXPECT_NEAR(decoded.AudioSeconds, result.Duration, 0.25);
    const auto probed = platform::ProbeMediaDuration(repaired);
    ASSERT_TRUE(probed);
    EXPECT_NEAR(*probed, result.Duration, 0.1);
  }
  EXPECT_GE(previous, cut.ClockAtCopy - 2.0);
}

struct TRefusal {
  const char* Name;
  // What lies at the broken file's place: nothing, or these bytes (a
  // recording's first bytes when headerBytes > 0).
  bool exists;
  const char* content;
  std::size_t headerBytes;
  bool sameFile;  // the repaired file is to replace the broken one
  const char* errorPart;
};

void PrintTo(const TRefusal& c, std::ostream* os) {
  *os << c.Name;
}

class RepairRefusal : public Repair, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(RepairRefusal, FailsWithItsReasonAndChangesNothing) {
  const TRefusal& c = GetParam();
  const fs::path broken = dir_ / "broken.wma";
  if (c.headerBytes > 0) {
    const TCutRecording cut = RecordAndCopy(TRecordKind::AudioWma, 1.0);
    WriteFile(broken, ReadFile(cut.Copy).substr(0, c.headerBytes));
  } else if (c.exists) {
    WriteFile(broken, c.content);
  }
  const fs::path repaired = c.sameFile ? broken : dir_ / "repaired.wma";
  // A file already at the repaired file's place is kept when the repair fails.
  if (!c.sameFile) WriteFile(repaired, "an earlier repair");
  const std::string before = c.exists ? ReadFile(broken) : std::string();

  const platform::TRepairResult result = platform::RepairRecording(broken, repaired);
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.Error.find(c.errorPart), std::string::npos) << result.Error;
  EXPECT_EQ(result.Duration, 0);
  if (c.exists) {
    EXPECT_EQ(ReadFile(broken), before);
  }
  if (!c.sameFile) {
    EXPECT_EQ(ReadFile(repaired), "an earlier repair");
  }
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".part") << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairRefusal,
                         ::testing::Values(TRefusal{"Missing", false, "", 0, false, "there is no recording"},
                                           TRefusal{"Empty", true, "", 0, false, "is empty"},
                                           TRefusal{"NotMedia", true, "a lesson's notes, not a recording", 0,
                                                    false, "cannot be read"},
                                           TRefusal{"CutInTheHeader", true, "", 300, false, "broken.wma"},
                                           TRefusal{"OntoItself", true, "", 6000, true, "must not replace"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
