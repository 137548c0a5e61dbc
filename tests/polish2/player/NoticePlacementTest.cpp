// Without sound output the player tells so in a notice that leaves the
// note being replayed in sight: the notice stands in the lower corner of
// the side pane, no wider than the pane, and every pixel of the large view
// on the screen is the note's.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player-open/PlayerFixture.h"
#include "player/uLang.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPaused = 2, kPlaying = 3;

class NoticePlacement : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The notice as the user sees it.
    platform::TDialogScript::End();
    // A machine without any sound output.
    const fs::path nothing = FreshDir("no-sound");
    fs::create_directories(nothing / "runtime");
    fs::permissions(nothing / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(nothing / "alsa.conf", "");
    const std::pair<const char*, std::optional<std::string>> environment[] = {
        {"VELTRA_MEDIA_AO", std::nullopt},
        {"PULSE_SERVER", "unix:" + (nothing / "no-pulse" / "native").string()},
        {"XDG_RUNTIME_DIR", (nothing / "runtime").string()},
        {"PIPEWIRE_REMOTE", (nothing / "no-pipewire").string()},
        {"ALSA_CONFIG_PATH", (nothing / "alsa.conf").string()},
        {"JACK_NO_START_SERVER", "1"},
        {"SDL_AUDIODRIVER", "veltra-no-sdl"},
    };
    for (const auto& [name, value] : environment) {
      saved_.emplace_back(name, qgetenv(name));
      if (value)
        qputenv(name, QByteArray::fromStdString(*value));
      else
        qunsetenv(name);
    }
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

 private:
  std::vector<std::pair<std::string, QByteArray>> saved_;
};

TEST_F(NoticePlacement, TheNoSoundNoticeLeavesTheReplayedNoteInSight) {
  // A note of thick red strokes across its whole width and height.
  Lesson43 lesson;
  lesson.NoteWidth = 800;
  lesson.NoteHeight = 600;
  lesson.Seconds = 6;
  lesson.Notes = {"n1"};
  for (int i = 0; i < 6; ++i) {
    const int y = 50 + 100 * i;
    lesson.Strokes.push_back(
        LessonStroke{0.1f + 0.05f * static_cast<float>(i), 20, y, 780, y, 0.1f, 40, "n1", 0x0000FF, 30});
  }
  const fs::path file = PackContents("notice-corner.vlt", Lesson43Files(lesson));
  auto& w = Start({file.u16string()});
  const auto state = [&] { return w.Media() ? w.Media()->PlayState() : 0; };
  ASSERT_TRUE(WaitUntil([&] { return !w.Notices().empty(); }, 30000)) << "nothing is told";
  const QPointer<QMessageBox> notice = qobject_cast<QMessageBox*>(w.Notices().front());
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), QString::fromStdU16String(player::Lang(u"Messages", 111)));
  ASSERT_TRUE(WaitUntil([&] { return state() == kPlaying && w.Media()->Position() > 1.0; }, 20000));
  // Paused by its button, so that the picture holds still for the look.
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return state() == kPaused; }, 5000));
  ASSERT_TRUE(notice && notice->isVisible());

  const QRect big(w.pbBig->mapToGlobal(QPoint(0, 0)), w.pbBig->size());
  const QRect pane(w.pnlLeft->mapToGlobal(QPoint(0, 0)), w.pnlLeft->size());
  const QRect box = notice->frameGeometry();
  EXPECT_FALSE(box.intersects(big)) << "the notice covers the note's view";
  EXPECT_LE(box.width(), pane.width()) << "the notice is wider than the side pane";
  EXPECT_TRUE(pane.contains(box.bottomLeft())) << "the notice stands in the pane's lower corner";
  EXPECT_TRUE(WaitUntil([&] { return QApplication::topLevelAt(box.center()) == notice; }, 5000))
      << "the notice is not in front";

  // The screen shows the note view's own pixels everywhere: nothing stands
  // over the note.
  int differing = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage own = w.pbBig->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, big.x(), big.y(), big.width(), big.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        if (screen.size() != own.size()) return false;
        differing = 0;
        for (int y = 0; y < own.height(); y += 3)
          for (int x = 0; x < own.width(); x += 3)
            if (own.pixel(x, y) != screen.pixel(x, y)) ++differing;
        return differing == 0;
      },
      10000))
      << differing << " sampled pixels of the note view are hidden";
  int red = 0;
  const QImage own = w.pbBig->grab().toImage();
  for (int y = 0; y < own.height(); y += 3)
    for (int x = 0; x < own.width(); x += 3)
      if (qRed(own.pixel(x, y)) > 200 && qBlue(own.pixel(x, y)) < 80) ++red;
  EXPECT_GT(red, 100) << "the replayed strokes are in the view";
}

}  // namespace
}  // namespace veltra::test
