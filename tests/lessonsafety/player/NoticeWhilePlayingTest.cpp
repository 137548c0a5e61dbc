// The player's notices do not hold the lesson up: a lesson whose sound has
// no output, or whose media is missing, starts playing at once while the
// notice that tells so stands in front of the window; the window takes the
// user's clicks beside it, and the notice stays until its button is pressed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player-open/PlayerFixture.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPaused = 2, kPlaying = 3;

bool Red(std::uint32_t argb) {
  return ((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 80 && (argb & 0xFF) < 80;
}

struct NoticeCase {
  const char* Name;
  bool Media;  // false: the lesson has lost its sound file
  const char16_t* Text;
};

class NoticeWhilePlaying : public PlayerTest, public ::testing::WithParamInterface<NoticeCase> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The notices as the user sees them, not a script's record of them.
    platform::TDialogScript::End();
    WriteFile(
        program / "Language" / "Player" / "ENU.lng",
        "[Messages]\r\n108=The lesson's media file is missing.\r\n[Progress]\r\n1100=Progress status\r\n");
    // The sound output the program itself chooses, on a machine without
    // any: no sound server, no sound card, no other sound system.
    const fs::path nothing = FreshDir("no-sound");
    fs::create_directories(nothing / "runtime");
    fs::permissions(nothing / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(nothing / "alsa.conf", "");
    Set("VELTRA_MEDIA_AO", std::nullopt);
    Set("PULSE_SERVER", "unix:" + (nothing / "no-pulse" / "native").string());
    Set("XDG_RUNTIME_DIR", (nothing / "runtime").string());
    Set("PIPEWIRE_REMOTE", (nothing / "no-pipewire").string());
    Set("ALSA_CONFIG_PATH", (nothing / "alsa.conf").string());
    Set("JACK_NO_START_SERVER", "1");
    Set("SDL_AUDIODRIVER", "veltra-no-sdl");
  }
  void TearDown() override {
    if (window) window->StopTimers();
    PlayerTest::TearDown();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second.isNull())
        qunsetenv(it->first.c_str());
      else
        qputenv(it->first.c_str(), it->second);
    }
  }

  // A sound lesson of 5 s with two notes, a red stroke on the first at 0.2 s.
  fs::path PackLesson() {
    Lesson43 lesson;
    lesson.NoteWidth = 400;
    lesson.NoteHeight = 300;
    lesson.Seconds = 5;
    lesson.Notes = {"n1", "n2"};
    lesson.Strokes.push_back(LessonStroke{0.2f, 50, 150, 350, 150, 0.3f, 8, "n1", 0x0000FF, 8});
    Files files = Lesson43Files(lesson);
    if (!GetParam().Media) files.erase("$Audio.wma");
    return PackContents(std::string("notice-") + GetParam().Name + ".vlt", files);
  }

 private:
  // Sets (or, with nothing, removes) a variable until the test ends.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    saved_.emplace_back(name, qgetenv(name.c_str()));
    if (value)
      qputenv(name.c_str(), QByteArray::fromStdString(*value));
    else
      qunsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, QByteArray>> saved_;
};

TEST_P(NoticeWhilePlaying, LessonPlaysFromItsStartWhileTheNoticeStands) {
  // The player started with the lesson, as from a file manager.
  auto& w = Start({PackLesson().u16string()});
  const auto state = [&] { return w.Media() ? w.Media()->PlayState() : 0; };
  ASSERT_TRUE(WaitUntil([&] { return !w.Notices().empty(); }, 30000)) << "nothing is told";
  const QPointer<QMessageBox> notice = qobject_cast<QMessageBox*>(w.Notices().front());
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), QString::fromStdU16String(GetParam().Text));
  EXPECT_EQ(notice->windowTitle(), QStringLiteral("VeltraPlayer"));
  EXPECT_FALSE(notice->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The lesson plays past its first second, its notes listed and its
  // drawing replayed, with the notice still standing.
  ASSERT_TRUE(WaitUntil([&] { return state() == kPlaying && w.Media()->Position() > 1.0; }, 20000))
      << "the lesson stands at " << (w.Media() ? w.Media()->Position() : -1.0);
  EXPECT_TRUE(WaitUntil([&] { return w.lvNotes->topLevelItemCount() == 2; }, 20000))
      << "the note list stays empty";
  EXPECT_TRUE(WaitUntil([&] { return w.lblTime->text() != QStringLiteral("00:00"); }, 5000));
  EXPECT_TRUE(Red(w.Contents43.NoteBmp.PixelS(200, 150))) << "the stroke is not replayed";
  ASSERT_TRUE(notice && notice->isVisible()) << "the notice went away by itself";

  // The window answers the user beside the notice: pause, and play on.
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return state() == kPaused; }, 5000)) << "the play button is blocked";
  const double paused = w.Media()->Position();
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return state() == kPlaying; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return w.Media()->Position() > paused; }, 5000));
  EXPECT_TRUE(notice && notice->isVisible());
  EXPECT_EQ(w.Notices().size(), 1u) << "told once";

  // Its button dismisses it.
  auto* ok = notice->button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return w.Notices().empty() && !notice; }, 5000));
  EXPECT_EQ(state(), kPlaying);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeWhilePlaying,
    ::testing::Values(NoticeCase{"NoSoundOutput", true,
                                 u"No sound output is available: the lesson plays without sound."},
                      NoticeCase{"MediaMissing", false, u"The lesson's media file is missing."}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
