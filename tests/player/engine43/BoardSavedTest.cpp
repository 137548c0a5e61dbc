// A contents file saved by the board itself (its own SaveDoc) replays in the
// player's engine: the objects appear at their media positions and a jump
// gives the same note.
#include "Contents43Fixture.h"
#include "board/render/Documents.h"
#include "board/uCanvas.h"
#include "platform/Archive.h"
#include "platform/Dialogs.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using namespace player43;

// Takes one lesson through both programs in a single process. The board's global lists are filled
// by hand and packed with SaveDoc, then the archive is unpacked into a fresh folder and loaded
// into a TContents43. A fake clock sets the position while PlayStep draws into doc.NoteBmp, which
// the pixel checks read. The board lives in an inner scope, so it is destroyed before the playing
// starts.
TEST(BoardSavedReplay43, ObjectsAppearAtTheirMediaPositions) {
  ResetGlobals();
  platform::TDialogScript::Begin();
  const fs::path file = FreshDir("engine43-board-out") / "lesson.vlt";
  int width = 0, height = 0;
  {
    auto board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                              TCanvasEnvironment{FreshDir("engine43-board-settings"),
                                                                 FreshDir("engine43-board-program")});
    board->show();
    width = board->width();
    height = board->height();
    const std::u16string page = fs::path(veltra::NoteFileList.at(0)).stem().u16string();
    TSampleObject rect;
    rect.Kind = TEventKind::ekFillRect;
    rect.Page = page;
    rect.Bound = {20, 20, 60, 40};
    rect.NoteWidth = static_cast<uint16_t>(width);
    rect.NoteHeight = static_cast<uint16_t>(height);
    AddObject(rect);
    // back() is the record AddObject has just appended, so the position must be set before the
    // next object is added. 1.0 lies between the checks at 0.5 and 1.5.
    MasterLists[0].back()->MediaPos = 1.0f;
    TSampleObject pen = rect;
    pen.Kind = TEventKind::ekFree;
    pen.Bound = {100, 100, 100, 0};
    pen.Start = {100, 100};
    pen.End = {200, 100};
    pen.PenWidth = 6;
    TEventDetail& D = AddObject(pen);
    MasterLists[0].back()->MediaPos = 2.0f;
    AddStroke(0, D.EventID, Line({100, 100}, {200, 100}, 5));
    // The points carry positions of their own beside the master record's, so both are set to 2.
    for (TFreePenPoints& p : FreePenLists[0]) p.MediaPos = 2.0f;

    ContentsHeader.fill(0);
    ContentsHeader[0] = 1;
    RecStartNote = 1;
    RecStartEventIndex = -1;
    // Plain text will do, because the FakeClock gives the position during the replay.
    WriteFile(fs::path(SaveArea) / "$Audio.wma", "not really sound");
    ASSERT_TRUE(board->SaveDoc(file.u16string(), 1));
  }
  platform::TDialogScript::End();

  const fs::path folder = FreshDir("engine43-board-play");
  ASSERT_TRUE(platform::ExtractAll(file, folder).Ok());
  TContents43 doc;
  doc.WorkFolder = folder;
  // The board's own size keeps its coordinates valid as note pixels: (50, 40) falls inside the
  // block from (20, 20) to (80, 60), and (150, 100) halfway along the stroke.
  doc.NoteWidth = width;
  doc.NoteHeight = height;
  ASSERT_TRUE(doc.LoadContents());
  ASSERT_FALSE(doc.NoteFileList.empty());
  FakeClock clock;
  TPlayer43 player(doc, clock);
  const auto play = [&](double pos) {
    clock.Pos = pos;
    for (int i = 0; i < 100; ++i) player.PlayStep(0);
  };
  const auto ink = [&](int x, int y) { return NearARGB(doc.NoteBmp.PixelS(x, y), 0xFFFF0000, 40); };
  play(0.5);
  EXPECT_FALSE(ink(50, 40));
  play(1.5);
  EXPECT_TRUE(ink(50, 40));
  EXPECT_FALSE(ink(150, 100));
  play(3);
  EXPECT_TRUE(ink(150, 100));
  platform::TBitmap32 played;
  // Copied before the jump, which works on the same NoteBmp.
  played.Assign(doc.NoteBmp);
  player.JumpContents();
  EXPECT_TRUE(ink(50, 40));
  EXPECT_TRUE(ink(150, 100));
  int differ = 0;
  for (int y = 0; y < played.Height(); ++y)
    for (int x = 0; x < played.Width(); ++x) differ += !NearARGB(played.PixelS(x, y), doc.NoteBmp.PixelS(x, y), 40);
  EXPECT_LT(differ, 60);
  ResetGlobals();
}

}  // namespace
}  // namespace veltra::test
