// TGPGraphics and its pens, brushes, paths and images, checked at known
// pixels: pixel-centre addressing, caps and joins, fill rules, clips,
// transforms, images, text and the Windows colour conversion.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kBlack = 0xFF000000;

// How much black covers a pixel of a white bitmap, 0 to 1.
double Ink(const TBitmap32& bmp, int x, int y) {
  return (255 - RedOf(bmp.PixelS(x, y))) / 255.0;
}

struct Surface {
  TBitmap32 bmp;
  TGPGraphics g;
  explicit Surface(int w = 80, int h = 80, bool antialias = true) : bmp(w, h), g(bmp) {
    bmp.Clear(kWhite);
    g.SetSmoothingMode(antialias ? TSmoothingMode::SmoothingModeAntiAlias
                                 : TSmoothingMode::SmoothingModeNone);
  }
};

TGPPen RoundPen(float width, TColor32 color = kBlack) {
  TGPPen pen(color, width);
  pen.SetStartCap(TLineCap::LineCapRound);
  pen.SetEndCap(TLineCap::LineCapRound);
  pen.SetLineJoin(TLineJoin::LineJoinRound);
  return pen;
}

TEST(GdiPlusColors, WindowsColoursBecomeArgbWithRedFromTheLowByte) {
  EXPECT_EQ(ColorRefToARGB(0x00336699, 127), 0x7F996633u);
  EXPECT_EQ(ColorRefToARGB(0xAA0000FF, 255), 0xFFFF0000u);  // the high byte of a Windows colour is ignored
  EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x01020304u);

  Surface s;
  s.g.FillRectangle(TGPSolidBrush(ColorRefToARGB(0x000000FF, 255)), 10, 10, 20, 20);
  const TColor32 p = s.bmp.PixelS(20, 20);
  EXPECT_EQ(RedOf(p), 255);
  EXPECT_EQ(GreenOf(p), 0);
  EXPECT_EQ(BlueOf(p), 0);
}

TEST(GdiPlusGeometry, IntegerCoordinatesAddressPixelCentres) {
  Surface s;
  s.g.DrawLine(TGPPen(kBlack, 1), 10, 20, 40, 20);
  EXPECT_NEAR(Ink(s.bmp, 25, 20), 1.0, 0.02);  // the one-pixel line fills row 20 exactly
  EXPECT_NEAR(Ink(s.bmp, 25, 19), 0.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 25, 21), 0.0, 0.02);

  // An anti-aliased rectangle from 10 to 14 covers half of pixels 10 and 14.
  s.g.FillRectangle(TGPSolidBrush(kBlack), 10, 40, 4, 20);
  EXPECT_NEAR(Ink(s.bmp, 9, 50), 0.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 10, 50), 0.5, 0.05);
  EXPECT_NEAR(Ink(s.bmp, 12, 50), 1.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 14, 50), 0.5, 0.05);
  EXPECT_NEAR(Ink(s.bmp, 15, 50), 0.0, 0.02);

  // Without anti-aliasing the same rectangle takes the pixels 10 to 13.
  Surface a(80, 80, false);
  a.g.FillRectangle(TGPSolidBrush(kBlack), 10, 40, 4, 20);
  EXPECT_EQ(Ink(a.bmp, 9, 50), 0.0);
  EXPECT_EQ(Ink(a.bmp, 10, 50), 1.0);
  EXPECT_EQ(Ink(a.bmp, 13, 50), 1.0);
  EXPECT_EQ(Ink(a.bmp, 14, 50), 0.0);
}

TEST(GdiPlusGeometry, RoundCapsAndJoinsAreRound) {
  Surface s;
  // Width 8 along y = 20 from x = 10 to 30: the caps reach 4 pixels past the ends.
  s.g.DrawLine(RoundPen(8), 10, 20, 30, 20);
  EXPECT_NEAR(Ink(s.bmp, 7, 20), 1.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 33, 20), 1.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 5, 20), 0.0, 0.02);
  // The corner (7, 17) lies 4.24 from the end point: a square cap would cover it, a round one barely.
  EXPECT_LT(Ink(s.bmp, 7, 17), 0.3);
  EXPECT_NEAR(Ink(s.bmp, 9, 17), 1.0, 0.02);  // wholly within 4 of the end point

  // The same line with flat caps stops at the end points.
  Surface f;
  f.g.DrawLine(TGPPen(kBlack, 8), 10, 20, 30, 20);
  EXPECT_NEAR(Ink(f.bmp, 8, 20), 0.0, 0.02);

  // A round join: the outer corner of a right angle stays empty where a miter would fill it.
  Surface j;
  TGPGraphicsPath corner;
  corner.AddLine(10, 10, 30, 10);
  corner.AddLine(30, 10, 30, 30);
  j.g.DrawPath(RoundPen(10), corner);
  EXPECT_NEAR(Ink(j.bmp, 20, 10), 1.0, 0.02);
  EXPECT_LT(Ink(j.bmp, 34, 6), 0.3);
  TGPPen miter(kBlack, 10);
  Surface m;
  m.g.DrawPath(miter, corner);
  EXPECT_NEAR(Ink(m.bmp, 34, 6), 1.0, 0.05);
}

// Round-capped lines and filled ellipses are what the pens paint most; each
// pixel must be covered as much as the shape's true area covers it. The
// coverage is counted here on a 32 x 32 grid inside each pixel.
double TrueCoverage(int x, int y, const std::function<bool(double, double)>& inside) {
  constexpr int n = 32;
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) count += inside(x - 0.5 + (i + 0.5) / n, y - 0.5 + (j + 0.5) / n);
  return count / double(n * n);
}

double WorstError(const TBitmap32& bmp, const std::function<bool(double, double)>& inside) {
  double worst = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      worst = std::max(worst, std::abs(Ink(bmp, x, y) - TrueCoverage(x, y, inside)));
  return worst;
}

TEST(GdiPlusGeometry, RoundCappedLinesAndEllipsesCoverPixelsByTheirArea) {
  struct Case {
    double x1, y1, x2, y2, width, angle;
  };
  const Case cases[] = {{10, 40, 70, 40, 6, 0},
                        {12.3, 15.7, 61.1, 66.4, 3, 0},
                        {40, 10, 38, 70, 11, 0},
                        {20, 20, 60, 30, 5, 33},
                        {30.5, 30, 31.5, 31, 9, 0}};
  for (const Case& c : cases) {
    Surface line;
    // Turned about (40, 40); the true shape is turned here by hand.
    line.g.TranslateTransform(-40, -40, TMatrixOrder::MatrixOrderAppend);
    line.g.RotateTransform(static_cast<float>(c.angle), TMatrixOrder::MatrixOrderAppend);
    line.g.TranslateTransform(40, 40, TMatrixOrder::MatrixOrderAppend);
    line.g.DrawLine(RoundPen(static_cast<float>(c.width)), static_cast<float>(c.x1), static_cast<float>(c.y1),
                    static_cast<float>(c.x2), static_cast<float>(c.y2));
    const double a = c.angle * M_PI / 180;
    auto turn = [&](double x, double y) {
      return std::pair{40 + (x - 40) * std::cos(a) - (y - 40) * std::sin(a),
                       40 + (x - 40) * std::sin(a) + (y - 40) * std::cos(a)};
    };
    const auto [ax, ay] = turn(c.x1, c.y1);
    const auto [bx, by] = turn(c.x2, c.y2);
    auto inCapsule = [&](double px, double py) {
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      return std::hypot(px - ax - t * dx, py - ay - t * dy) <= c.width / 2;
    };
    EXPECT_LT(WorstError(line.bmp, inCapsule), 0.03) << c.x1 << "," << c.y1 << " w" << c.width;

    Surface ellipse;
    const double w = c.width * 3, h = c.width * 2;
    ellipse.g.FillEllipse(TGPSolidBrush(kBlack), static_cast<float>(c.x1), static_cast<float>(c.y1),
                          static_cast<float>(w), static_cast<float>(h));
    auto inEllipse = [&](double px, double py) {
      const double u = (px - c.x1 - w / 2) / (w / 2), v = (py - c.y1 - h / 2) / (h / 2);
      return u * u + v * v <= 1;
    };
    EXPECT_LT(WorstError(ellipse.bmp, inEllipse), 0.03) << c.x1 << "," << c.y1;
  }
}

TEST(GdiPlusGeometry, AZeroLengthLineDrawsNothing) {
  Surface s;
  s.g.DrawLine(RoundPen(10), 40, 40, 40, 40);
  TGPGraphicsPath path;
  path.AddLine(20, 20, 20, 20);
  s.g.DrawPath(RoundPen(10), path);
  for (auto [x, y] : {std::pair{40, 40}, {20, 20}}) EXPECT_EQ(s.bmp.PixelS(x, y), kWhite);

  // A path that also moves still draws its moving figure.
  path.StartFigure();
  path.AddLine(50, 60, 70, 60);
  s.g.DrawPath(RoundPen(4), path);
  EXPECT_EQ(s.bmp.PixelS(20, 20), kWhite);
  EXPECT_NEAR(Ink(s.bmp, 60, 60), 1.0, 0.02);
}

TEST(GdiPlusGeometry, FillModeDecidesWhetherNestedFiguresLeaveAHole) {
  struct Case {
    TFillMode mode;
    double centreInk;
  };
  for (const Case& c : {Case{TFillMode::FillModeAlternate, 0.0}, Case{TFillMode::FillModeWinding, 1.0}}) {
    Surface s;
    TGPGraphicsPath path(c.mode);
    path.AddRectangle({10, 10, 40, 40});
    path.AddRectangle({20, 20, 20, 20});
    s.g.FillPath(TGPSolidBrush(kBlack), path);
    EXPECT_NEAR(Ink(s.bmp, 15, 15), 1.0, 0.02);
    EXPECT_NEAR(Ink(s.bmp, 30, 30), c.centreInk, 0.02) << static_cast<int>(c.mode);
  }
}

TEST(GdiPlusPath, LinesJoinIntoOneFigureAndResetEmptiesIt) {
  TGPGraphicsPath path(TFillMode::FillModeWinding);
  path.AddLine(1, 2, 3, 4);
  path.AddLine(3, 4, 5, 6);   // continues: no repeated point
  path.AddLine(7, 8, 9, 10);  // a gap is bridged by the figure
  const std::vector<TGPPointF> expected = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
  EXPECT_EQ(path.GetPathPoints(), expected);
  const TGPRectF bounds = path.GetBounds();
  EXPECT_EQ(bounds, (TGPRectF{1, 2, 8, 8}));

  path.Reset();
  EXPECT_EQ(path.GetPointCount(), 0);
  EXPECT_EQ(path.GetFillMode(), TFillMode::FillModeAlternate);
  path.AddEllipse(10, 20, 30, 40);
  const TGPRectF e = path.GetBounds();
  EXPECT_NEAR(e.X, 10, 1e-3);
  EXPECT_NEAR(e.Y, 20, 1e-3);
  EXPECT_NEAR(e.Width, 30, 1e-3);
  EXPECT_NEAR(e.Height, 40, 1e-3);
}

TEST(GdiPlusClip, AnExcludedPathStaysUntouchedAndTheClipStaysInPixels) {
  Surface s;
  TGPGraphicsPath hole(TFillMode::FillModeWinding);
  hole.AddRectangle({20, 20, 10, 10});
  hole.AddRectangle({25, 25, 10, 10});  // overlapping: both count under the winding rule
  s.g.SetClip(hole, TCombineMode::CombineModeExclude);
  s.g.TranslateTransform(5, 0);  // moves what is drawn, not the clip
  s.g.FillRectangle(TGPSolidBrush(kBlack), -5, 0, 80, 80);
  EXPECT_EQ(s.bmp.PixelS(20, 20), kWhite);
  EXPECT_EQ(s.bmp.PixelS(29, 29), kWhite);
  EXPECT_EQ(s.bmp.PixelS(34, 34), kWhite);
  EXPECT_EQ(s.bmp.PixelS(19, 20), kBlack);
  EXPECT_EQ(s.bmp.PixelS(35, 34), kBlack);
  EXPECT_EQ(s.bmp.PixelS(31, 22), kBlack);

  s.g.ResetClip();
  s.g.FillRectangle(TGPSolidBrush(kBlack), -5, 0, 80, 80);
  EXPECT_EQ(s.bmp.PixelS(25, 25), kBlack);
}

// Clip masks are rasterised by a painter each thread keeps: what one clip
// left behind (its transform, its clip, its pixels) must not reach the next.
TEST(GdiPlusClip, APathClipCutsTheSamePixelsWhateverClipsWereMadeBefore) {
  struct Clip {
    const char* name;
    int size;
    std::function<void(TGPGraphics&)> set;
  };
  const auto path = [](auto add, TCombineMode mode, float angle = 0, float scale = 1) {
    return [=](TGPGraphics& g) {
      TGPGraphicsPath p(TFillMode::FillModeWinding);
      add(p);
      g.TranslateTransform(40, 40);
      g.RotateTransform(angle);
      g.ScaleTransform(scale, scale);
      g.SetClip(TGPRectF{3, 3, 70, 70});
      g.SetClip(p, mode);
      g.ResetTransform();
    };
  };
  const auto bars = [](TGPGraphicsPath& p) {
    p.AddRectangle({-30, -5.5f, 60, 11});
    p.AddRectangle({-4.25f, -33, 8.5f, 50});
  };
  const auto disc = [](TGPGraphicsPath& p) { p.AddEllipse(-25, -20, 50, 40); };
  const auto wide = [](TGPGraphicsPath& p) { p.AddRectangle({-400, -300, 800, 600}); };
  const std::vector<Clip> clips = {
      {"bars cut out", 80, path(bars, TCombineMode::CombineModeExclude)},
      {"bars turned, kept", 80, path(bars, TCombineMode::CombineModeIntersect, 33)},
      {"disc zoomed, cut out", 80, path(disc, TCombineMode::CombineModeExclude, 0, 1.37f)},
      {"disc turned, kept", 80, path(disc, TCombineMode::CombineModeIntersect, -71, 0.8f)},
      {"page-wide, turned", 1100, path(wide, TCombineMode::CombineModeExclude, 12)},
      {"page-wide, replaced", 1100, path(wide, TCombineMode::CombineModeReplace, 45, 0.5f)},
  };
  const auto paint = [](const Clip& c) {
    Surface s(c.size, c.size);
    c.set(s.g);
    s.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, static_cast<float>(c.size), static_cast<float>(c.size));
    return s.bmp.Image().copy();
  };
  std::vector<QImage> alone;
  for (const Clip& c : clips) alone.push_back(paint(c));
  // Every order of two: the second clip's pixels are those it has alone.
  for (std::size_t a = 0; a < clips.size(); ++a)
    for (std::size_t b = 0; b < clips.size(); ++b) {
      (void)paint(clips[a]);
      EXPECT_EQ(paint(clips[b]), alone[b]) << clips[b].name << " after " << clips[a].name;
    }
}

TEST(GdiPlusClip, VisibleClipBoundsAreTheReachableDeviceInWorldCoordinates) {
  // Anti-aliased drawing addresses pixel centres: device pixel x covers world x - 0.5 .. x + 0.5.
  struct Case {
    const char* name;
    std::function<void(TGPGraphics&)> set;
    TGPRectF expected;
  };
  const Case cases[] = {
      {"plain", [](TGPGraphics&) {}, {-0.5f, -0.5f, 80, 60}},
      {"moved", [](TGPGraphics& g) { g.TranslateTransform(-1000, 20); }, {999.5f, -20.5f, 80, 60}},
      {"scaled", [](TGPGraphics& g) { g.ScaleTransform(2, 4); }, {-0.25f, -0.125f, 40, 15}},
      {"clipped", [](TGPGraphics& g) { g.SetClip(TGPRectF{10, 20, 30, 5}); }, {9.5f, 19.5f, 30, 5}},
      {"nothing left", [](TGPGraphics& g) { g.SetClip(TGPRectF{0, 0, 80, 60}, TCombineMode::CombineModeExclude); },
       {0, 0, 0, 0}},
      {"collapsed", [](TGPGraphics& g) { g.ScaleTransform(0, 1); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Surface s(80, 60);
    c.set(s.g);
    const TGPRectF r = s.g.GetVisibleClipBounds();
    EXPECT_NEAR(r.X, c.expected.X, 1e-4) << c.name;
    EXPECT_NEAR(r.Y, c.expected.Y, 1e-4) << c.name;
    EXPECT_NEAR(r.Width, c.expected.Width, 1e-4) << c.name;
    EXPECT_NEAR(r.Height, c.expected.Height, 1e-4) << c.name;
  }
}

TEST(GdiPlusTransform, AppendedStepsTurnDrawingAboutACentre) {
  Surface s;
  // Turn by 90 degrees about (40, 40): a horizontal line becomes a vertical one.
  s.g.TranslateTransform(-40, -40, TMatrixOrder::MatrixOrderAppend);
  s.g.RotateTransform(90, TMatrixOrder::MatrixOrderAppend);
  s.g.TranslateTransform(40, 40, TMatrixOrder::MatrixOrderAppend);
  s.g.DrawLine(TGPPen(kBlack, 3), 20, 40, 60, 40);
  EXPECT_NEAR(Ink(s.bmp, 40, 25), 1.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 40, 55), 1.0, 0.02);
  EXPECT_NEAR(Ink(s.bmp, 25, 40), 0.0, 0.02);

  s.g.ResetTransform();
  s.g.DrawLine(TGPPen(kBlack, 3), 20, 70, 60, 70);
  EXPECT_NEAR(Ink(s.bmp, 25, 70), 1.0, 0.02);
}

TEST(GdiPlusRectClip, KeepsThePixelsWhoseCentresLieInsideAndFollowsTheTransform) {
  Surface s(100, 100);
  s.g.SetClip(TGPRectF{10, 20, 30, 10});
  s.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 100, 100);
  EXPECT_EQ(s.bmp.PixelS(10, 20), kBlack);
  EXPECT_EQ(s.bmp.PixelS(39, 29), kBlack);
  EXPECT_EQ(s.bmp.PixelS(9, 25), kWhite);
  EXPECT_EQ(s.bmp.PixelS(40, 25), kWhite);
  EXPECT_EQ(s.bmp.PixelS(20, 30), kWhite);

  // Under a turn the rectangle turns too: a square about (50, 50) set at 45
  // degrees keeps its centre and loses its corners.
  Surface t(100, 100);
  t.g.TranslateTransform(-50, -50, TMatrixOrder::MatrixOrderAppend);
  t.g.RotateTransform(45, TMatrixOrder::MatrixOrderAppend);
  t.g.TranslateTransform(50, 50, TMatrixOrder::MatrixOrderAppend);
  t.g.SetClip(TGPRectF{30, 30, 40, 40});
  t.g.ResetTransform();
  t.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 100, 100);
  EXPECT_EQ(t.bmp.PixelS(50, 50), kBlack);
  EXPECT_EQ(t.bmp.PixelS(50, 25), kBlack);  // a tip of the turned square
  EXPECT_EQ(t.bmp.PixelS(32, 32), kWhite);  // a corner of the upright one
}

TEST(GdiPlusTransform, ScaleStretchesWhatIsDrawnAppendedOrPrepended) {
  Surface s(100, 100);
  s.g.ScaleTransform(2, 3);
  s.g.FillRectangle(TGPSolidBrush(kBlack), 10, 10, 10, 10);  // lands on (20..40, 30..60)
  EXPECT_EQ(s.bmp.PixelS(21, 31), kBlack);
  EXPECT_EQ(s.bmp.PixelS(38, 58), kBlack);
  EXPECT_EQ(s.bmp.PixelS(15, 45), kWhite);
  EXPECT_EQ(s.bmp.PixelS(30, 65), kWhite);

  // Appended after a move, the scale also stretches the move.
  Surface a(100, 100);
  a.g.TranslateTransform(10, 0, TMatrixOrder::MatrixOrderAppend);
  a.g.ScaleTransform(2, 1, TMatrixOrder::MatrixOrderAppend);
  a.g.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 5, 5);  // x from 20 to 30
  EXPECT_EQ(a.bmp.PixelS(21, 2), kBlack);
  EXPECT_EQ(a.bmp.PixelS(18, 2), kWhite);
}

TEST(GdiPlusGraphics, GraphicsSharingABitmapKeepTheirOwnStateBetweenPixelAccess) {
  TBitmap32 bmp(60, 60);
  bmp.Clear(kWhite);
  TGPGraphics clipped(bmp), moved(bmp);
  TGPGraphicsPath left;
  left.AddRectangle({0, 0, 30, 60});
  clipped.SetClip(left, TCombineMode::CombineModeReplace);
  moved.TranslateTransform(0, 40);

  clipped.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 60, 10);
  EXPECT_EQ(bmp.PixelS(10, 5), kBlack);
  EXPECT_EQ(bmp.PixelS(50, 5), kWhite);
  bmp.SetPixelS(10, 5, 0xFFFF0000);
  moved.FillRectangle(TGPSolidBrush(kBlack), 0, 0, 60, 10);  // lands at y 40..50, unclipped
  EXPECT_EQ(bmp.PixelS(50, 45), kBlack);
  clipped.FillRectangle(TGPSolidBrush(kBlack), 0, 20, 60, 10);
  EXPECT_EQ(bmp.PixelS(10, 25), kBlack);
  EXPECT_EQ(bmp.PixelS(50, 25), kWhite);
  EXPECT_EQ(bmp.PixelS(10, 5), 0xFFFF0000u);
  EXPECT_EQ(bmp.Image().pixel(50, 45), kBlack);
}

class GdiPlusImage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshDir("gp-images");
    QImage img(2, 2, QImage::Format_ARGB32);
    img.setPixel(0, 0, 0xFFFF0000);
    img.setPixel(1, 0, 0xFF00FF00);
    img.setPixel(0, 1, 0xFF0000FF);
    img.setPixel(1, 1, 0xFF000000);
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "quad.png").string())));
  }
  std::filesystem::path dir;
};

TEST_F(GdiPlusImage, AnUnscaledImageIsAnExactCopyAtItsPosition) {
  TGPBitmap image(dir / "quad.png");
  ASSERT_EQ(image.GetLastStatus(), TStatus::Ok);
  EXPECT_EQ(image.GetWidth(), 2);
  Surface s(10, 10);
  EXPECT_EQ(s.g.DrawImage(image, 3, 4, 2, 2), TStatus::Ok);
  EXPECT_EQ(s.bmp.PixelS(3, 4), 0xFFFF0000u);
  EXPECT_EQ(s.bmp.PixelS(4, 4), 0xFF00FF00u);
  EXPECT_EQ(s.bmp.PixelS(3, 5), 0xFF0000FFu);
  EXPECT_EQ(s.bmp.PixelS(4, 5), kBlack);
  EXPECT_EQ(s.bmp.PixelS(2, 4), kWhite);
  EXPECT_EQ(s.bmp.PixelS(5, 5), kWhite);
}

TEST_F(GdiPlusImage, AStretchedImageFillsItsRectangleAndTheAlphaFactorFadesIt) {
  TGPBitmap image(dir / "quad.png");
  Surface s(40, 40);
  s.g.DrawImage(image, 0, 0, 40, 40);
  EXPECT_EQ(s.bmp.PixelS(5, 5), 0xFFFF0000u);
  EXPECT_EQ(s.bmp.PixelS(35, 5), 0xFF00FF00u);
  EXPECT_EQ(s.bmp.PixelS(5, 35), 0xFF0000FFu);
  EXPECT_EQ(s.bmp.PixelS(35, 35), kBlack);

  Surface faded(40, 40);
  TGPImageAttributes half;
  half.SetColorMatrixAlpha(0.5f);
  faded.g.DrawImage(image, {0, 0, 40, 40}, {0, 0, 2, 2}, &half);
  const TColor32 p = faded.bmp.PixelS(35, 35);  // black at half strength over white
  EXPECT_NEAR(RedOf(p), 128, 2);
  // Only the top-left source pixel, stretched over everything.
  Surface part(40, 40);
  part.g.DrawImage(image, {0, 0, 40, 40}, {0, 0, 1, 1}, nullptr);
  EXPECT_EQ(part.bmp.PixelS(35, 35), 0xFFFF0000u);
}

TEST_F(GdiPlusImage, AMissingOrBrokenImageReportsItAndDrawsNothing) {
  test::WriteFile(dir / "broken.png", "garbage");
  struct Case {
    const char* name;
    TStatus status;
  };
  for (const Case& c :
       {Case{"missing.png", TStatus::FileNotFound}, Case{"broken.png", TStatus::UnknownImageFormat}}) {
    TGPBitmap image(dir / c.name);
    EXPECT_EQ(image.GetLastStatus(), c.status) << c.name;
    EXPECT_EQ(image.GetWidth(), 0);
    Surface s(10, 10);
    EXPECT_NE(s.g.DrawImage(image, 0, 0, 10, 10), TStatus::Ok);
    EXPECT_EQ(s.bmp.PixelS(5, 5), kWhite);
  }
}

TEST(GdiPlusText, FarAlignedTextEndsAtItsOrigin) {
  Surface s(200, 60);
  TGPStringFormat format;
  format.SetAlignment(TStringAlignment::StringAlignmentFar);
  s.g.DrawString(u"3/7", TGPFont(u"DejaVu Sans", 28), {150, 10}, &format, TGPSolidBrush(kBlack));
  int inkLeft = 0, inkRight = 0, inkAbove = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      if (Ink(s.bmp, x, y) < 0.5) continue;
      (x < 150 ? inkLeft : inkRight)++;
      if (y < 10) ++inkAbove;
    }
  EXPECT_GT(inkLeft, 50);
  EXPECT_EQ(inkRight, 0);
  EXPECT_EQ(inkAbove, 0);
}

TEST(GdiPlusGraphics, DrawsThroughABorrowedPainterAndLeavesItsStateAlone) {
  QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  QPainter painter(&target);
  painter.setOpacity(0.25);
  {
    TGPGraphics g(painter);
    g.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
    g.DrawLine(TGPPen(kBlack, 1), 5, 10, 35, 10);
  }
  EXPECT_DOUBLE_EQ(painter.opacity(), 0.25);
  painter.end();
  EXPECT_EQ(target.pixel(20, 10), kBlack);  // drawn at full strength on pixel row 10
  EXPECT_EQ(target.pixel(20, 9), kWhite);
}

}  // namespace
}  // namespace veltra::platform
