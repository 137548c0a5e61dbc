// The screen encoder library as the board uses it: loaded from the program
// folder, its four entry points found by name, recording a private X
// server's screen and a private sound server's default input into a WMV
// file that players open; the paused stretch left out; picture and sound
// ending together also when the capture was held up; refusals that leave
// nothing behind; the profiles chosen by the selector's low 16 bits.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Readings of the steady clock right before and after a call.
struct TBracket {
  std::chrono::steady_clock::time_point Before, After;
};

TBracket Timed(const std::function<void()>& call) {
  TBracket b;
  b.Before = std::chrono::steady_clock::now();
  call();
  b.After = std::chrono::steady_clock::now();
  return b;
}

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

// ---------------------------------------------------------------- picture slots

// 15 pictures a second: slot n covers [n/15 s, (n+1)/15 s) of the file.
TEST(PictureSlots, AHeldUpCaptureFillsTheSlotsOfItsMomentsAndLeavesTheBurstOut) {
  framegrab::TPictureSlots grid(15);
  EXPECT_EQ(grid.Take(0), 0);
  EXPECT_EQ(grid.Take(66'667), 1);
  EXPECT_EQ(grid.Take(133'333), 2);
  // Held up for 0.7 s, the capture reads the ten pictures it owes at once,
  // each stamped with the moment it is read.
  EXPECT_EQ(grid.Take(866'000), 13);
  for (std::int64_t at = 867'000; at < 876'000; at += 1'000)
    EXPECT_EQ(grid.Take(at), std::nullopt) << "a second picture for the slot of " << at;
  // Back in step: the next picture goes into the slot of its moment, not
  // into the one after the burst's last.
  EXPECT_EQ(grid.Take(933'333), 14);
  EXPECT_EQ(grid.Take(1'000'000), 15);
  // A late picture never goes back before what was filled.
  EXPECT_EQ(grid.Take(950'000), std::nullopt);
}

TEST(PictureSlots, AFirstPictureTakenLateIsShownFromTheStart) {
  framegrab::TPictureSlots grid(15);
  // The capture started late: its first picture, taken 0.2 s in, is shown
  // from the file's start, where the sound begins.
  EXPECT_EQ(grid.Take(200'000), 0);
  // It filled its own slot all the same.
  EXPECT_EQ(grid.Take(210'000), std::nullopt);
  EXPECT_EQ(grid.Take(266'667), 4);
}

struct TClosingCase {
  std::int64_t LastSlot;
  std::int64_t Length;  // microseconds
  std::optional<std::int64_t> Closing;
};

TEST(PictureSlots, TheLastPictureIsShownAgainInTheSlotThatEndsWithTheRecording) {
  const TClosingCase cases[] = {
      {30, 3'000'000, 44},            // held up 0.93 s before the end: shown again in the last slot
      {43, 3'000'000, 44},            // one slot short
      {44, 3'000'000, std::nullopt},  // it reaches the end already
      {45, 3'000'000, std::nullopt},  // taken in the end's last half slot
      {0, 40'000, std::nullopt},      // a recording shorter than a slot
      {2, 1'000'000, 14},
  };
  for (const TClosingCase& c : cases)
    EXPECT_EQ(framegrab::ClosingSlot(c.LastSlot, c.Length, 15), c.Closing)
        << "last slot " << c.LastSlot << ", length " << c.Length;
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
    if (!sound.Start(why)) VELTRA_MISSING(why);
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
  // Each call takes effect somewhere between the readings of the steady
  // clock around it; starting and completing the file take a while.
  const TBracket started = Timed([&] { ASSERT_EQ(library.StartEnc(file.c_str(), 0), 1); });
  if (HasFatalFailure()) return;

  // A second start while one runs is refused, and the first runs on.
  const fs::path other = folder / "second.wmv";
  EXPECT_EQ(library.StartEnc(other.c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(other));

  std::this_thread::sleep_for(3s);
  const TBracket paused = Timed([&] { library.PauseEnc(); });
  std::this_thread::sleep_for(1s);
  const TBracket resumed = Timed([&] { library.ResumeEnc(); });
  std::this_thread::sleep_for(2s);
  const TBracket ended = Timed([&] { library.EndEnc(); });
  const double recordedAtLeast =
      Seconds(paused.Before - started.After) + Seconds(ended.Before - resumed.After);
  const double recordedAtMost =
      Seconds(paused.After - started.Before) + Seconds(ended.After - resumed.Before);

  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"lesson.wmv"}) << "no working file is left beside it";
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.Format, "asf");
  EXPECT_EQ(r.VideoCodec, "wmv2");
  EXPECT_EQ(r.AudioCodec, "wmav2");
  EXPECT_EQ(r.Width, 1280);
  EXPECT_EQ(r.Height, 800);
  std::printf("recorded between %.3f and %.3f s, file %.3f s in %d pictures\n", recordedAtLeast,
              recordedAtMost, r.Duration, r.VideoFrames);
  // The file may run on by its last piece of sound.
  EXPECT_GE(r.Duration, recordedAtLeast - 0.1);
  EXPECT_LE(r.Duration, recordedAtMost + 0.15);
  EXPECT_LT(r.Duration, Seconds(ended.Before - started.After) - 0.5) << "the paused second is left out";
  const int fps = framegrab::kScreenProfiles[0].FrameRate;
  EXPECT_NEAR(r.FrameRate, fps, 0.5);
  // How many pictures a busy machine keeps is the benchmark's business;
  // here the screen is read all along, and never more than once a slot.
  EXPECT_GE(r.VideoFrames, recordedAtLeast) << "at least a picture a second";
  EXPECT_LE(r.VideoFrames, r.Duration * fps + 1);
  EXPECT_EQ(r.DecodedFrames, r.VideoFrames) << "every picture decodes";

  // Picture and sound begin and end together.
  const std::optional<TStreamSpan> picture = StreamSpan(file, AVMEDIA_TYPE_VIDEO);
  const std::optional<TStreamSpan> sound = StreamSpan(file, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(picture && sound);
  std::printf("picture %.3f to %.3f s, sound %.3f to %.3f s\n", picture->Begin, picture->End, sound->Begin,
              sound->End);
  // A player gives each stream of such a file the file's whole length from
  // where the stream begins: a picture that began late would make the
  // recording look longer than it was.
  // The file shifts both streams by the sound encoder's lead-in (one of its
  // packets, 46 ms), which cannot stand before the file's start; the first
  // picture itself is stamped 0, not the slot it was taken in.
  EXPECT_LT(picture->Begin, 1.0 / fps) << "the first picture is shown from the start";
  EXPECT_LT(sound->Begin, 0.25);
  EXPECT_NEAR(picture->End, sound->End, 2.0 / fps) << "within a picture or two";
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
  // The program records and ends without EndEnc.
  const std::string peer = VELTRA_RECORDING_PEER;
  const std::string libraryFile = (BinDir() / "libFramegrab.so").string();
  std::vector<char*> argv{const_cast<char*>(peer.c_str()), const_cast<char*>(libraryFile.c_str()),
                          const_cast<char*>(file.c_str()), const_cast<char*>("1500"), nullptr};
  const auto spawned = std::chrono::steady_clock::now();
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, peer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const double childRan = Seconds(std::chrono::steady_clock::now() - spawned);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "the recording did not start";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly";
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"left running.wmv"});
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.Width, 640);
  // It ran from the start to the program's end.
  EXPECT_GE(r.Duration, 1.4);
  EXPECT_LE(r.Duration, childRan + 0.15);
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
  const TBracket started = Timed([&] { ASSERT_EQ(library.StartEnc(file.c_str(), 0), 1); });
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(1500ms);
  sound.Stop();
  std::this_thread::sleep_for(1500ms);
  const TBracket ended = Timed([&] { library.EndEnc(); });
  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_GE(r.Duration, Seconds(ended.Before - started.After) - 0.1);
  // The silence that stands in for the lost sound is written in whole
  // encoder blocks up to the picture's last frame, which lasts a frame
  // period of its own; the sound read before the loss may lead the picture
  // by a server fragment.
  const double frame = 1.0 / framegrab::kScreenProfiles[0].FrameRate;
  const double block = 2048.0 / framegrab::kScreenProfiles[0].SampleRate;
  EXPECT_LE(r.Duration, Seconds(ended.After - started.Before) + frame + block + 0.05);
  const std::optional<TStreamSpan> picture = StreamSpan(file, AVMEDIA_TYPE_VIDEO);
  const std::optional<TStreamSpan> sound = StreamSpan(file, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(picture && sound);
  EXPECT_NEAR(picture->End, sound->End, 2.0 / framegrab::kScreenProfiles[0].FrameRate);
}

// A busy machine holds the screen's capture up, in the middle of a lesson
// or just before its end. Here the private X server itself is stopped for a
// while, so the capture waits for its picture as it would wait for the
// processor, while the sound goes on.
class TScreenHold {
 public:
  TScreenHold() {
    // The X server is this process's sibling: the parent that runs the test
    // on a private display started both.
    const pid_t parent = ::getppid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(name);
      const std::optional<std::pair<std::string, pid_t>> stat = Stat(pid);
      if (stat && stat->first == "Xvfb" && stat->second == parent) server_ = pid;
    }
  }
  ~TScreenHold() { Release(); }
  TScreenHold(const TScreenHold&) = delete;
  TScreenHold& operator=(const TScreenHold&) = delete;

  [[nodiscard]] bool Known() const { return server_ > 0; }

  // True once the server stands.
  bool Hold() {
    if (::kill(server_, SIGSTOP) != 0) return false;
    held_ = true;
    return WaitUntil([&] { return State() == 'T'; }, 10'000);
  }
  void Release() {
    if (held_.exchange(false)) ::kill(server_, SIGCONT);
  }

 private:
  static std::string StatLine(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    return {std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  }
  // A process's name and parent.
  static std::optional<std::pair<std::string, pid_t>> Stat(pid_t pid) {
    const std::string text = StatLine(pid);
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size())
      return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return std::make_pair(text.substr(open + 1, close - open - 1), parent);
  }
  char State() const {
    const std::string text = StatLine(server_);
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
  }

  pid_t server_ = 0;
  std::atomic<bool> held_{false};
};

struct THoldCase {
  const char* Name;
  bool AtTheEnd;  // held up when the recording ends, else in its middle
};

class HeldUpScreenRecording : public ScreenRecording, public ::testing::WithParamInterface<THoldCase> {};

// Whatever held the capture up, the picture neither runs ahead of the sound
// after it nor ends before the sound: both end together, within a picture or
// two, where the recording ends.
TEST_P(HeldUpScreenRecording, PictureAndSoundStillEndTogether) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(QStringLiteral("HeldUp/HeldUpScreenRecording.PictureAndSoundStillEndTogether/%1")
                            .arg(QString::fromLatin1(GetParam().Name)),
                        {QSize(640, 480), {}});
    return;
  }
  TScreenHold screen;
  ASSERT_TRUE(screen.Known()) << "the X server's process is not known";
  const fs::path file = folder / "lesson.wmv";
  ASSERT_EQ(library.StartEnc(file.c_str(), 0), 1);
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(screen.Hold());
  std::this_thread::sleep_for(700ms);
  if (GetParam().AtTheEnd) {
    // The recording ends while the capture still waits for its picture.
    std::thread release([&] {
      std::this_thread::sleep_for(300ms);
      screen.Release();
    });
    library.EndEnc();
    release.join();
  } else {
    screen.Release();
    std::this_thread::sleep_for(1500ms);
    library.EndEnc();
  }

  const TRecordedFile r = ProbeRecording(file);
  ASSERT_TRUE(r.Opened);
  EXPECT_EQ(r.DecodedFrames, r.VideoFrames);
  const std::optional<TStreamSpan> picture = StreamSpan(file, AVMEDIA_TYPE_VIDEO);
  const std::optional<TStreamSpan> sound = StreamSpan(file, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(picture && sound);
  const double frame = 1.0 / framegrab::kScreenProfiles[0].FrameRate;
  std::printf("picture %.3f..%.3f s in %d pictures, sound %.3f..%.3f s, file %.3f s\n", picture->Begin,
              picture->End, r.VideoFrames, sound->Begin, sound->End, r.Duration);
  EXPECT_NEAR(picture->End, sound->End, 2 * frame);
  EXPECT_LE(r.VideoFrames, picture->End / frame + 1) << "at most one picture a slot";
}

INSTANTIATE_TEST_SUITE_P(HeldUp, HeldUpScreenRecording,
                         ::testing::Values(THoldCase{"InTheMiddle", false}, THoldCase{"AtTheEnd", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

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
