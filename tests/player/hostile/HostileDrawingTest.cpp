// The drawing layer given geometry no recording would hold: coordinates far
// beyond any device (up to 1e12 and beyond the 32-bit range) and values
// that are no numbers. Far geometry must be cut, not handed to the raster or
// the painter, and what reaches the device must land where the true figure
// runs; geometry of no number is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "shared/uSmoothPen.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kBlack = 0xFF000000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Surface {
  TBitmap32 bmp;
  TGPGraphics g;
  explicit Surface(int w = 100, int h = 100) : bmp(w, h), g(bmp) {
    bmp.Clear(kWhite);
    g.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  }
  bool Inked(int x, int y) const { return RedOf(bmp.PixelS(x, y)) < 128; }
  bool Clean() const {
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (bmp.PixelS(x, y) != kWhite) return false;
    return true;
  }
};

TGPPen Pen(float width, bool round) {
  TGPPen pen(kBlack, width);
  if (round) {
    pen.SetStartCap(TLineCap::LineCapRound);
    pen.SetEndCap(TLineCap::LineCapRound);
    pen.SetLineJoin(TLineJoin::LineJoinRound);
  }
  return pen;
}

// Every way a line is stroked (round polylines into the pixels, the round
// capsule, the painter's stroker), under a plain, a scaling and a turning
// transform; each line runs from near the device to 1e12 pixels away.
TEST(HostileDrawing, LinesReachingFarOffTheDeviceDrawWhereTheyRun) {
  struct PenCase {
    const char* name;
    float width;
    bool round;
    bool polyline;
  };
  const PenCase pens[] = {{"round polyline", 5, true, true},
                          {"round line", 5, true, false},
                          {"flat line", 3, false, false},
                          {"wide flat polyline", 9, false, true}};
  for (const PenCase& p : pens) {
    for (int transform = 0; transform < 3; ++transform) {
      SCOPED_TRACE(std::string(p.name) + " transform " + std::to_string(transform));
      Surface s;
      if (transform == 1) s.g.ScaleTransform(0.5f, 0.5f);
      if (transform == 2) {
        // A quarter turn about the device's centre: the diagonal maps onto the other diagonal.
        s.g.TranslateTransform(-50, -50);
        s.g.RotateTransform(90, TMatrixOrder::MatrixOrderAppend);
        s.g.TranslateTransform(50, 50, TMatrixOrder::MatrixOrderAppend);
      }
      const float k = transform == 1 ? 2.0f : 1.0f;  // world units per pixel
      TGPGraphicsPath path;
      path.AddLine(10 * k, 10 * k, 1e12f, 1e12f);
      if (p.polyline) path.AddLine(1e12f, 1e12f, 1e12f, -1e12f);
      s.g.DrawPath(Pen(p.width, p.round), path);
      if (transform == 2) {
        EXPECT_TRUE(s.Inked(30, 70));
        EXPECT_TRUE(s.Inked(10, 90));
        EXPECT_FALSE(s.Inked(70, 70));
      } else {
        EXPECT_TRUE(s.Inked(50, 50));
        EXPECT_TRUE(s.Inked(95, 95));
        EXPECT_FALSE(s.Inked(50, 30));
        EXPECT_FALSE(s.Inked(5, 5)) << "the line starts at (10, 10)";
      }
    }
  }
  // A line between two far points that crosses the device.
  Surface s;
  s.g.DrawLine(Pen(3, true), -3e9f, 50, 3e9f, 50);
  EXPECT_TRUE(s.Inked(0, 50));
  EXPECT_TRUE(s.Inked(99, 50));
  EXPECT_FALSE(s.Inked(50, 56));
  // One whose middle passes far away draws nothing.
  Surface far;
  far.g.DrawLine(Pen(3, true), -3e9f, -3e9f, 3e9f, -3e9f);
  EXPECT_TRUE(far.Clean());
}

TEST(HostileDrawing, FillsReachingFarOffTheDeviceCoverTheirVisiblePart) {
  // Coordinates are floats: a far corner and a near one, each exact.
  Surface rect;
  TGPGraphicsPath corner;
  corner.AddLine(-1e12f, -1e12f, 50, -1e12f);
  corner.AddLine(50, -1e12f, 50, 50);
  corner.AddLine(50, 50, -1e12f, 50);
  corner.CloseFigure();
  rect.g.FillPath(TGPSolidBrush(kBlack), corner);
  EXPECT_TRUE(rect.Inked(0, 0));
  EXPECT_TRUE(rect.Inked(48, 48));
  EXPECT_FALSE(rect.Inked(52, 30));
  EXPECT_FALSE(rect.Inked(30, 52));

  // A circle of a radius of 2^24 pixels whose lowest point lies at (50, 60):
  // its edge crosses the device as a line; the fill is above it.
  constexpr float kR = 1 << 24;
  Surface circle;
  circle.g.FillEllipse(TGPSolidBrush(kBlack), 50 - kR, 60 - 2 * kR, 2 * kR, 2 * kR);
  EXPECT_TRUE(circle.Inked(50, 58));
  EXPECT_TRUE(circle.Inked(1, 58));
  EXPECT_FALSE(circle.Inked(50, 62));
  // Its outline.
  Surface ring;
  ring.g.DrawEllipse(Pen(4, true), 50 - kR, 60 - 2 * kR, 2 * kR, 2 * kR);
  EXPECT_TRUE(ring.Inked(50, 60));
  EXPECT_FALSE(ring.Inked(50, 50));
  EXPECT_FALSE(ring.Inked(50, 66));
  // A path of a huge closed figure and a near one fills both, each once.
  Surface both;
  TGPGraphicsPath path(TFillMode::FillModeWinding);
  path.AddRectangle({-5e9f, 80, 1e10f, 1e10f});
  path.AddEllipse(10, 10, 20, 20);
  both.g.FillPath(TGPSolidBrush(kBlack), path);
  EXPECT_TRUE(both.Inked(50, 90));
  EXPECT_TRUE(both.Inked(20, 20));
  EXPECT_FALSE(both.Inked(50, 50));
}

TEST(HostileDrawing, GeometryThatIsNoNumberIsRefused) {
  TGPGraphicsPath path;
  path.AddLine(10, 10, 90, 10);
  const int before = path.GetPointCount();
  path.AddLine(kNaN, 10, 90, 90);
  path.AddLine(10, 10, kInf, 90);
  path.AddRectangle({10, 10, kNaN, 5});
  path.AddEllipse(kInf, 0, 10, 10);
  EXPECT_EQ(path.GetPointCount(), before);
  Surface s;
  s.g.DrawPath(Pen(3, true), path);
  EXPECT_TRUE(s.Inked(50, 10));
  EXPECT_FALSE(s.Inked(50, 50));

  // Pens whose width is no number, infinite or negative draw nothing.
  for (float width : {kNaN, kInf, -4.0f, 1e30f}) {
    Surface w;
    EXPECT_EQ(w.g.DrawLine(Pen(width, true), 10, 10, 90, 90), TStatus::InvalidParameter) << width;
    EXPECT_TRUE(w.Clean()) << width;
  }
  // A transform step of no number is left out; the drawing keeps its place.
  Surface t;
  t.g.TranslateTransform(kNaN, 5);
  t.g.ScaleTransform(kInf, 1);
  t.g.RotateTransform(kNaN);
  t.g.FillRectangle(TGPSolidBrush(kBlack), 10, 10, 20, 20);
  EXPECT_TRUE(t.Inked(20, 20));
  EXPECT_FALSE(t.Inked(40, 40));
  // Clips of no number hold nothing; far ones hold the device.
  Surface c;
  c.g.SetClip(TGPRectF{kNaN, 0, 50, 50});
  c.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 100, 100);
  EXPECT_TRUE(c.Clean());
  Surface f;
  f.g.SetClip(TGPRectF{-1e30f, -1e30f, 2e30f, 2e30f});
  f.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 100, 100);
  EXPECT_TRUE(f.Inked(1, 1) && f.Inked(98, 98));
  Surface turned;
  turned.g.RotateTransform(30);
  turned.g.SetClip(TGPRectF{-1e30f, -1e30f, 2e30f, 2e30f});
  turned.g.ResetTransform();
  turned.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 100, 100);
  EXPECT_TRUE(turned.Inked(1, 1) && turned.Inked(98, 98));
  // Text at no number, or far away, draws nothing.
  Surface text;
  const TGPFont font(u"DejaVu Sans", 12);
  EXPECT_EQ(text.g.DrawString(u"far", font, {kNaN, 0}, nullptr, TGPSolidBrush(kBlack)),
            TStatus::InvalidParameter);
  text.g.DrawString(u"far", font, {1e30f, 1e30f}, nullptr, TGPSolidBrush(kBlack));
  EXPECT_TRUE(text.Clean());
}

TEST(HostileDrawing, ImagesStretchedFarBeyondTheDeviceShowTheirMiddle) {
  // Four quadrants; the image stretched to 2^25 pixels with its middle at (50, 50).
  TBitmap32 quadrants(2, 2);
  quadrants.SetPixelS(0, 0, 0xFFFF0000);
  quadrants.SetPixelS(1, 0, 0xFF00FF00);
  quadrants.SetPixelS(0, 1, 0xFF0000FF);
  quadrants.SetPixelS(1, 1, 0xFF000000);
  const auto file = test::FreshDir("hostile-image") / "quadrants.png";
  ASSERT_TRUE(quadrants.SaveToFile(file));
  const TGPImage image(file);
  // The device sits on the middle of one image pixel in turn: smoothing
  // shows that pixel's colour pure there.
  constexpr float kSize = 1 << 25;
  const struct {
    float x, y;
    TColor32 want;
  } quarters[] = {{50 - kSize / 4, 50 - kSize / 4, 0xFFFF0000},
                  {50 - 3 * kSize / 4, 50 - kSize / 4, 0xFF00FF00},
                  {50 - kSize / 4, 50 - 3 * kSize / 4, 0xFF0000FF},
                  {50 - 3 * kSize / 4, 50 - 3 * kSize / 4, kBlack}};
  for (const auto& q : quarters) {
    Surface s;
    EXPECT_EQ(s.g.DrawImage(image, q.x, q.y, kSize, kSize), TStatus::Ok);
    EXPECT_EQ(s.bmp.PixelS(10, 10), q.want);
    EXPECT_EQ(s.bmp.PixelS(90, 90), q.want);
  }
  Surface s;
  EXPECT_EQ(s.g.DrawImage(image, kNaN, 0, 10, 10), TStatus::InvalidParameter);

  // A bitmap stretched to a target larger than any memory draws the part that lands.
  TBitmap32 dst(100, 100);
  dst.Clear(kWhite);
  quadrants.StretchDrawTo(dst, -1000000000, -1000000000, 2000000000, 2000000000);
  EXPECT_EQ(dst.PixelS(10, 10), 0xFF000000u) << "the bottom-right quarter lands on the whole device";
}

TEST(HostileDrawing, BitmapCopiesFromFarOffPositionsCopyNothing) {
  TBitmap32 src(50, 50), dst(50, 50);
  src.Clear(0xFF123456);
  dst.Clear(kWhite);
  const int far[] = {INT32_MIN, INT32_MIN + 1, -1000000000, 1000000000, INT32_MAX - 1, INT32_MAX};
  for (int a : far)
    for (int b : far) {
      src.DrawTo(dst, a, b, 0, 0, INT32_MAX, INT32_MAX);
      src.DrawTo(dst, 0, 0, a, b, INT32_MAX, INT32_MAX);
      src.DrawTo(dst, a, 0, b, 0, 10, 10);
    }
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(dst.PixelS(x, y), kWhite) << x << "," << y;
  // A copy starting far to the left but reaching in is clipped to what lands.
  src.DrawTo(dst, -10, 0, 0, 0, 20, 20);
  EXPECT_EQ(dst.PixelS(5, 5), 0xFF123456u);
  EXPECT_EQ(dst.PixelS(15, 5), kWhite);
}

TEST(HostileDrawing, ATabletBrushOfAbsurdPressureEnds) {
  // A pressure of 1e30 would paint dabs of every radius up to it, each
  // radius one more than the last: the walk is held at the ink's reach.
  TBitmap32 bmp(100, 100);
  bmp.Clear(kWhite);
  TGPGraphics g(bmp);
  TSmoothPen pen(TSmoothPenVariant::Player);
  pen.PenKind = TPenKind::pkBrushPen;
  pen.isTablet = true;
  pen.PenWidth = 4;
  pen.PenColor = 0;
  pen.Down_Pen(&g, 10, 10);
  const auto start = std::chrono::steady_clock::now();
  for (int x = 11; x < 40; ++x) {
    pen.NewPressLineSize = 1e30L;
    pen.Move_Pen(x, 10, false, false);
    pen.OldPressLineSize = pen.NewPressLineSize;
  }
  pen.Up_Pen(40, 10, false);
  RecordProperty(
      "seconds",
      std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
  int inked = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) inked += bmp.PixelS(x, y) != kWhite;
  EXPECT_GT(inked, 0);
}

}  // namespace
}  // namespace veltra::platform
