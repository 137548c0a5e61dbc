// A teacher's project with a phone photo on its page under a thousand
// strokes, opened in the board from its menu: the page shows the photo and
// the strokes at once, and a stroke drawn over the photo with the mouse is
// there on the screen as soon as the pen lifts.
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "board/files/FilesFixture.h"
#include "board/uFloatMain.h"
#include "support/BoardParts.h"
#include "support/BoardProgram.h"
#include "support/WindowDriving.h"

namespace veltra::test {
namespace PhotoBoardTest {

constexpr TColor kBlue = 0x00FF0000;  // Windows colour value
constexpr int kStrokes = 1000;
// Bounds of the waits, generous for a busy 2-core machine: what a user
// calls "at once", not a speed goal (those are the benchmarks').
constexpr int kShowWithinMs = 10000, kInkWithinMs = 3000;

// A photo of 3000 x 2000 that changes smoothly, so that it can be told at
// any place shrunk: red across, green down.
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

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class PhotoBoard : public FilesTest {
 protected:
  // The board on a full-HD screen, as in a classroom.
  TfrmCanvas& StartOnFullHD() {
    board =
        std::make_unique<TfrmCanvas>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    UseOneScreen(*board, QSize(1920, 1080));
    board->show();
    W = board->width();
    H = board->height();
    return *board;
  }

  // Where the photo lies on the page: the middle three quarters.
  [[nodiscard]] QRect PhotoRect() const { return {W / 8, H / 8, 3 * W / 4, 3 * H / 4}; }
  // Stroke i: a short blue line in the photo's right half.
  [[nodiscard]] QLine StrokeLine(int i) const {
    const QRect p = PhotoRect();
    const int rows = 100, columns = kStrokes / rows;
    const int y = p.top() + 10 + (i % rows) * (p.height() - 20) / rows;
    const int x = p.center().x() + 10 + (i / rows) * (p.width() / 2 - 60) / columns;
    return {x, y, x + 40, y};
  }

  // The project as the board saves it: one page of the board's size, the
  // photo on it, the strokes over it.
  fs::path MakeProject() {
    THandProject p;
    TProjectHeader h;
    h.Version = "4.3.0.23";
    h.NoteCount = 1;
    h.FormWidth = W;
    h.FormHeight = H;
    const auto header = EncodeProjectHeader(h);
    p.Members["VLP.dat"] = std::string(header.begin(), header.end());
    const std::string page = "w_240102120000001";
    p.Members["Notes.inx"] = page + ".jpg\r\n";
    p.Members[page + ".jpg"] = THandProject::Jpeg(W, H);
    p.Members["StrData.dat"] = "photo.jpg\r\n";
    p.Members["photo.jpg"] = PhotoJpeg();
    std::string masters, details, points;
    const auto object = [&](TEventKind kind, uint16_t id, QRect r, TColor colour) {
      TEventMaster EM;
      EM.Kind = kind;
      EM.EventID = id;
      EM.NoteName = QString::fromStdString(page).toStdU16String();
      if (kind == TEventKind::ekImage) EM.StrData = 0;
      masters += RecordBytes(ToInfo(EM));
      TEventDetail D;
      D.EventID = id;
      D.osP = D.msP = {r.left(), r.top()};
      D.oeP = D.meP = {r.left() + r.width(), r.top() + r.height()};
      D.OriginRF = D.BoundRF = {r.left(), r.top(), static_cast<uint16_t>(r.width()),
                                static_cast<uint16_t>(r.height())};
      D.NoteWidth = static_cast<uint16_t>(W);
      D.NoteHeight = static_cast<uint16_t>(H);
      D.PenColor = colour;
      D.PenWidth = 3;
      D.Transparent = 255;
      details += RecordBytes(ToInfo(D));
    };
    object(TEventKind::ekImage, 0, PhotoRect(), 0);
    for (int i = 0; i < kStrokes; ++i) {
      const QLine l = StrokeLine(i);
      const auto id = static_cast<uint16_t>(i + 1);
      object(TEventKind::ekFree, id, QRect(l.p1(), l.p2()).normalized(), kBlue);
      for (int k = 0; k < 8; ++k) {
        TFreePenPoints F;
        F.EventID = id;
        F.MouseAction = k == 0 ? TMouseBtn::mobDown : k == 7 ? TMouseBtn::mobUp : TMouseBtn::mobMove;
        F.oP = F.mP = {l.x1() + (l.x2() - l.x1()) * k / 7, l.y1()};
        points += RecordBytes(ToInfo(F));
      }
    }
    p.Members["EM_0.dat"] = masters;
    p.Members["ED_0.dat"] = details;
    p.Members["FreePts_0.dat"] = points;
    return p.Pack("photo-page.vlp");
  }

  TfrmFloatMain& Menu() { return *FloatMainOf(*board); }
  void ChooseFromMenu(QAction* item) {
    TfrmFloatMain& m = Menu();
    QTest::mouseClick(m.imgMain, Qt::RightButton, Qt::NoModifier, m.imgMain->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(m.mnuMenu); })) << "the menu did not open";
    const QRect r = m.mnuMenu->actionGeometry(item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseMove(m.mnuMenu, r.center());
    QTest::mouseClick(m.mnuMenu, Qt::LeftButton, Qt::NoModifier, r.center());
  }

  [[nodiscard]] QImage Screen() const { return PagePaintBox(*board)->grab().toImage(); }

  // The photo shows at the page point, shrunk into its frame.
  [[nodiscard]] bool PhotoShows(const QImage& screen, QPoint at) const {
    const QRect p = PhotoRect();
    const QRgb expected =
        PhotoColour((at.x() - p.left() + 0.5) / p.width(), (at.y() - p.top() + 0.5) / p.height());
    return Near(screen.pixel(at), expected, 14);
  }
  static bool Blue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }
};

TEST_F(PhotoBoard, OpensWholeAndInksAStrokeOverThePhotoAtThePensLift) {
  TfrmCanvas& b = StartOnFullHD();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && Exposed(&Menu()) && !b.FirstShow; }, 20000));
  W = b.width();
  H = b.height();
  ASSERT_GE(W, 1800) << "the board fills the screen";
  const fs::path project = MakeProject();

  // Opened from the menu, the page shows whole: the photo where nothing is
  // drawn on it, the strokes over it.
  const QRect photo = PhotoRect();
  const std::vector<QPoint> bare = {photo.topLeft() + QPoint(20, 20),
                                    photo.center() - QPoint(photo.width() / 4, 0),
                                    QPoint(photo.left() + 30, photo.bottom() - 20)};
  const auto shown = [&] {
    const QImage screen = Screen();
    for (const QPoint& at : bare)
      if (!PhotoShows(screen, at)) return false;
    for (const int i : {0, 1, kStrokes / 2, kStrokes - 1})
      if (!Blue(screen.pixel(StrokeLine(i).center()))) return false;
    return true;
  };
  QElapsedTimer open;
  open.start();
  platform::TDialogScript::AnswerFileDialog(project.u16string());
  ChooseFromMenu(Menu().mnuOpen);
  ASSERT_EQ(NoteFileList.size(), 1u) << "the project did not open";
  // The click returns once the board has done what it does at once; the
  // page must be up within a few seconds of the click all told.
  const bool opened = WaitUntil(shown, std::max<int>(1, kShowWithinMs - static_cast<int>(open.elapsed())));
  ASSERT_TRUE(opened && open.elapsed() <= kShowWithinMs)
      << "the page showed the photo and its strokes " << open.elapsed() << " ms after the click";

  // A stroke across the bare left half of the photo, with the mouse.
  QWidget* pb = PagePaintBox(b);
  const QPoint from(photo.left() + 40, photo.center().y() + 7), to(photo.center().x() - 40, from.y());
  const QRgb before = Screen().pixel((from + to) / 2);
  QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 16; ++i) QTest::mouseMove(pb, from + (to - from) * i / 16);
  QElapsedTimer lift;
  lift.start();
  QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
  const auto inked = [&] {
    const QImage screen = Screen();
    const QRgb middle = screen.pixel((from + to) / 2);
    return !Near(middle, before, 40) && screen.pixel(from + (to - from) / 4) == middle &&
           PhotoShows(screen, (from + to) / 2 + QPoint(0, 25));
  };
  const bool seen = WaitUntil(inked, std::max<int>(1, kInkWithinMs - static_cast<int>(lift.elapsed())));
  EXPECT_TRUE(seen && lift.elapsed() <= kInkWithinMs)
      << "the stroke was on the screen " << lift.elapsed() << " ms after the pen's lift";
  EXPECT_EQ(DetailLists[0].size(), static_cast<std::size_t>(kStrokes) + 2) << "the stroke became an object";
}

}  // namespace PhotoBoardTest
}  // namespace veltra::test
