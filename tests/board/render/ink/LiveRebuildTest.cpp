// A page rebuilt from its records is the page that was drawn live: each pen
// kind draws a wave with real pointer events on the board window, the
// project is saved and opened again, and the rebuilt page (and the player's
// drawing of the same records) must hold the live stroke's pixels, up to
// the edge pixels anti-aliasing may shade differently.
#include <QTest>
#include <cmath>

#include "board/canvas/PaintBox.h"
#include "board/files/FilesFixture.h"
#include "board/input/PenInput.h"
#include "platform/Bitmap32.h"
#include "player/uContents43.h"
#include "player/uDraw43.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

constexpr TColor kBlue = 0x00C04010;  // Windows colour value, blue in the third byte

struct TPenCase {
  const char* Name;
  TEventKind Kind;
  TPenTransparency Trans;
  int Width;
  bool Tablet;
  bool Player;  // the player's drawing of the records is held to the live stroke too
};

void PrintTo(const TPenCase& c, std::ostream* os) { *os << c.Name; }

// How far two page pictures are apart.
struct TPictureDiff {
  int Ink = 0;        // pixels either picture inked
  int Different = 0;  // pixels whose colours differ by more than anti-aliasing's shading
  int Far = 0;        // of those, pixels that are not even near such a pixel of the other picture
};

int ChannelDiff(TColor32 a, TColor32 b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// How much of a pixel the ink covers: 0 the paper, 1 the stroke's own colour.
double Cover(TColor32 c, TColor32 paper, int inkContrast) {
  return inkContrast == 0 ? 0.0 : static_cast<double>(ChannelDiff(c, paper)) / inkContrast;
}

// Anti-aliasing shades a pixel at a stroke's edge a little differently when
// the stroke is laid down segment by segment or as one figure; such a pixel
// still finds its colour in the other picture one pixel away, or differs in
// coverage by less than half. A stroke that took another path leaves ink
// where the other picture has paper.
TPictureDiff Compare(const TBitmap32& live, const TBitmap32& rebuilt, TColor32 paper) {
  TPictureDiff d;
  const int W = live.Width(), H = live.Height();
  int inkContrast = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) inkContrast = std::max(inkContrast, ChannelDiff(live.PixelS(x, y), paper));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TColor32 a = live.PixelS(x, y), b = rebuilt.PixelS(x, y);
      if (ChannelDiff(a, paper) > 8 || ChannelDiff(b, paper) > 8) ++d.Ink;
      if (ChannelDiff(a, b) <= 48) continue;
      ++d.Different;
      if (std::abs(Cover(a, paper, inkContrast) - Cover(b, paper, inkContrast)) <= 0.5) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= W || v >= H) continue;
          near = ChannelDiff(a, rebuilt.PixelS(u, v)) <= 48 && ChannelDiff(b, live.PixelS(u, v)) <= 48;
        }
      if (!near) ++d.Far;
    }
  return d;
}

class LiveRebuild : public FilesTest, public ::testing::WithParamInterface<TPenCase> {
 protected:
  // A wave across the page, drawn with the mouse on the paint box; a tablet
  // reports a changing pressure with every point.
  void DrawWave(TfrmCanvas& b, bool tablet) {
    QWidget* pb = PagePaintBox(b);
    const auto at = [](int i) { return QPoint(80 + 6 * i, 260 + static_cast<int>(std::lround(70 * std::sin(i / 7.0)))); };
    if (tablet) b.PenInput().TabletPackets.Push(0.6);
    QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, at(0));
    for (int i = 1; i <= 90; ++i) {
      if (tablet) b.PenInput().TabletPackets.Push(0.3 + 0.3 * std::abs(std::sin(i / 5.0)));
      QTest::mouseMove(pb, at(i));
    }
    QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, at(90));
  }
};

TEST_P(LiveRebuild, TheStrokeComesBackAsItWasDrawnAfterSaveAndOpen) {
  const TPenCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  CurrPenWidth = c.Width;
  b.SetPenTrans(c.Trans);
  b.SetPenColor(kBlue);
  b.SetEventKind(c.Kind);
  const TColor32 paper = PageBitmap(b)->PixelS(PageBitmap(b)->Width() - 5, 5);
  DrawWave(b, c.Tablet);
  ASSERT_FALSE(DetailLists[0].empty());
  ASSERT_EQ(MasterLists[0].back()->Kind, c.Kind);
  ASSERT_EQ(DetailLists[0].back()->isTablet, c.Tablet);
  TBitmap32 live;
  live.Assign(*PageBitmap(b));

  const fs::path file = Out("wave.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  ASSERT_FALSE(DetailLists[0].empty());
  RedrawPage(b);
  const TPictureDiff board = Compare(live, *PageBitmap(b), paper);
  ASSERT_GT(board.Ink, 1000) << "the wave left too little ink to compare";
  EXPECT_EQ(board.Far, 0) << board.Different << " of " << board.Ink << " pixels differ";
  EXPECT_LT(board.Different, board.Ink / 50) << "of " << board.Ink << " pixels";

  if (!c.Player) return;
  // The player draws the same records into the same blank page.
  player43::TContents43 doc;
  doc.NoteWidth = PageBitmap(b)->Width();
  doc.NoteHeight = PageBitmap(b)->Height();
  for (const auto& m : MasterLists[0]) doc.MasterLists[0].push_back(std::make_unique<TEventMaster>(*m));
  for (const auto& d : DetailLists[0]) doc.DetailLists[0].push_back(std::make_unique<TEventDetail>(*d));
  for (const TFreePenPoints& p : FreePenLists[0]) {
    auto q = std::make_unique<player43::TPenPoint43>();
    static_cast<TFreePenPoints&>(*q) = p;
    doc.FreePenLists[0].push_back(std::move(q));
  }
  TBitmap32 played;
  played.Assign(*BackBitmap(b));
  TBitmap32 back;
  back.Assign(*BackBitmap(b));
  for (const auto& m : doc.MasterLists[0])
    if (m->Kind == c.Kind) player43::DrawEvent43(doc, played, *m, true, &back);
  const TPictureDiff player = Compare(live, played, paper);
  EXPECT_EQ(player.Far, 0) << player.Different << " of " << player.Ink << " pixels differ";
  EXPECT_LT(player.Different, player.Ink / 50) << "of " << player.Ink << " pixels";
}

INSTANTIATE_TEST_SUITE_P(
    PenKinds, LiveRebuild,
    ::testing::Values(TPenCase{"NormalPen", TEventKind::ekFree, TPenTransparency::ptNormal, 6, false, false},
                      TPenCase{"LightPen", TEventKind::ekFree, TPenTransparency::ptLight, 6, false, false},
                      TPenCase{"MouseBrush", TEventKind::ekBrush, TPenTransparency::ptNormal, 8, false, true},
                      TPenCase{"ThinMouseBrush", TEventKind::ekBrush, TPenTransparency::ptNormal, 2, false, true},
                      TPenCase{"TabletBrush", TEventKind::ekBrush, TPenTransparency::ptNormal, 8, true, false}),
    [](const ::testing::TestParamInfo<TPenCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
