// A board killed right after Stop's save put the contents file in its place
// (the archive renamed over its name) and before the recording's folder went:
// the next start sees that the lesson is saved, asks nothing, writes no second
// file and lets the folder go.
//
// The kill comes from this program's own rename(): in the recording board
// (the child), the rename that puts a contents file in place ends the process
// at once, as a kill at that moment would.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "lessonsafety/board/KilledRecordingFixture.h"

namespace {

constexpr char kEndAfterSave[] = "VELTRA_END_AFTER_CONTENTS_RENAME";

bool EndsWith(const char* text, const char* end) {
  const std::size_t n = std::strlen(text), m = std::strlen(end);
  return n >= m && std::strcmp(text + n - m, end) == 0;
}

}  // namespace

// The library's rename, then, in the child that asked for it, the end of the
// process once a contents file is in place.
extern "C" int rename(const char* from, const char* to) {
  using TRename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<TRename>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0 && to && EndsWith(to, ".vlt") && std::getenv(kEndAfterSave) &&
      std::getenv(veltra::test::kChildBase))
    ::raise(SIGKILL);
  return result;
}

namespace veltra::test {
namespace {

class KilledAfterSave : public KilledRecording {};

TEST_F(KilledAfterSave, IsNotOfferedAgainNorSavedTwice) {
  if (RunAsChild()) return;
  setenv(kEndAfterSave, "1", 1);
  const std::vector<TStamp> stamps = RecordAndKill("stop", 4.5);
  unsetenv(kEndAfterSave);
  ASSERT_GE(stamps.size(), 2u);
  // The moment of the kill: the file is in place, the folder still there.
  std::vector<fs::path> files = ContentsFiles(where.Lessons);
  ASSERT_EQ(files.size(), 1u) << "the save put its file in place before the kill";
  ASSERT_EQ(KeptRecordings(), 1u) << "the kill came before the recording's folder went";
  const fs::path saved = files[0];
  const std::string before = ReadFile(saved);

  TTempFolderScope temp(where.Temp);
  // Nothing should be asked; an answer to a question would be Yes.
  StartAgain({6, 1, 6, 1});
  ASSERT_TRUE(WaitUntil([&] { return KeptRecordings() == 0; }, 30'000))
      << "the saved lesson's folder was left for the next start";
  // The offer would have come by now (a second after the start).
  WaitUntil([&] { return !platform::TDialogScript::Shown().empty(); }, 3'000);
  EXPECT_FALSE(DialogShown(u"was interrupted. Recover it?")) << "the saved lesson was offered again";
  files = ContentsFiles(where.Lessons);
  ASSERT_EQ(files.size(), 1u) << "a second contents file was written";
  EXPECT_EQ(files[0], saved);
  EXPECT_EQ(ReadFile(saved), before) << "the saved lesson was left as it was";
  EXPECT_TRUE(FindInterruptedRecordings(where.RecordingsRoot()).empty());
  board.reset();
  CheckInPlayer(saved, stamps, false);
}

}  // namespace
}  // namespace veltra::test
