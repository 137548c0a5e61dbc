// The screen encoder library as the board uses it: loaded from the program
// folder, its four entry points found by name, recording a private X
// server's screen and a private sound server's default input into a WMV
// file that players open; the paused stretch left out; refusals that leave
// nothing behind; the profiles chosen by the selector's low 16 bits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "FramegrabSupport.h"
#include "framegrab/FramegrabProfiles.h"
#include "framegrab/RecordingTimeline.h"
#include "support/PulseSound.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using framegrab::TRecordingTimeline;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------- timeline

struct TMapCase {
  std::int64_t At;
  std::optional<std::int64_t> Place;
};

// Start at 1000; paused 3000..4000 and 6000..6500; ended at 9000.
TEST(RecordingTimeline, LeavesOutTheTimeBeforeTheStartThePausesAndAfterTheEnd) {
  TRecordingTimeline t(1000);
  t.Pause(3000);
  t.Resume(4000);
  t.Pause(6000);
  t.Resume(6500);
  t.End(9000);
  const TMapCase cases[] = {
      {999, std::nullopt}, {1000, 0},          {2999, 1999},        {3000, std::nullopt}, {3999, std::nullopt},
      {4000, 2000},        {5999, 3999},       {6000, std::nullopt}, {6499, std::nullopt}, {6500, 4000},
      {8999, 6499},        {9000, std::nullopt}, {20000, std::nullopt},
  };
  for (const TMapCase& c : cases) EXPECT_EQ(t.Map(c.At), c.Place) << "taken at " << c.At;
  EXPECT_EQ(t.RecordedUntil(INT64_MAX), 6500) << "eight seconds less one and a half paused";
  EXPECT_EQ(t.RecordedUntil(3500), 2000) << "a pause adds nothing";
  EXPECT_TRUE(t.AfterEnd(9000));
  EXPECT_FALSE(t.AfterEnd(8999));
}

TEST(RecordingTimeline, AnEndWhilePausedEndsWhereThePauseBegan) {
  TRecordingTimeline t(0);
  t.Pause(2000);
  EXPECT_TRUE(t.Paused());
  t.Pause(2500);  // a second pause changes nothing
  t.End(5000);
  EXPECT_FALSE(t.Paused());
  EXPECT_EQ(t.RecordedUntil(INT64_MAX), 2000);
  EXPECT_EQ(t.Map(1999), 1999);
  EXPECT_EQ(t.Map(2000), std::nullopt);
  t.Resume(6000);  // after the end nothing resumes
  EXPECT_EQ(t.Map(6001), std::nullopt);
}

TEST(RecordingTimeline, AResumeWithoutAPauseChangesNothing) {
  TRecordingTimeline t(100);
  t.Resume(500);
  EXPECT_EQ(t.Map(600), 500);
  EXPECT_EQ(t.RecordedUntil(700), 600);
}

// ---------------------------------------------------------------- profiles

struct TSelectorCase {
  std::int32_t Selector;
  int Profile;
};

TEST(ScreenProfiles, OnlyTheLowSixteenBitsChooseAndOthersTakeThePlainProfile) {
  const TSelectorCase cases[] = {{0, 0},       {1, 1},        {2, 2},  {3, 2},
                                 {0x10000, 0}, {0x10001, 1},  {-1, 2}, {static_cast<std::int32_t>(0x80000002), 2},
                                 {0xFFFF, 2},  {0x7FFF0000, 0}};
  for (const TSelectorCase& c : cases)
    EXPECT_EQ(&framegrab::ProfileOf(c.Selector), &framegrab::kScreenProfiles[c.Profile])
        << "selector " << c.Selector;
  EXPECT_STREQ(framegrab::kScreenProfiles[0].Name, "Screen Video/Audio High (CBR)");
  EXPECT_STREQ(framegrab::kScreenProfiles[2].Name, "Screen Video/Audio");
}

// ---------------------------------------------------------------- recording

// A private X server runs the test; this process starts its own sound server
// with a sine source as the default input.
class ScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    std::string why;
    if (!sound.Start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(library.Loaded()) << library.Error();
    folder = FreshDir("recordings");
  }
  void TearDown() override {
    // Nothing may run on into the next test.
    if (library.Loaded()) library.EndEnc();
  }

  // Records about a second; true when the file came out whole.
  TRecordedFile RecordBriefly(const fs::path& file, int selector) {
    if (library.StartEnc(file.c_str(), selector) != 1) return {};
    std::this_thread::sleep_for(1200ms);
    library.EndEnc();
    return ProbeRecording(file);
  }

  TPulseServer sound;
  TFramegrabLibrary library;
  fs::path folder;
};

TEST_F(ScreenRecording, RecordsTheScreenAndSoundLeavingOutThePause) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("ScreenRecording.RecordsTheScreenAndSoundLeavingOutThePause", {QSize(1280, 800), {}});
    return;
  }
  const fs::path file = folder / "lesson.wmv";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(library.StartEnc(file.c_str(), 0), 1);

  // A second start while one runs is refused, and the first runs on.
  const fs::path other = folder / "second.wmv";
  EXPECT_EQ(library.StartEnc(other.c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(other));

  std::this_thread::sleep_for(3s);
  library.PauseEnc();
  const auto paused = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  library.ResumeEnc();
  const auto resumed = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(2s);
  // The recording ends when the call comes; completing the file takes longer.
  const auto ended = std::chrono::steady_clock::now();
  library.EndEnc();
  // What was recorded, as this side saw it: the calls themselves take a
  // little time, so the file's length is compared with a margin.
  const double recorded = Seconds(paused - started) + Seconds(ended - resumed);
  const double withPause = Seconds(ended - started);

  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"lesson.wmv"}) << "no working file is left beside it";
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.Format, "asf");
  EXPECT_EQ(r.VideoCodec, "wmv2");
  EXPECT_EQ(r.AudioCodec, "wmav2");
  EXPECT_EQ(r.Width, 1280);
  EXPECT_EQ(r.Height, 800);
  EXPECT_NEAR(r.Duration, 5.0, 0.8);
  EXPECT_LT(r.Duration, withPause - 0.5) << "the paused second is left out";
  EXPECT_GT(r.Duration, recorded - 0.5);
  const int fps = framegrab::kScreenProfiles[0].FrameRate;
  EXPECT_NEAR(r.FrameRate, fps, 0.5);
  EXPECT_GT(r.VideoFrames, recorded * fps / 2) << "most of the screen's pictures are in the file";
  EXPECT_LE(r.VideoFrames, (recorded + 0.5) * fps);
  EXPECT_EQ(r.DecodedFrames, r.VideoFrames) << "every picture decodes";

  // Picture and sound begin and end together.
  const std::optional<TStreamSpan> picture = StreamSpan(file, AVMEDIA_TYPE_VIDEO);
  const std::optional<TStreamSpan> sound = StreamSpan(file, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(picture && sound);
  EXPECT_LT(picture->Begin, 0.25);
  EXPECT_LT(sound->Begin, 0.25);
  EXPECT_NEAR(picture->End, sound->End, 0.3);
  // The sine source's tone is in the file, also after the pause.
  const TDecodedSound decoded = DecodeSound(file);
  EXPECT_GT(SoundLevel(decoded, 3.5, 4.5), 0.01);
  EXPECT_GT(SoundLevel(decoded, 1.0, 2.0), 0.01);

  // The library is free again: the next recording works.
  const TRecordedFile next = RecordBriefly(folder / "next.wmv", 0);
  EXPECT_TRUE(next.Opened);
}

TEST_F(ScreenRecording, RefusedStartsLeaveNothingBehindAndTheNextStartWorks) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("ScreenRecording.RefusedStartsLeaveNothingBehindAndTheNextStartWorks",
                        {QSize(1024, 768), {}});
    return;
  }
  // Without a recording the other entries do nothing.
  library.PauseEnc();
  library.ResumeEnc();
  library.EndEnc();
  library.EndEnc();

  const fs::path notAFolder = folder / "plain file";
  WriteFile(notAFolder, "x");
  const std::string display = std::getenv("DISPLAY");
  const fs::path noSoundConfig = FreshDir("alsa") / "asound.conf";
  WriteFile(noSoundConfig, "");
  struct TCase {
    const char* Name;
    std::function<fs::path()> Break;  // breaks the world, gives the path to record to
    std::function<void()> Mend;
  };
  const TCase cases[] = {
      {"no display", [&] { unsetenv("DISPLAY"); return folder / "a.wmv"; },
       [&] { setenv("DISPLAY", display.c_str(), 1); }},
      {"an unwritable path", [&] { return notAFolder / "a.wmv"; }, [] {}},
      {"an empty path", [] { return fs::path(); }, [] {}},
      // The screen opens, the sound does not: the start fails half-way.
      {"no sound input",
       [&] {
         setenv("PULSE_SERVER", ("unix:" + (folder / "no-server").string()).c_str(), 1);
         setenv("ALSA_CONFIG_PATH", noSoundConfig.c_str(), 1);
         return folder / "a.wmv";
       },
       [&] {
         unsetenv("ALSA_CONFIG_PATH");
         sound.Stop();
         std::string why;
         ASSERT_TRUE(sound.Start(why)) << why;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path target = c.Break();
    EXPECT_EQ(library.StartEnc(target.c_str(), 0), 0);
    c.Mend();
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"plain file"}) << "nothing is left behind";
    const fs::path good = folder / "good.wmv";
    const TRecordedFile r = RecordBriefly(good, 0);
    EXPECT_TRUE(r.Opened) << "the next start works";
    fs::remove(good);
  }
}

// A board that ends without stopping the recording still leaves a whole
// file: the program's end completes it.
TEST_F(ScreenRecording, ARecordingRunningWhenTheProgramEndsIsCompleted) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("ScreenRecording.ARecordingRunningWhenTheProgramEndsIsCompleted", {QSize(640, 480), {}});
    return;
  }
  const fs::path file = folder / "left running.wmv";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child records and ends without EndEnc.
    if (library.StartEnc(file.c_str(), 0) != 1) _exit(3);
    std::this_thread::sleep_for(1500ms);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the recording did not start";
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"left running.wmv"});
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.Width, 640);
  EXPECT_NEAR(r.Duration, 1.5, 0.6);
  EXPECT_EQ(r.DecodedFrames, r.VideoFrames);
}

// The sound server going away in the middle costs the sound from then on,
// not the recording: the file is whole, silent to its end.
TEST_F(ScreenRecording, ASoundServerThatGoesAwayLeavesSilenceToTheEnd) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("ScreenRecording.ASoundServerThatGoesAwayLeavesSilenceToTheEnd", {QSize(640, 480), {}});
    return;
  }
  const fs::path file = folder / "lesson.wmv";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(library.StartEnc(file.c_str(), 0), 1);
  std::this_thread::sleep_for(1500ms);
  sound.Stop();
  std::this_thread::sleep_for(1500ms);
  const double recorded = Seconds(std::chrono::steady_clock::now() - started);
  library.EndEnc();
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_NEAR(r.Duration, recorded, 0.6);
  const std::optional<TStreamSpan> picture = StreamSpan(file, AVMEDIA_TYPE_VIDEO);
  const std::optional<TStreamSpan> sound = StreamSpan(file, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(picture && sound);
  EXPECT_NEAR(picture->End, sound->End, 0.3);
}

struct TProfileCase {
  const char* Name;
  std::int32_t Selector;
  int Profile;
};

class ScreenProfile : public ScreenRecording, public ::testing::WithParamInterface<TProfileCase> {};

// An odd-sized screen: the encoder takes even sizes, so the last column
// and row are left out.
TEST_P(ScreenProfile, RecordsAtTheProfilesFrameRate) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(QStringLiteral("Selectors/ScreenProfile.RecordsAtTheProfilesFrameRate/%1")
                            .arg(QString::fromLatin1(GetParam().Name)),
                        {QSize(801, 601), {}});
    return;
  }
  const TRecordedFile r = RecordBriefly(folder / "profile.wmv", GetParam().Selector);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.Width, 800);
  EXPECT_EQ(r.Height, 600);
  EXPECT_NEAR(r.FrameRate, framegrab::kScreenProfiles[GetParam().Profile].FrameRate, 0.5);
  EXPECT_EQ(r.AudioCodec, "wmav2");
}

INSTANTIATE_TEST_SUITE_P(Selectors, ScreenProfile,
                         ::testing::Values(TProfileCase{"Medium", 1, 1}, TProfileCase{"HighInTheLowBits", 0x10000, 0},
                                           TProfileCase{"OutOfRange", 7, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
