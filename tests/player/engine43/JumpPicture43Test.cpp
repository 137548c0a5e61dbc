// A jump rebuilds the note in the note's own memory and keeps the clean
// picture it read: what one jump drew must never show in the next, and a
// note picture changed on disk is read again.
#include "Contents43Fixture.h"

#include "player/uPlay43.h"

#include <chrono>

namespace veltra::test {
namespace {

using namespace player43;

constexpr uint32_t kBlue = 0xFF0000FF;

struct Replay {
  ContentsFolder folder{"jump-picture"};
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  void Load() {
    // A filled rectangle at 2 s and one on the second note.
    folder.Master(0, 0, 29, 0).Master(0, 1, 1, 1, "n1").Master(0, 2, 7, 2, "n1");
    folder.Detail(0, 2, {20, 20, 60, 60}, 0xFF0000);
    folder.Master(0, 5, 1, 3, "n2").Master(0, 6, 7, 4, "n2");
    folder.Detail(0, 4, {200, 100, 40, 40}, 0xFF0000);
    folder.Write({"n1", "n2"});
    folder.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
  }
  void JumpTo(double pos) {
    clock.Pos = pos;
    player.JumpContents();
  }
};

TEST(JumpPicture43, NothingOfAnEarlierJumpStaysInTheNoteOrTheEraserSource) {
  Replay r;
  r.Load();
  // Forth and back on one note, then to the other note and back: each
  // jump shows the objects due at its position and nothing else.
  const struct {
    double Pos;
    bool First, Second;
  } cases[] = {{3, true, false}, {1.5, false, false}, {7, false, true}, {3, true, false}, {5.5, false, false}};
  for (const auto& c : cases) {
    r.JumpTo(c.Pos);
    SCOPED_TRACE(c.Pos);
    ASSERT_EQ(r.doc.NoteBmp.Width(), kNoteW);
    EXPECT_EQ(r.doc.NoteBmp.PixelS(50, 50) != kWhite, c.First);
    EXPECT_EQ(r.doc.NoteBmp.PixelS(220, 120) != kWhite, c.Second);
    // The eraser's source is the clean note, whatever was drawn on it.
    EXPECT_EQ(r.doc.BackBmp.PixelS(50, 50), kWhite);
    EXPECT_EQ(r.doc.BackBmp.PixelS(220, 120), kWhite);
    EXPECT_EQ(r.doc.NoteBmp.PixelS(390, 290), kWhite);
  }
}

TEST(JumpPicture43, ANotePictureChangedOnDiskIsReadAgain) {
  Replay r;
  r.Load();
  r.JumpTo(1.5);
  EXPECT_EQ(r.doc.NoteBmp.PixelS(390, 290), kWhite);
  // The picture written again in another colour (and size of file), with a
  // later time, as a lesson folder refreshed under the player would be.
  const fs::path file = r.folder.Dir() / "n1.jpg";
  const auto before = fs::last_write_time(file);
  platform::TBitmap32 blue(kNoteW, kNoteH);
  blue.Clear(kBlue);
  ASSERT_TRUE(blue.SaveToFile(file));
  fs::last_write_time(file, before + std::chrono::seconds(2));
  r.JumpTo(3);
  const uint32_t p = r.doc.NoteBmp.PixelS(390, 290);
  EXPECT_LT(p & 0xFF0000, 0x100000u) << std::hex << p;
  EXPECT_GT(p & 0xFF, 0xE0u) << std::hex << p;
  EXPECT_EQ(r.doc.BackBmp.PixelS(390, 290), p);
  // The rectangle is drawn over the new picture.
  EXPECT_NE(r.doc.NoteBmp.PixelS(50, 50), p);
}

}  // namespace
}  // namespace veltra::test
