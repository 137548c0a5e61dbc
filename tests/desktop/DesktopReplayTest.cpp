// The strokes drawn over the desktop replayed onto the captured page: pen
// strokes in their colours, deleted ones left out, eraser strokes giving
// back the screenshot (frame included) under what was drawn before them
// only, and an eraser's tap wiping a box as it did on the screen.
#include <gtest/gtest.h>

#include <QColor>

#include "board/desktop/DesktopReplay.h"

namespace veltra {
namespace {

using platform::TBitmap32;

constexpr QRgb kDesk = 0xFF208040;   // the screenshot
constexpr QRgb kFrame = 0xFF404040;  // its frame

QColor At(const TBitmap32& b, int x, int y) {
  return QColor::fromRgba(b.PixelS(x, y)).toRgb();
}

class Drawing {
 public:
  void Pen(TColor color, int width, std::vector<TMyPoint> points, bool deleted = false) {
    Add(TEventKind::ekFree, color, width, deleted);
    Points(pens, points);
  }
  void Eraser(int width, std::vector<TMyPoint> points) {
    Add(TEventKind::ekFreeEraser, 0, width, false);
    Points(erasers, points);
  }
  void ReplayOnto(TBitmap32& page, const TBitmap32& back) const {
    ReplayDesktopDrawing(page, back, TDesktopDrawing{masters, details, pens, erasers});
  }

 private:
  void Add(TEventKind kind, TColor color, int width, bool deleted) {
    auto M = std::make_unique<TEventMaster>();
    M->Kind = kind;
    M->EventID = static_cast<uint16_t>(masters.size());
    auto D = std::make_unique<TEventDetail>();
    D->EventID = M->EventID;
    D->PenColor = color;
    D->PenWidth = static_cast<int16_t>(width);
    D->Deleted = deleted;
    masters.push_back(std::move(M));
    details.push_back(std::move(D));
  }
  void Points(TObjectList<TFreePenPoints>& list, const std::vector<TMyPoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      auto P = std::make_unique<TFreePenPoints>();
      P->EventID = masters.back()->EventID;
      P->MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == points.size() ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      P->oP = P->mP = points[i];
      list.push_back(std::move(P));
    }
  }
  TObjectList<TEventMaster> masters;
  TObjectList<TEventDetail> details;
  TObjectList<TFreePenPoints> pens, erasers;
};

// A line of points a pen would report, one every 4 pixels.
std::vector<TMyPoint> Line(int x1, int y1, int x2, int y2) {
  std::vector<TMyPoint> out;
  const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) / 4;
  for (int i = 0; i <= n; ++i) out.push_back(TMyPoint{x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n});
  for (int i = 0; i < 3; ++i) out.push_back(TMyPoint{x2, y2});  // the pen rests at the end
  return out;
}

TEST(DesktopReplay, PensDrawErasersGiveBackTheScreenshotUnderEarlierStrokesOnly) {
  TBitmap32 back(300, 120);
  back.Clear(kFrame);
  back.FillRectS(15, 15, 285, 105, kDesk);
  TBitmap32 page;
  page.Assign(back);

  const TColor red = 0x0000FF, blue = 0xFF0000;
  Drawing d;
  d.Pen(red, 8, Line(4, 60, 290, 60));                // across the frame too
  d.Pen(blue, 8, Line(30, 80, 270, 80), true);        // deleted over the desktop
  d.Eraser(40, {{80, 60}, {100, 60}, {120, 60}, {120, 60}});
  d.Eraser(40, {{4, 60}, {4, 60}});                   // a tap on the frame
  d.Eraser(20, {{200, 60}, {200, 60}});               // a tap on the desktop
  d.Pen(red, 8, Line(100, 30, 100, 100));             // after the eraser
  d.ReplayOnto(page, back);

  EXPECT_EQ(At(page, 160, 60), QColor(255, 0, 0));
  EXPECT_EQ(At(page, 50, 60), QColor(255, 0, 0));
  EXPECT_EQ(At(page, 150, 80), QColor(kDesk)) << "a deleted stroke came back";
  EXPECT_EQ(At(page, 90, 60), QColor(kDesk));   // erased back to the desktop
  EXPECT_EQ(At(page, 100, 60), QColor(255, 0, 0));  // drawn after the eraser
  EXPECT_EQ(At(page, 100, 35), QColor(255, 0, 0));
  EXPECT_EQ(At(page, 4, 60), QColor(kFrame));    // the frame stays under an eraser
  EXPECT_EQ(At(page, 200, 60), QColor(kDesk));   // a tap wipes its box
  EXPECT_EQ(At(page, 212, 60), QColor(255, 0, 0));  // and no more
  EXPECT_EQ(At(page, 10, 10), QColor(kFrame));
}

TEST(DesktopReplay, AStrokeWithoutItsUpStillShowsAndStrayPointsAreIgnored) {
  TBitmap32 back(100, 100);
  back.Clear(kDesk);
  TBitmap32 page;
  page.Assign(back);
  TObjectList<TEventMaster> masters;
  TObjectList<TEventDetail> details;
  TObjectList<TFreePenPoints> pens, erasers;
  auto M = std::make_unique<TEventMaster>();
  M->Kind = TEventKind::ekFree;
  auto D = std::make_unique<TEventDetail>();
  D->PenColor = 0x0000FF;
  D->PenWidth = 6;
  masters.push_back(std::move(M));
  details.push_back(std::move(D));
  // A move before any down, then a stroke cut off by the capture.
  for (auto [a, x] : {std::pair{TMouseBtn::mobMove, 90}, {TMouseBtn::mobDown, 20}, {TMouseBtn::mobMove, 40},
                      {TMouseBtn::mobMove, 60}, {TMouseBtn::mobMove, 60}}) {
    auto P = std::make_unique<TFreePenPoints>();
    P->MouseAction = a;
    P->oP = TMyPoint{x, 50};
    pens.push_back(std::move(P));
  }
  ReplayDesktopDrawing(page, back, TDesktopDrawing{masters, details, pens, erasers});
  EXPECT_EQ(At(page, 20, 50), QColor(255, 0, 0));
  EXPECT_EQ(At(page, 30, 50), QColor(255, 0, 0));
  EXPECT_EQ(At(page, 90, 50), QColor(kDesk));
}

}  // namespace
}  // namespace veltra
