// A board killed (SIGKILL, as a crash or a power cut ends it) in the middle
// of a lesson: the next start offers the recording, rebuilds the contents
// file the stop would have written from what was on disk, with the sound up
// to the kill and every stroke at its moment; answered No, it keeps the
// recording for a later start until the teacher says to throw it away.
//
// The recording board is this test program run again as a process of its
// own (marked by an environment variable): it records from the test's sound
// server, draws a stroke every two seconds and writes each stroke's moment
// to a file, then waits to be killed.
#include "KilledRecordingFixture.h"

namespace veltra::test {
namespace {

struct TKillCase {
  const char* Name;
  const char* Mode;
  bool Play;
};

class KilledLesson : public KilledRecording, public ::testing::WithParamInterface<TKillCase> {};

TEST_P(KilledLesson, IsOfferedAtTheNextStartAndRecoveredWithItsSoundAndStrokes) {
  if (RunAsChild()) return;
  const TKillCase& c = GetParam();
  const std::vector<TStamp> stamps = RecordAndKill(c.Mode, 20.5);
  ASSERT_GE(stamps.size(), 9u);
  ASSERT_EQ(KeptRecordings(), 1u) << "the killed board left its recording";
  ASSERT_TRUE(ContentsFiles(where.Lessons).empty());

  TTempFolderScope temp(where.Temp);
  // Recover it: Yes; then the message that says where it went.
  StartAgain({6, 1});
  ASSERT_TRUE(WaitUntil([&] { return DialogShown(u"was recovered"); }, 120'000));
  EXPECT_TRUE(DialogShown(u"was interrupted. Recover it?"));
  const std::vector<fs::path> files = ContentsFiles(where.Lessons);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(KeptRecordings(), 0u) << "a recovered recording's folder goes once its file is written";
  EXPECT_TRUE(EmptyLessonFiles(where.Base).empty());

  const std::optional<TContentsHeader> header = HeaderOf(files[0]);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->MediaKind, std::string(c.Mode) == "camera" ? 2 : 1);
  EXPECT_GE(header->MediaDuration, 18.0) << "the sound up to the kill is in the file";
  board.reset();
  CheckInPlayer(files[0], stamps, c.Play);
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledLesson,
                         ::testing::Values(TKillCase{"Sound", "sound", true},
                                           TKillCase{"Paused", "paused", false},
                                           TKillCase{"Camera", "camera", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(KilledRecording, NoKeepsTheRecordingForTheNextStartUntilTheTeacherThrowsItAway) {
  if (RunAsChild()) return;
  const std::vector<TStamp> stamps = RecordAndKill("sound", 5);
  ASSERT_FALSE(stamps.empty());
  ASSERT_EQ(KeptRecordings(), 1u);
  TTempFolderScope temp(where.Temp);

  // Not answered at all (the box closed): nothing goes, and it is asked
  // again a moment later.
  StartAgain({});
  ASSERT_TRUE(WaitUntil([&] { return platform::TDialogScript::Shown().size() >= 2; }, 30'000));
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    EXPECT_NE(d.Text.find(u"was interrupted. Recover it?"), std::u16string::npos);
  EXPECT_EQ(KeptRecordings(), 1u);

  // No, and Yes to keeping it.
  StartAgain({7, 6});
  ASSERT_TRUE(WaitUntil([&] { return DialogShown(u"Keep the interrupted recording"); }, 30'000));
  EXPECT_EQ(KeptRecordings(), 1u);
  EXPECT_TRUE(ContentsFiles(where.Lessons).empty());

  // No, and No to keeping it: now it goes.
  StartAgain({7, 7});
  ASSERT_TRUE(WaitUntil([&] { return KeptRecordings() == 0; }, 30'000));
  EXPECT_TRUE(ContentsFiles(where.Lessons).empty());

  // And there is nothing left for a later start to offer.
  EXPECT_TRUE(FindInterruptedRecordings(where.RecordingsRoot()).empty());
}

}  // namespace
}  // namespace veltra::test
