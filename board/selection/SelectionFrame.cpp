// The selection's frame on the screen: a frame with corner handles around
// one object, turned with it, or one frame around several; the green rotate
// handle and the cyan menu handle above it; and the hit test that tells
// which handle the pointer is over and sets the page's cursor for it.
#include <QCursor>
#include <QPainter>
#include <algorithm>

#include "board/canvas/PaintBox.h"
#include "board/selection/Selection.h"
#include "board/selection/SelectionMath.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/canvas/FormWidgets.h"
#include "platform/Colors.h"
#include "platform/Resources.h"

namespace veltra {

namespace {

using platform::TGPGraphics;
using platform::TGPPen;
using platform::TGPSolidBrush;

// Paints the frame and handles onto the page surface, and later matches the pointer against the
// boxes that painting stored. DrawSelectionFrames keeps the handle boxes in the object's own
// Trackers for a single selection and in the selection's Trackers for a group, so CheckTrackers
// finds a handle where it was last drawn. A box sits in the slot one below its tracker number, and
// a hit leaves that number in trNum. The group's outline lives in mSelsObjPts: it is rebuilt from
// the bounds while RotateAngle is 0 and used as it stands while the group is turned.
constexpr platform::TColor32 kFrameColor = 0xFF000000;
constexpr platform::TColor32 kCornerColor = 0xFFFFFFFF;
constexpr platform::TColor32 kRotateColor = 0xFF00FF00;
constexpr platform::TColor32 kMenuColor = 0xFF00FFFF;
constexpr platform::TColor32 kMenuTextColor = 0xFFFF0000;
constexpr std::u16string_view kMenuFont = u"Tahoma";
constexpr float kMenuFontSize = 20.0f;
constexpr int kRotateCursor = 2;

void DrawCorner(TGPGraphics& G, const TGPPen& pen, const TGPRectF& box) {
  G.FillRectangle(TGPSolidBrush(kCornerColor), box.X, box.Y, box.Width, box.Height);
  G.DrawRectangle(pen, box.X, box.Y, box.Width, box.Height);
}

void DrawRotateHandle(TGPGraphics& G, const TGPPen& pen, const TGPRectF& box) {
  G.FillEllipse(TGPSolidBrush(kRotateColor), box.X, box.Y, box.Width, box.Height);
  G.DrawEllipse(pen, box.X, box.Y, box.Width, box.Height);
}

void DrawMenuHandle(TGPGraphics& G, const TGPPen& pen, const TGPRectF& box) {
  G.FillRectangle(TGPSolidBrush(kMenuColor), box.X, box.Y, box.Width, box.Height);
  G.DrawRectangle(pen, box.X, box.Y, box.Width, box.Height);
  platform::TGPStringFormat format;
  // Just the horizontal alignment is set, so the point given to DrawString is the middle of the
  // text's top: half the box's width across, at the box's upper edge.
  format.SetAlignment(platform::TStringAlignment::StringAlignmentCenter);
  G.DrawString(u"M", platform::TGPFont(kMenuFont, kMenuFontSize, platform::TFontStyle::FontStyleRegular),
               TGPPointF{box.X + box.Width / 2, box.Y}, &format, TGPSolidBrush(kMenuTextColor));
}

// Grows r to hold the box.
void Hold(QRect& r, const TGPRectF& box) {
  // toAlignedRect rounds outwards, so a box with fractional edges is held whole; rounding to the
  // nearest pixel could cut off a strip.
  r |= QRectF(box.X, box.Y, box.Width, box.Height).toAlignedRect();
}

void Hold(QRect& r, std::span<const TPoint> points) {
  // A point goes in as a one-pixel rectangle, because QRect leaves a rectangle of zero width and
  // height out of a union.
  for (const TPoint& p : points) r |= QRect(p.X, p.Y, 1, 1);
}

// The corner cursors go by the handle's number alone and don't turn with the object. The menu
// handle gets its cursor from the default case.
QCursor HandleCursor(int trNum) {
  switch (trNum) {
    case sel::kTrackTopLeft:
    case sel::kTrackBottomRight:
      return QCursor(Qt::SizeFDiagCursor);
    case sel::kTrackTopRight:
    case sel::kTrackBottomLeft:
      return QCursor(Qt::SizeBDiagCursor);
    case sel::kTrackRotate:
      return platform::AppCursor(kRotateCursor);
    case sel::kTrackInside:
      return QCursor(Qt::SizeAllCursor);
    default:
      return QCursor(Qt::PointingHandCursor);
  }
}

}  // namespace

void TSelection::DrawSelectionFrames() {
  TFormWidgets& W = Board.Widgets();
  if (!W.pb || !Board.PageView().MemBMP || SelectionList.empty() || W.pb->Surface().isNull()) return;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  QRect drawn;
  {
    // The inner block ends the painter before Changed is called, so the surface is no longer being
    // painted when the change is announced.
    QPainter painter(&W.pb->Surface());
    TGPGraphics G(painter);
    G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
    const TGPPen pen(kFrameColor, 1.0f);
    if (SelectionList.size() == 1) {
      TSelEMInfo& E = *SelectionList.front();
      const TEventDetail* D = FindEventDetail(E.EM);
      if (!D) return;
      const TGPRectF F = sel::ObjectFrame(*D, BW, BH);
      sel::SingleTrackers(*D, BW, BH, E.Trackers);
      // The frame and its handles are drawn unturned and turned with the
      // object about the frame's centre; the trackers hold where they land.
      const float cx = F.X + F.Width / 2, cy = F.Y + F.Height / 2;
      // With append order the steps run as written: the frame's centre goes to the origin, the
      // turn is made there, and the centre goes back. Turning first would swing the frame around
      // the page's origin.
      G.TranslateTransform(-cx, -cy, platform::TMatrixOrder::MatrixOrderAppend);
      G.RotateTransform(D->Angle, platform::TMatrixOrder::MatrixOrderAppend);
      G.TranslateTransform(cx, cy, platform::TMatrixOrder::MatrixOrderAppend);
      G.DrawRectangle(pen, F.X, F.Y, F.Width, F.Height);
      const sel::TSingleHandlePoints h = sel::SingleHandlePoints(F);
      for (const TPoint& corner : h.Corners) DrawCorner(G, pen, sel::HandleBox(corner));
      DrawRotateHandle(G, pen, sel::HandleBox(h.Rotate));
      DrawMenuHandle(G, pen, sel::HandleBox(h.Menu));
      const std::array<TPoint, 4> frame = sel::TurnedFrame(*D, BW, BH);
      Hold(drawn, frame);
      for (int i = 0; i <= 10; i += 2) Hold(drawn, E.Trackers[static_cast<std::size_t>(i)]);
    } else {
      sel::TGroupHandles h;
      // A turned group keeps the corners it has: bounds taken afresh would give an upright box and
      // lose the turn.
      if (RotateAngle != 0) {
        platform::TGPGraphicsPath outline;
        for (std::size_t i = 0; i < mSelsObjPts.size(); ++i) {
          const TPoint a = mSelsObjPts[i], b = mSelsObjPts[(i + 1) % mSelsObjPts.size()];
          outline.AddLine(TGPPointF{static_cast<float>(a.X), static_cast<float>(a.Y)},
                          TGPPointF{static_cast<float>(b.X), static_cast<float>(b.Y)});
        }
        outline.CloseFigure();
        G.DrawPath(pen, outline);
        h = sel::TurnedGroupHandles(mSelsObjPts, RotateAngle);
        Hold(drawn, mSelsObjPts);
      } else {
        // Objects whose four corners still coincide get real ones before the bounds are asked for.
        for (const auto& entry : SelectionList) {
          if (TEventDetail* D = FindEventDetail(entry->EM)) sel::EnsureFrameCorners(*D);
        }
        const TSelectionBounds bounds = GetSelectionBounds(BW, BH);
        const TPoint TL{bounds.TopLeft.X - sel::kFrameMargin, bounds.TopLeft.Y - sel::kFrameMargin};
        const TPoint BR{bounds.BottomRight.X + sel::kFrameMargin, bounds.BottomRight.Y + sel::kFrameMargin};
        // The three outlines start out equal. oSelsObjPts stays as the upright frame that
        // DrawSelectionOutline copies back into mSelsObjPts.
        oSelsObjPts = sel::BoxCorners(TL, BR);
        mSelsObjPts = oSelsObjPts;
        tmpSelsObjPts = oSelsObjPts;
        G.DrawRectangle(pen, static_cast<float>(TL.X), static_cast<float>(TL.Y),
                        static_cast<float>(BR.X - TL.X), static_cast<float>(BR.Y - TL.Y));
        h = sel::GroupHandles(bounds.TopLeft, bounds.BottomRight);
        Hold(drawn, oSelsObjPts);
      }
      // CheckTrackers looks for a group's rotate and menu handle in these two slots; the corner
      // slots are left alone.
      Trackers[8] = h.Rotate;
      Trackers[10] = h.Menu;
      DrawRotateHandle(G, pen, h.Rotate);
      DrawMenuHandle(G, pen, h.Menu);
      Hold(drawn, h.Rotate);
      Hold(drawn, h.Menu);
    }
  }
  // The two extra pixels leave room for the pen's width, the smoothing, and the rounding of the
  // stored points against the unrounded drawing.
  W.pb->Changed(drawn.adjusted(-2, -2, 2, 2));
}

void TSelection::DrawSelectionOutline() {
  TFormWidgets& W = Board.Widgets();
  if (!W.pb) return;
  if (SelectionList.size() == 1) {
    if (SelectionList.front()) W.pb->Canvas().Polygon(SelectionList.front()->ModifyRPts);
  } else if (SelectionList.size() > 1) {
    // The outline starts again from the upright frame, so a turn held in mSelsObjPts is dropped
    // here.
    mSelsObjPts = oSelsObjPts;
    W.pb->Canvas().Polygon(mSelsObjPts);
  }
}

bool TSelection::CheckTrackers(int X, int Y) {
  TFormWidgets& W = Board.Widgets();
  // The page's cursor of the tool first; a handle under the pointer then
  // gives its own.
  Board.Tools().SetToolCursor(Board.EventKind());
  // In this mode trNum keeps the value it had. Otherwise it is cleared first, so a miss can't
  // leave an old handle number behind.
  if (Board.EventKind() == TEventKind::ekMoveAll) return false;
  trNum = -1;
  if (SelectionList.empty() || !Board.PageView().MemBMP) return false;
  const int BW = Board.PageView().MemBMP->Width(), BH = Board.PageView().MemBMP->Height();
  const auto hit = [&](int number) {
    trNum = number;
    if (W.pb) W.pb->setCursor(HandleCursor(number));
    return true;
  };
  if (SelectionList.size() == 1) {
    const TSelEMInfo& E = *SelectionList.front();
    const TEventDetail* D = FindEventDetail(E.EM);
    if (!D) return false;
    // Only the corners, the rotate and the menu handle are live; the edge
    // middles have no handle.
    for (int i = 1; i <= 11; i += 2)
      if (sel::PtInTracker(E.Trackers[static_cast<std::size_t>(i - 1)], X, Y)) return hit(i);
    // Inside the object as it stands on the page, turned with it.
    std::array<TPoint, 4> body;
    // This is the object without the frame's margin, so the strip between object and frame doesn't
    // count as inside. The handles were tested first and win where they overlap the body.
    const TGPRectF R = sel::ObjectRect(*D, BW, BH);
    const double cx = R.X + R.Width / 2.0, cy = R.Y + R.Height / 2.0;
    const std::array<TGPPointF, 4> corners = {TGPPointF{R.X, R.Y}, TGPPointF{R.X + R.Width, R.Y},
                                              TGPPointF{R.X + R.Width, R.Y + R.Height},
                                              TGPPointF{R.X, R.Y + R.Height}};
    for (std::size_t i = 0; i < 4; ++i) body[i] = sel::Turn(corners[i].X, corners[i].Y, cx, cy, D->Angle);
    if (sel::PointInPolygon(body, X, Y)) return hit(sel::kTrackInside);
  } else {
    // A group has no corner handles.
    for (int i : {sel::kTrackRotate, sel::kTrackMenu})
      if (sel::PtInTracker(Trackers[static_cast<std::size_t>(i - 1)], X, Y)) return hit(i);
    bool inside;
    // An upright group is tested against fresh bounds, edges included. A turned one needs its
    // polygon, since an upright box around it would also take in the empty corners.
    if (RotateAngle == 0) {
      const TSelectionBounds bounds = GetSelectionBounds(BW, BH);
      inside = bounds.TopLeft.X <= X && X <= bounds.BottomRight.X && bounds.TopLeft.Y <= Y &&
               Y <= bounds.BottomRight.Y;
    } else {
      inside = sel::PointInPolygon(mSelsObjPts, X, Y);
    }
    if (inside) return hit(sel::kTrackInside);
  }
  // A miss beside a selection shows the pointing hand in place of the tool's cursor set above; the
  // early returns keep the tool's cursor.
  if (W.pb) W.pb->setCursor(Qt::PointingHandCursor);
  return false;
}

}  // namespace veltra
