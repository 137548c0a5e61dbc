// A mouse brush stroke played point by point lands on the note as the board
// drew it, which is also what a jump redraws: the same smoothed segments,
// each at the width of the move before.
#include "Contents43Fixture.h"
#include "player/uPlay43.h"

#include <cmath>

namespace veltra::test {
namespace {

using namespace player43;

constexpr int kBrush = 4, kNoteChange = 1;
constexpr int kDown = 1, kMove = 2, kUp = 3;

struct TBrushReplay {
  ContentsFolder folder;
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
  explicit TBrushReplay(const std::string& name) : folder(name) {
    folder.Master(0, 0, kNoteChange, 0).Master(0, 1, kBrush, 1);
    folder.Detail(0, 1, {60, 120, 420, 140}, 0x0000FF, 8);
    // A wave whose simulated pressure grows and shrinks along it.
    folder.Pen(0, 1, 1, kDown, 60, 190, 0);
    for (int i = 1; i <= 70; ++i)
      folder.Pen(0, 1, 1 + i * 0.01f, kMove, 60 + 6 * i, 190 + static_cast<int>(std::lround(60 * std::sin(i / 6.0))),
                 1.5f + 6.0f * static_cast<float>(std::abs(std::sin(i / 9.0))));
    folder.Pen(0, 1, 1.8f, kUp, 480, 190 + static_cast<int>(std::lround(60 * std::sin(70 / 6.0))), 2);
    folder.Write();
    folder.Configure(doc);
    EXPECT_TRUE(doc.LoadContents());
  }
  void PlayUpTo(double pos) {
    clock.Pos = pos;
    for (int i = 0; i < 500; ++i)
      for (int t = 0; t < kTrackCount; ++t) player.PlayStep(t);
  }
};

int DifferentPixels(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.PixelS(x, y), q = b.PixelS(x, y);
      int d = 0;
      for (int s : {0, 8, 16}) d = std::max(d, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
      if (d > 48) ++n;
    }
  return n;
}

TEST(LiveBrush43, APlayedBrushStrokeIsTheStrokeAJumpDraws) {
  TBrushReplay played("brush-played"), jumped("brush-jumped");
  played.PlayUpTo(3);
  jumped.clock.Pos = 3;
  jumped.player.JumpContents();
  int ink = 0;
  for (int y = 0; y < played.doc.NoteBmp.Height(); ++y)
    for (int x = 0; x < played.doc.NoteBmp.Width(); ++x)
      if (!NearARGB(played.doc.NoteBmp.PixelS(x, y), kWhite, 8)) ++ink;
  ASSERT_GT(ink, 1500);
  EXPECT_LT(DifferentPixels(played.doc.NoteBmp, jumped.doc.NoteBmp), ink / 100);
}

}  // namespace
}  // namespace veltra::test
