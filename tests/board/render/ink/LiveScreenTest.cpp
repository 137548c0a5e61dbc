// While a stroke is drawn, each move shows only the pixels its segment
// painted: the screen must still hold every pixel of the stroke so far, and
// the page number must stay on top of ink that runs under it.
#include <QTest>
#include <cmath>

#include "board/canvas/PaintBox.h"
#include "board/startup/BoardFixture.h"
#include "platform/Bitmap32.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TColor32;

constexpr TColor kBlue = 0x00C04010;

struct TLiveCase {
  const char* Name;
  TEventKind Kind;
  int Width;
};

class LiveScreen : public BoardTest, public ::testing::WithParamInterface<TLiveCase> {
 protected:
  TfrmCanvas& StartDrawing(const TLiveCase& c) {
    TfrmCanvas& b = Start();
    CurrPenWidth = c.Width;
    b.SetPenTrans(TPenTransparency::ptNormal);
    b.SetPenColor(kBlue);
    b.SetEventKind(c.Kind);
    b.UpdateCanvas(false, true);
    return b;
  }
  TColor32 Screen(int x, int y) const { return PagePaintBox(*board)->Surface().pixel(x, y) | 0xFF000000u; }
  TColor32 Page(int x, int y) const { return PageBitmap(*board)->PixelS(x, y) | 0xFF000000u; }
  // The pixels where the screen shows something over the page: the page number.
  std::vector<QPoint> Overlay() const {
    std::vector<QPoint> over;
    for (int y = 0; y < PageBitmap(*board)->Height(); ++y)
      for (int x = 0; x < PageBitmap(*board)->Width(); ++x)
        if (Screen(x, y) != Page(x, y)) over.push_back({x, y});
    return over;
  }
};

TEST_P(LiveScreen, EveryPixelTheStrokeHasPaintedIsOnTheScreenBeforeThePenIsLifted) {
  TfrmCanvas& b = StartDrawing(GetParam());
  const std::vector<QPoint> number = Overlay();
  ASSERT_FALSE(number.empty()) << "no page number on the screen";
  // A long stroke that swings back over itself, so that old and new ink meet.
  const auto at = [](int i) {
    return QPoint(300 + static_cast<int>(200 * std::sin(i / 40.0)), 150 + i + static_cast<int>(30 * std::sin(i / 3.0)));
  };
  QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, at(0));
  for (int i = 1; i <= 300; ++i) {
    QTest::mouseMove(PagePaintBox(b), at(i));
    if (i % 100 != 0) continue;
    int wrong = 0;
    for (int y = 0; y < PageBitmap(b)->Height(); ++y)
      for (int x = 0; x < PageBitmap(b)->Width(); ++x)
        if (Screen(x, y) != Page(x, y) && !std::binary_search(number.begin(), number.end(), QPoint(x, y), [](QPoint a, QPoint c) {
              return a.y() != c.y() ? a.y() < c.y() : a.x() < c.x();
            }))
          ++wrong;
    EXPECT_EQ(wrong, 0) << "after " << i << " moves";
  }
  QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, at(300));
  EXPECT_EQ(Overlay(), number);
}

TEST_P(LiveScreen, ThePageNumberStaysOverInkDrawnUnderIt) {
  TfrmCanvas& b = StartDrawing(GetParam());
  const std::vector<QPoint> number = Overlay();
  ASSERT_FALSE(number.empty());
  int left = PageBitmap(b)->Width(), right = 0, top = PageBitmap(b)->Height(), bottom = 0;
  for (const QPoint& p : number) {
    left = std::min(left, p.x()), right = std::max(right, p.x());
    top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
  }
  std::vector<TColor32> shown;
  for (const QPoint& p : number) shown.push_back(Screen(p.x(), p.y()));
  // Across the number from left to right, through its middle, in short steps.
  const int y = (top + bottom) / 2;
  QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, QPoint(left - 120, y));
  for (int x = left - 116; x <= right + 60; x += 4) QTest::mouseMove(PagePaintBox(b), QPoint(x, y));
  // The ink reached the page under the number, and the number still shows.
  EXPECT_NE(Page((left + right) / 2, y), Page(left - 200, y));
  int dark = 0, kept = 0;
  for (std::size_t i = 0; i < number.size(); ++i) {
    const TColor32 c = shown[i];
    // The glyphs' solid core: black whatever lies under it.
    const bool text = (c & 0xFFFFFF) == 0;
    if (!text) continue;
    ++dark;
    const TColor32 now = Screen(number[i].x(), number[i].y());
    if (((now >> 16) & 0xFF) <= 8 && ((now >> 8) & 0xFF) <= 8 && (now & 0xFF) <= 8) ++kept;
  }
  ASSERT_GT(dark, 10);
  EXPECT_EQ(kept, dark);
  QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, QPoint(right + 60, y));
}

INSTANTIATE_TEST_SUITE_P(Pens, LiveScreen,
                         ::testing::Values(TLiveCase{"FreePen", TEventKind::ekFree, 6},
                                           TLiveCase{"WideFreePen", TEventKind::ekFree, 30},
                                           TLiveCase{"Brush", TEventKind::ekBrush, 12}),
                         [](const ::testing::TestParamInfo<TLiveCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
