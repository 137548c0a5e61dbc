// A teacher draws on the shown board with the widest pen and with the
// tablet brush: while the stroke goes on, the screen must show every pixel
// the stroke has painted (each move sends only what it painted), and once the
// pen is lifted the screen must show the stroke as the lesson saved and
// opened again draws it from its records.
#include <QTest>
#include <cmath>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/files/FilesFixture.h"
#include "board/input/PenInput.h"
#include "board/render/PageView.h"
#include "platform/Bitmap32.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

constexpr TColor kInk = 0x00A03010;  // Windows colour value, blue in the third byte

struct TWindowCase {
  const char* Name;
  TEventKind Kind;
  int Width;
  bool Tablet;
};

void PrintTo(const TWindowCase& c, std::ostream* os) {
  *os << c.Name;
}

int ChannelDiff(TColor32 a, TColor32 b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

class LivePenWindow : public FilesTest, public ::testing::WithParamInterface<TWindowCase> {
 protected:
  TColor32 Screen(int x, int y) const { return PagePaintBox(*board)->Surface().pixel(x, y) | 0xFF000000u; }
  TColor32 Page(int x, int y) const { return PageBitmap(*board)->PixelS(x, y) | 0xFF000000u; }
  // Pixels where the screen shows something over the page (the page number).
  std::vector<bool> Overlay() const {
    const int W = PageBitmap(*board)->Width(), H = PageBitmap(*board)->Height();
    std::vector<bool> over(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) over[static_cast<std::size_t>(y) * W + x] = Screen(x, y) != Page(x, y);
    return over;
  }
  int OffScreen(const std::vector<bool>& number) const {
    const int W = PageBitmap(*board)->Width(), H = PageBitmap(*board)->Height();
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!number[static_cast<std::size_t>(y) * W + x] && Screen(x, y) != Page(x, y)) ++wrong;
    return wrong;
  }
};

TEST_P(LivePenWindow, TheScreenShowsTheStrokeAsDrawnAndAsTheRedrawnPageHasIt) {
  const TWindowCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  CurrPenWidth = c.Width;
  b.SetPenTrans(TPenTransparency::ptNormal);
  b.SetPenColor(kInk);
  b.SetEventKind(c.Kind);
  b.UpdateCanvas(false, true);
  const std::vector<bool> number = Overlay();
  const TColor32 paper = Page(PageBitmap(b)->Width() - 5, 5);

  // A loop that runs back over itself, in steps of a few pixels, the pen
  // pressing harder and softer.
  const auto at = [](int i) {
    return QPoint(320 + static_cast<int>(std::lround(180 * std::sin(i / 30.0))),
                  260 + static_cast<int>(std::lround(120 * std::sin(i / 19.0))));
  };
  if (c.Tablet) b.PenInput().TabletPackets.Push(0.5);
  QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, at(0));
  for (int i = 1; i <= 240; ++i) {
    if (c.Tablet) b.PenInput().TabletPackets.Push(0.3 + 0.6 * std::abs(std::sin(i / 11.0)));
    QTest::mouseMove(PagePaintBox(b), at(i));
    if (i % 60 == 0) {
      EXPECT_EQ(OffScreen(number), 0) << "after " << i << " moves the screen misses ink";
    }
  }
  QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, at(240));
  ASSERT_FALSE(DetailLists[0].empty());
  ASSERT_EQ(DetailLists[0].back()->isTablet, c.Tablet);
  EXPECT_EQ(OffScreen(number), 0);

  // What the teacher sees now, against the stroke drawn anew from the
  // records of the lesson saved and opened again.
  const int W = PageBitmap(b)->Width(), H = PageBitmap(b)->Height();
  std::vector<TColor32> shown(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) shown[static_cast<std::size_t>(y) * W + x] = Screen(x, y);
  const fs::path file = Out("loop.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  ASSERT_FALSE(MasterLists[0].empty());
  ASSERT_EQ(MasterLists[0].back()->Kind, c.Kind);
  // The page's background with the stroke drawn from its records over it,
  // as a redraw paints each object.
  TBitmap32 redrawn;
  redrawn.Assign(*BackBitmap(b));
  b.PageView().DrawObject(*MasterLists[0].back(), redrawn, 0);
  const auto Redrawn = [&redrawn](int x, int y) { return redrawn.PixelS(x, y) | 0xFF000000u; };
  // The whole page is compared: the brush's dabs reach right and down well
  // beyond the stroke's frame, and a redraw must keep all of them.
  int ink = 0, different = 0, shaded = 0, far = 0;
  const int contrast = ChannelDiff(platform::ColorRefToARGB(kInk, 255), paper);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * W + x;
      if (number[i]) continue;
      const TColor32 a = shown[i], r = Redrawn(x, y);
      if (ChannelDiff(a, paper) > 8 || ChannelDiff(r, paper) > 8) ++ink;
      if (a == r) continue;
      ++different;
      // A pen laid down step by step shades the edge pixels of its stroke
      // differently from the stroke redrawn as one figure: darker where
      // many of its round steps overlap, as along the crest of a turn, by
      // up to about half the ink. Such a pixel differs in coverage by less
      // than three quarters, or finds its colour in the other picture next
      // to it; a stroke that took another path does neither.
      if (ChannelDiff(a, r) <= 48) continue;
      ++shaded;
      if (std::abs(ChannelDiff(a, paper) - ChannelDiff(r, paper)) * 4 <= contrast * 3) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= W || v >= H) continue;
          near = ChannelDiff(a, Redrawn(u, v)) <= 48 &&
                 ChannelDiff(r, shown[static_cast<std::size_t>(v) * W + u]) <= 48;
        }
      if (!near) ++far;
    }
  ASSERT_GT(ink, 20 * c.Width * 10) << "the stroke left too little ink to compare";
  if (c.Tablet) {
    // The brush's dabs are the same dabs when the page is redrawn.
    EXPECT_EQ(different, 0) << "of " << ink << " inked pixels";
  } else {
    EXPECT_EQ(far, 0) << shaded << " of " << ink << " pixels differ";
    EXPECT_LT(shaded, ink / 50) << "of " << ink << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Pens, LivePenWindow,
                         ::testing::Values(TWindowCase{"WidestPen", TEventKind::ekFree, 30, false},
                                           TWindowCase{"TabletBrush", TEventKind::ekBrush, 30, true}),
                         [](const ::testing::TestParamInfo<TWindowCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace veltra::test
