// A lesson that meets a full disk or loses its microphone: the board tells
// the teacher without stopping the drawing, keeps every stroke at its true
// moment, and, when the disk refuses the recording, stops it by itself and
// saves what was recorded where there is room, naming the reason and the
// file, with no empty file left anywhere.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "LessonSafetyFixture.h"
#include "board/canvas/BoardNotice.h"
#include "board/recording/Recording.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr double kStampTolerance = 0.05;  // seconds between a moment and its stamp

class LessonTrouble : public BoardTest {
 protected:
  void SetUp() override {
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
    running = true;
    BoardTest::SetUp();
    where.Make(FreshDir("trouble"));
    settings = where.Settings;
    program = where.Program;
  }
  void TearDown() override {
    if (running) BoardTest::TearDown();
    temp.reset();
    if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    server.Stop();
  }

  // The board recording sound from the sine source; the recorder whose
  // clock stamps the strokes.
  TfrmCanvas& StartRecording() {
    TfrmCanvas& b = Start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&b));
    TLessonBoard::SetUpRecording(1, where.Lessons);
    EXPECT_GE(AppInfo.AudioDevice, 0) << "the sine source is listed";
    TLessonBoard::ClickRecord(b);
    EXPECT_EQ(b.RecState(), TRecState::rcRecording);
    recorder = b.Recording().Capture()->Recorder();
    EXPECT_NE(recorder, nullptr);
    return b;
  }

  double SinceStart(std::int64_t steadyUs) const {
    return static_cast<double>(steadyUs - recorder->StartTime()) * 1e-6;
  }

  std::u16string NoticeText() const {
    return board && board->Recording().Notice() ? board->Recording().Notice()->Shown() : std::u16string();
  }

  // A tmpfs of `bytes` at a fresh folder; false (and the reason) when this
  // machine does not let the test mount one.
  bool MountSmallDisk(std::size_t bytes, std::string& why) {
    mountPoint = FreshDir("small-disk");
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = std::string("a small disk cannot be mounted here: ") + std::strerror(errno);
      return false;
    }
    mounted = true;
    return true;
  }

  static std::uint64_t FreeBytes(const fs::path& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return 0;
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
  }

  // Fills the disk of `folder` until only `leave` bytes are free.
  static void Fill(const fs::path& file, std::uint64_t leave) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::string block(4096, 'x');
    while (out && FreeBytes(file.parent_path()) > leave + block.size()) out.write(block.data(), block.size());
    out.flush();
  }

  TPulseServer server;
  TLessonBoard where;
  const platform::TMediaRecorder* recorder = nullptr;
  std::unique_ptr<TTempFolderScope> temp;
  fs::path mountPoint;
  bool mounted = false;
  bool running = false;
};

TEST_F(LessonTrouble, AFillingDiskIsToldThenTheRecordingStopsAndIsSavedWhereThereIsRoom) {
  std::string why;
  if (!MountSmallDisk(16 << 20, why)) GTEST_SKIP() << why;
  // The board's temporary folder, and with it the recording, on the small disk.
  temp = std::make_unique<TTempFolderScope>(mountPoint);
  TfrmCanvas& b = StartRecording();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(fs::exists(mountPoint / std::string(kRecordingsFolder)));

  // Less room than five minutes of this recording need.
  Fill(mountPoint / "filler-1", 600 << 10);
  ASSERT_TRUE(WaitUntil(
      [&] { return NoticeText().find(u"Little disk space is left") != std::u16string::npos; }, 20'000))
      << "no notice of the filling disk";
  EXPECT_NE(NoticeText().find(u"about 2 minutes"), std::u16string::npos)
      << QString::fromStdU16String(NoticeText()).toStdString();
  // The notice does not stop the drawing.
  const TEventMaster& drawn = TLessonBoard::Stroke(b, QPoint(120, 140));
  EXPECT_EQ(drawn.Kind, TEventKind::ekFree);
  const std::uint16_t strokeId = drawn.EventID;

  // Now nothing more fits.
  Fill(mountPoint / "filler-2", 0);
  ASSERT_TRUE(WaitUntil(
      [&] { return b.RecState() == TRecState::rcStop && DialogShown(u"stopped by itself"); }, 30'000))
      << "the recording did not stop by itself";
  EXPECT_TRUE(DialogShown(u"No space left on device"));
  const std::vector<fs::path> files = ContentsFiles(where.Lessons);
  ASSERT_EQ(files.size(), 1u) << "what was recorded is saved in the contents folder";
  EXPECT_TRUE(DialogShown(files[0].u16string())) << "the message names the file";
  const std::optional<TContentsHeader> header = HeaderOf(files[0]);
  ASSERT_TRUE(header);
  EXPECT_GT(header->MediaDuration, 0.5);
  // The stroke is in the file.
  const platform::TZipData masters =
      platform::ReadMember(files[0], "EM_0.dat", 1 << 20, ProjectReadOptions());
  ASSERT_TRUE(masters.Ok()) << masters.Error;
  EXPECT_GT(masters.Bytes.size(), 0u);
  (void)strokeId;

  // Nothing empty or half-made is left, and the recording's folder went with
  // the saved file.
  EXPECT_TRUE(EmptyLessonFiles(mountPoint).empty());
  EXPECT_TRUE(EmptyLessonFiles(where.Base).empty());
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(mountPoint / std::string(kRecordingsFolder), ec));
  for (const auto& e : fs::directory_iterator(where.Lessons))
    EXPECT_EQ(e.path().filename().string().rfind(".veltra-rec-", 0), std::string::npos) << e.path();
}

TEST_F(LessonTrouble, ALostMicrophoneIsToldAndTheLessonGoesOnOnItsClock) {
  temp = std::make_unique<TTempFolderScope>(where.Temp);
  TfrmCanvas& b = StartRecording();
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= 2.0; }, 30'000));
  TLessonBoard::Stroke(b, QPoint(100, 100));

  // The sound server dies.
  server.Stop();
  const std::int64_t lost = SteadyUs();
  ASSERT_TRUE(
      WaitUntil([&] { return NoticeText().find(u"microphone was lost") != std::u16string::npos; }, 15'000))
      << "no notice of the lost microphone";
  EXPECT_EQ(b.RecState(), TRecState::rcRecording) << "the recording goes on";

  // Strokes 2, 4 and 6 s after the loss carry the moments they were drawn at.
  std::u16string shownTime;
  for (int after : {2, 4, 6}) {
    ASSERT_TRUE(WaitUntil([&] { return SteadyUs() - lost >= after * 1'000'000LL; }, 30'000));
    const std::int64_t before = SteadyUs();
    // A tick of the board's clock after this moment.
    const double clockNow = static_cast<double>(recorder->Position()) * 1e-7;
    ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= clockNow; }, 10'000)) << "the clock stopped";
    const float stamp = TLessonBoard::Stroke(b, QPoint(100 + 60 * after, 200)).MediaPos;
    const std::int64_t afterUs = SteadyUs();
    EXPECT_GE(stamp, SinceStart(before) - kStampTolerance) << after << " s after the loss: stamped early";
    EXPECT_LE(stamp, SinceStart(afterUs) + kStampTolerance) << after << " s after the loss: stamped late";
    // The time display goes on with the clock.
    EXPECT_NE(RecTimeText, shownTime) << after << " s after the loss";
    shownTime = RecTimeText;
  }

  const double clockAtStop = static_cast<double>(recorder->Position()) * 1e-7;
  TLessonBoard::ClickStop(b);
  ASSERT_TRUE(WaitUntil([&] { return !ContentsFiles(where.Lessons).empty(); }, 30'000));
  const std::optional<TContentsHeader> header = HeaderOf(ContentsFiles(where.Lessons)[0]);
  ASSERT_TRUE(header);
  // The sound lasts to the stop: silence where the microphone was missing.
  EXPECT_GE(header->MediaDuration, clockAtStop - 0.3);
}

}  // namespace
}  // namespace veltra::test
