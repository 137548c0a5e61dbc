// A board ready to draw on, and the pointer events a user's mouse and
// fingers would send to its page: real mouse and touch events delivered to
// the paint box, so that the board's own event handling runs.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <cmath>
#include <vector>

#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "board/startup/BoardFixture.h"
#include "platform/Bitmap32.h"
#include "support/BoardParts.h"

namespace veltra::test {

constexpr TColor kRed = 0x000000FF;  // Windows colour value: red in the low byte
constexpr int kRedIndex = 9;

// The points of a straight stroke, its ends included.
inline std::vector<QPoint> Line(QPoint from, QPoint to, int steps) {
  std::vector<QPoint> points;
  for (int i = 0; i <= steps; ++i) points.push_back(from + (to - from) * i / steps);
  return points;
}

class InputTest : public BoardTest {
 protected:
  // The board with the tool, pen width 4 and the opaque red pen.
  TfrmCanvas& StartBoard(TEventKind kind = TEventKind::ekFree, int width = 4) {
    TfrmCanvas& b = Start();
    CurrPenWidth = width;
    b.SetPenTrans(TPenTransparency::ptNormal);
    b.SetPenColor(PenColors[kRedIndex]);
    b.SetEventKind(kind);
    paper = PageBitmap(b)->PixelS(PageBitmap(b)->Width() - 5, 5);
    return b;
  }

  // ---- mouse on the page (slot 0)
  void SendMouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                 const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
    QWidget* pb = PagePaintBox(*board);
    QMouseEvent event(type, QPointF(p), QPointF(pb->mapToGlobal(p)), button, buttons, Qt::NoModifier, device);
    QApplication::sendEvent(pb, &event);
  }
  void Press(QPoint p) { SendMouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void MoveTo(QPoint p) { SendMouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint p) { SendMouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  // Down at the first point, a move to each further one, up at the last.
  void Drag(const std::vector<QPoint>& points) {
    Press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) MoveTo(points[i]);
    Release(points.back());
  }

  // ---- fingers on the page
  static const QPointingDevice* TouchScreen() {
    // Owned by the application, so that it goes before the toolkit does.
    static const QPointingDevice* device =
        new QPointingDevice("test touch screen", 4711, QInputDevice::DeviceType::TouchScreen,
                            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0,
                            QString(), QPointingDeviceUniqueId(), qApp);
    return device;
  }
  struct TFinger {
    int Id;
    QEventPoint::State State;
    QPoint At;
  };
  // One touch event with the fingers as they stand; true when the board took it.
  bool Touch(const std::vector<TFinger>& fingers) {
    QList<QEventPoint> points;
    bool anyDown = false, allUp = true;
    for (const TFinger& f : fingers) {
      const QPointF global(PagePaintBox(*board)->mapToGlobal(f.At));
      points.append(QEventPoint(f.Id, f.State, QPointF(f.At), global));
      anyDown |= f.State == QEventPoint::State::Pressed;
      allUp &= f.State == QEventPoint::State::Released;
    }
    const QEvent::Type type = allUp ? QEvent::TouchEnd : anyDown && !touching ? QEvent::TouchBegin
                                                                              : QEvent::TouchUpdate;
    touching = !allUp;
    QTouchEvent event(type, TouchScreen(), Qt::NoModifier, points);
    return QApplication::sendEvent(PagePaintBox(*board), &event) && event.isAccepted();
  }

  // ---- what the board recorded
  static std::vector<const TFreePenPoints*> PointsOf(int slot, uint16_t id) {
    std::vector<const TFreePenPoints*> out;
    for (const TFreePenPoints& p : FreePenLists[slot])
      if (p.EventID == id) out.push_back(&p);
    return out;
  }
  std::u16string PageName() const { return RecordName(NoteFileList[board->CurrNote() - 1]); }

  // ---- pixels
  platform::TColor32 Page(int x, int y) const { return PageBitmap(*board)->PixelS(x, y); }
  platform::TColor32 Screen(int x, int y) const {
    return PagePaintBox(*board)->Surface().pixel(x, y) | 0xFF000000u;
  }
  static int Channel(platform::TColor32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
  static bool IsRed(platform::TColor32 c) {
    return Channel(c, 16) > 200 && Channel(c, 8) < 60 && Channel(c, 0) < 60;
  }
  // A pixel the stroke left somewhere in the 5 x 5 square around (x, y).
  bool RedNear(int x, int y) const {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (IsRed(Page(x + dx, y + dy))) return true;
    return false;
  }
  bool IsPaper(platform::TColor32 c) const { return (c | 0xFF000000u) == (paper | 0xFF000000u); }

  platform::TColor32 paper = 0;
  bool touching = false;
};

}  // namespace veltra::test
