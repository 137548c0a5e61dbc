// The player opens contents files within the same unpack budget as the
// board: a lesson whose archive inflates to two billion zeros from two
// megabytes is refused with the player's own message, before a byte of it
// reaches the play folder.
#include <gtest/gtest.h>

#include "HostileProjects.h"
#include "player-open/PlayerFixture.h"
#include "player/uLang.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

TEST_F(PlayerTest, ALessonBeyondTheUnpackBudgetIsRefusedWithTheBudgetsMessage) {
  auto& w = Start();
  BoardHeader header;
  header.Title = u"Bomb";
  const fs::path file = TempDir() / "bomb.vlt";
  hostile::WriteZipBomb(file, 2'000'000'000u, Contents43(header, ""));
  ASSERT_LT(fs::file_size(file), 2u << 20);
  w.OpenFile(file.u16string());

  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, player::Lang(u"Messages", 110));
  EXPECT_FALSE(shown[0].Text.empty());
  EXPECT_TRUE(player::ContentsFile.empty());
  EXPECT_FALSE(fs::exists(fs::path(player::WorkFolder) / "bomb.dat"));
}

}  // namespace
}  // namespace veltra::test
