// A recorded lesson whose note holds a phone photo under the writing: the
// viewer pauses and clicks the position bar past the photo's time, and the
// note view shows the photo with the stroke over it; a jump back before it
// clears it, and a jump onto it again shows it again.
#include <QBuffer>
#include <QTest>

#include "player-open/PlayerFixture.h"
#include "player/uPlayerMain.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace PhotoPlayerTest {

constexpr int kNoteW = 1024, kNoteH = 768;
constexpr QRect kPhotoAt(112, 84, 800, 600);
constexpr float kPhotoTime = 2, kStrokeTime = 3;

QRgb PhotoColour(double fx, double fy) {
  return qRgb(static_cast<int>(fx * 255), static_cast<int>(fy * 255), 128);
}

std::string PhotoJpeg() {
  QImage image(3000, 2000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = PhotoColour(x / 3000.0, y / 2000.0);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes.toStdString();
}

// Where a note point lies in a view: the note fitted into it keeping its
// shape and centred.
QPoint ViewPoint(QSize view, double x, double y) {
  const double k = std::min(view.width() / double(kNoteW), view.height() / double(kNoteH));
  const double left = (view.width() - kNoteW * k) / 2, top = (view.height() - kNoteH * k) / 2;
  return QPoint(static_cast<int>(left + x * k), static_cast<int>(top + y * k));
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The photo shows at three places of its frame away from the stroke.
bool PhotoShows(const QImage& shot) {
  for (const auto& [fx, fy] : {std::pair{0.1, 0.1}, {0.5, 0.25}, {0.85, 0.8}}) {
    const QPoint at = ViewPoint(shot.size(), kPhotoAt.left() + fx * kPhotoAt.width(),
                                kPhotoAt.top() + fy * kPhotoAt.height());
    if (!Near(shot.pixel(at), PhotoColour(fx, fy), 16)) return false;
  }
  return true;
}

bool StrokeShows(const QImage& shot) {
  const QPoint c = ViewPoint(shot.size(), 512, 500);
  for (int dy = -2; dy <= 2; ++dy) {
    const QRgb p = shot.pixel(c + QPoint(0, dy));
    if (qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110) return true;
  }
  return false;
}

class PhotoPlayer : public PlayerTest {
 protected:
  void ClickBar(double fraction) {
    auto* bar = window->jtMediaTracker;
    const QPoint at(static_cast<int>(bar->width() * fraction), bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
  }
};

TEST_F(PhotoPlayer, AJumpOntoANoteWithAPhotoShowsThePhotoUnderTheWriting) {
  Lesson43 lesson;
  lesson.NoteWidth = kNoteW;
  lesson.NoteHeight = kNoteH;
  lesson.Seconds = 10;
  lesson.Pictures = {{.Pos = kPhotoTime,
                      .X = kPhotoAt.x(),
                      .Y = kPhotoAt.y(),
                      .Width = kPhotoAt.width(),
                      .Height = kPhotoAt.height(),
                      .File = "photo.jpg",
                      .Bytes = PhotoJpeg()}};
  lesson.Strokes = {{.Start = kStrokeTime, .X0 = 312, .Y0 = 500, .X1 = 712, .Y1 = 500, .Width = 12}};
  const auto file = PackContents("photo-lesson.vlt", Lesson43Files(lesson));

  auto& w = Start();
  w.OpenFile(file.u16string());
  ASSERT_TRUE(WaitMediaOpen());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 3; }, 15000));
  QTest::mouseClick(w.btnPlay, Qt::LeftButton, Qt::NoModifier, w.btnPlay->rect().center());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == 2; }, 5000)) << "pause";

  const auto view = [&] { return w.pbBig->grab().toImage(); };
  // Onto the note past the photo and the stroke.
  ClickBar(0.7);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > kStrokeTime + 1; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return PhotoShows(view()) && StrokeShows(view()); }, 5000))
      << "the photo and the stroke over it";

  // Back before the photo: the note is bare; onto it again: it shows again.
  ClickBar(0.05);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() < kPhotoTime - 0.5; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return !PhotoShows(view()); }, 5000)) << "the photo is gone before its time";
  ClickBar(0.6);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->Position() > kStrokeTime + 1; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return PhotoShows(view()) && StrokeShows(view()); }, 5000)) << "shown again";
}

}  // namespace PhotoPlayerTest
}  // namespace veltra::test
