// Groups made through the window outlive the board: strokes drawn with the
// mouse, a rubber band round them, Group from the selection's "M" menu, the
// project saved with the file menu, the board quit and started again and the
// project opened. A click on one stroke then picks up the whole group, as
// it did before the save: one frame round all of it, its menu handle above
// the group, no frame of its own. A group undone and saved again stays
// undone.
#include "GroupsFixture.h"
#include "shared/uLang.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

class GroupsSave : public GroupsTest {
 protected:
  // Three strokes far apart; the first is the one clicked later.
  void DrawThreeStrokes() {
    PenStroke({120, 420}, {260, 440});
    PenStroke({420, 180}, {560, 200});
    PenStroke({720, 500}, {860, 520});
    ASSERT_EQ(Objects().size(), 3u);
  }
  static constexpr QPoint kOnFirst{190, 430};

  // The teacher clicks the first stroke. With `grouped` every stroke is
  // picked up and the page shows the group's frame; without, only that
  // stroke with a frame of its own.
  void ClickFirstAndSee(bool grouped) {
    PickSelectTool();
    ClickOnPage(kOnFirst);
    const std::vector<TEventMaster*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    QRect all;
    for (const TEventMaster* EM : objects) all |= BoxOf(*EM);
    const QRect first = BoxOf(*objects.front());
    const QPoint groupHandle = GroupMenuPoint(all), ownHandle = SingleMenuPoint(first);
    ASSERT_GT((groupHandle - ownHandle).manhattanLength(), 100) << "the two places must not be confused";

    EXPECT_EQ(Selected(), grouped ? 3u : 1u);
    QImage shown;
    const bool seen = WaitUntil([&] {
      shown = Shown();
      return CyanAround(shown, grouped ? groupHandle : ownHandle, 12) > 40;
    });
    EXPECT_TRUE(seen) << "no menu handle where the " << (grouped ? "group's" : "stroke's")
                      << " frame puts it";
    EXPECT_EQ(CyanAround(shown, grouped ? ownHandle : groupHandle, 12), 0)
        << "a menu handle where the " << (grouped ? "stroke's own" : "group's") << " frame would put it";
  }

  // Back to the pen, so that the next start begins as this one did.
  void LetGo() {
    ClickOnPage({60, 60});
    EXPECT_EQ(Selected(), 0u);
  }
};

TEST_F(GroupsSave, AGroupSavedQuitAndOpenedAgainIsPickedUpWhole) {
  StartDrawing();
  DrawThreeStrokes();
  PickSelectTool();
  // The rubber band takes all three.
  DragOnPage({60, 120}, {920, 580});
  ASSERT_EQ(Selected(), 3u);
  ChooseFromSelectionMenu(MenuItem(*board, "mnuGroup"));
  // Before any save the group holds together.
  ClickFirstAndSee(true);
  LetGo();

  const fs::path file = Out("grouped.vlp");
  SaveAs(file);
  // The file keeps the group beside the records that were always there.
  ASSERT_TRUE(platform::ReadMember(file, "Group_0.dat").Ok());

  QuitAndStartAgain();
  ASSERT_TRUE(Objects().empty());
  Open(file);
  ASSERT_EQ(Objects().size(), 3u);
  ClickFirstAndSee(true);

  // A move of the group carries every stroke.
  std::vector<QRect> before;
  for (const TEventMaster* EM : Objects()) before.push_back(BoxOf(*EM));
  DragOnPage(kOnFirst, kOnFirst + QPoint(40, -30));
  const std::vector<TEventMaster*> objects = Objects();
  for (std::size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(BoxOf(*objects[i]).topLeft() - before[i].topLeft(), QPoint(40, -30)) << "stroke " << i;
}

TEST_F(GroupsSave, AGroupUndoneAndSavedAgainComesBackUndone) {
  StartDrawing();
  DrawThreeStrokes();
  PickSelectTool();
  DragOnPage({60, 120}, {920, 580});
  ChooseFromSelectionMenu(MenuItem(*board, "mnuGroup"));
  LetGo();
  const fs::path file = Out("ungrouped.vlp");
  SaveAs(file);
  EXPECT_FALSE(MenuItem(*board, "mnuSave")->isEnabled());

  // The group is undone from the menu of its frame.
  ClickOnPage(kOnFirst);
  ASSERT_EQ(Selected(), 3u);
  ChooseFromSelectionMenu(MenuItem(*board, "mnuUngroup"));
  EXPECT_EQ(Selected(), 0u);
  // The undone group is a change the saved file does not hold yet.
  EXPECT_TRUE(ProjectState.Modified);
  ChooseFromFileMenu(MenuItem(*board, "mnuSave"));
  ASSERT_TRUE(WaitUntil([] { return !ProjectState.Modified; })) << "the project was not saved";
  EXPECT_FALSE(platform::ReadMember(file, "Group_0.dat").Ok()) << "the saved file still names a group";

  QuitAndStartAgain();
  Open(file);
  ASSERT_EQ(Objects().size(), 3u);
  ClickFirstAndSee(false);
}

TEST_F(GroupsSave, QuittingAfterUndoingAGroupAsksToSaveIt) {
  StartDrawing();
  DrawThreeStrokes();
  PickSelectTool();
  DragOnPage({60, 120}, {920, 580});
  ChooseFromSelectionMenu(MenuItem(*board, "mnuGroup"));
  LetGo();
  const fs::path file = Out("asked.vlp");
  SaveAs(file);

  ClickOnPage(kOnFirst);
  ChooseFromSelectionMenu(MenuItem(*board, "mnuUngroup"));
  // The question before quitting is answered Yes: the file is saved anew.
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  QuitAndStartAgain();
  bool asked = false;
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    asked |= !d.FileDialog && d.Text == Lang(u"Messages", 103);
  EXPECT_TRUE(asked) << "the board quit without asking to save";
  Open(file);
  ClickFirstAndSee(false);
}

}  // namespace
}  // namespace veltra::test
