// A board killed ten seconds into a lesson loses at most a second of its
// sound (or of its camera's sound and picture): what the recorder took is on
// the disk within a second, so the recovered lesson's media, read back by
// ffprobe, ends no more than a second before the kill, with every stroke in
// the contents file at its moment.
//
// The microphone is a source that hands its sound over as soon as it is
// taken, as a sound card does: the output the test plays into, seen through
// a source of its own. (The sound server's sine source hands its sound over
// in blocks of up to two seconds, which no recorder can write before it
// has them.)
#include <QProcess>
#include <cstdio>

#include "lessonsafety/board/KilledRecordingFixture.h"

namespace veltra::test {
namespace {

// The playing time of a media file as ffprobe reads it; empty when it
// cannot.
std::optional<double> ProbedDuration(const fs::path& file) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                          QString::fromStdString(file.string())});
  if (!probe.waitForFinished(60'000) || probe.exitCode() != 0) return std::nullopt;
  bool ok = false;
  const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? std::optional<double>(seconds) : std::nullopt;
}

struct TLossCase {
  const char* Name;
  const char* Mode;
  int Kind;
};

class KilledAtTenSeconds : public KilledRecording, public ::testing::WithParamInterface<TLossCase> {};

TEST_P(KilledAtTenSeconds, LosesAtMostASecondOfTheRecording) {
  if (RunAsChild()) return;
  const TLossCase& c = GetParam();
  TClickPlayer output;
  std::string why;
  ASSERT_TRUE(output.Start(why)) << why;
  ASSERT_TRUE(server.Pactl({"load-module", "module-remap-source", "source_name=prompt_mic",
                            QString("master=%1").arg(TPulseServer::kMonitor)}));
  setenv(kChildSource, "prompt_mic", 1);
  // Strokes at 2, 4, 6 and 8 s; the kill comes about a second and a half
  // after the clock passed 8.6 s.
  const std::vector<TStamp> stamps = RecordAndKill(c.Mode, 8.6);
  unsetenv(kChildSource);
  ASSERT_EQ(stamps.size(), 4u);
  // What went by from the recording's start to the kill; the recorder's
  // clock for comparison (it keeps to the sound it placed).
  const double killedAt = RecordedUntilKill();
  ASSERT_GT(killedAt, 9.5);

  TTempFolderScope temp(where.Temp);
  StartAgain({6, 1});
  ASSERT_TRUE(WaitUntil([&] { return DialogShown(u"was recovered"); }, 120'000));
  const std::vector<fs::path> files = ContentsFiles(where.Lessons);
  ASSERT_EQ(files.size(), 1u);

  // The media as the contents file holds it, read back by ffprobe.
  const std::string member = QString::fromStdU16String(std::u16string(MediaFileName(c.Kind))).toStdString();
  const platform::TZipData media = platform::ReadMember(files[0], member, 256 << 20, ProjectReadOptions());
  ASSERT_TRUE(media.Ok()) << media.Error;
  const fs::path copy = where.Base / member;
  WriteFile(copy, std::string(media.Bytes.begin(), media.Bytes.end()));
  const std::optional<double> duration = ProbedDuration(copy);
  ASSERT_TRUE(duration) << "ffprobe cannot read the recovered media";
  const double lost = killedAt - *duration;
  std::printf("%s: killed at %.3f s (the recorder's clock %.3f s), recovered %.3f s, lost %.3f s\n", c.Name,
              killedAt, ClockAtKill(), *duration, lost);
  EXPECT_LE(lost, 1.0) << "more than a second was lost";
  EXPECT_GE(lost, -0.2) << "the media runs past the kill";

  // Every stroke is in the file at its moment, and the media reaches it.
  for (const TStamp& s : stamps) EXPECT_LT(s.MediaPos, *duration);
  board.reset();
  CheckInPlayer(files[0], stamps, false);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledAtTenSeconds,
                         ::testing::Values(TLossCase{"Sound", "sound", 1}, TLossCase{"Camera", "camera", 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
