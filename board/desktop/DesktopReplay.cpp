/*
 * Rebuilds strokes recorded as separate lists of masters, details and points, joined by their
 * shared EventID. The points and details are first grouped by that id; the master list is then
 * walked in order and alone decides what lies over what. A pen stroke becomes one smoothed path
 * drawn onto the page, while an eraser stroke copies boxes from the background picture. Both work
 * directly on the page, so a later stroke acts on the result of the earlier ones.
 */
#include "board/desktop/DesktopReplay.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "board/canvas/PageRender.h"
#include "platform/Colors.h"
#include "platform/GdiPlus.h"
#include "shared/uSpline.h"

namespace veltra {

using platform::TGPGraphics;
using platform::TGPGraphicsPath;
using platform::TGPPen;

namespace {

using TPointsByID = std::unordered_map<uint16_t, std::vector<const TFreePenPoints*>>;

// Each stroke's points in list order, found once instead of per stroke.
TPointsByID GroupByEventID(const TObjectList<TFreePenPoints>& points) {
  // The map borrows the points, so the lists must stay unchanged while it is in use.
  TPointsByID out;
  for (const auto& P : points)
    if (P) out[P->EventID].push_back(P.get());
  return out;
}

float Rounded(float v) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(v);
}

void ReplayPen(TGPGraphics& G, TSpline& spline, const TEventDetail& D,
               const std::vector<const TFreePenPoints*>& points) {
  TGPPen pen(platform::ColorRefToARGB(D.PenColor, 255), static_cast<float>(D.PenWidth));
  pen.SetStartCap(platform::TLineCap::LineCapRound);
  pen.SetEndCap(platform::TLineCap::LineCapRound);
  pen.SetLineJoin(platform::TLineJoin::LineJoinRound);
  std::unique_ptr<TGPGraphicsPath> path;
  TGPPointF A{};
  for (const TFreePenPoints* P : points) {
    const int x = P->oP.X, y = P->oP.Y;
    switch (P->MouseAction) {
      case TMouseBtn::mobDown:
        spline.Down_Pen(x, y);
        path = std::make_unique<TGPGraphicsPath>();
        A = TGPPointF{static_cast<float>(x), static_cast<float>(y)};
        // The path starts with a segment of no length, so a press without moves still has a path
        // to draw.
        path->AddLine(A, A);
        break;
      case TMouseBtn::mobMove: {
        // Moves and lifts without a press before them are dropped.
        if (!path) break;
        const TGPPointF r = spline.Move_Pen(x, y);
        const TGPPointF B{Rounded(r.X), Rounded(r.Y)};
        path->AddLine(A, B);
        A = B;
        break;
      }
      case TMouseBtn::mobUp: {
        if (!path) break;
        const TGPPointF r = spline.Up_Pen(x, y);
        const TGPPointF B{Rounded(r.X), Rounded(r.Y)};
        path->AddLine(A, B);
        // The smoothed line trails the pen: it is drawn on to the lift, as
        // the live ink was.
        path->AddLine(B, TGPPointF{static_cast<float>(x), static_cast<float>(y)});
        G.DrawPath(pen, *path);
        // Clearing the path keeps the check after the loop from drawing a finished stroke twice.
        path.reset();
        break;
      }
      default:
        break;
    }
  }
  // A stroke cut off before its up (the capture came first) still shows.
  if (path) G.DrawPath(pen, *path);
}

void ReplayEraser(platform::TBitmap32& page, const platform::TBitmap32& back, const TEventDetail& D,
                  const std::vector<const TFreePenPoints*>& points) {
  const int size = D.PenWidth;
  TPoint prev{};
  // Source and target use the same coordinates, so back must line up with page pixel for pixel.
  auto copyBox = [&](int x, int y, int w, int h) { back.DrawTo(page, x, y, x, y, w, h); };
  for (const TFreePenPoints* P : points) {
    switch (P->MouseAction) {
      case TMouseBtn::mobDown:
        prev = TPoint{P->oP.X, P->oP.Y};
        EraseLine(prev, P->oP.X, P->oP.Y, size, size, copyBox);
        break;
      case TMouseBtn::mobMove:
        EraseLine(prev, P->oP.X, P->oP.Y, size, size, copyBox);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void ReplayDesktopDrawing(platform::TBitmap32& page, const platform::TBitmap32& back,
                          const TDesktopDrawing& drawing) {
  const TPointsByID pens = GroupByEventID(drawing.PenPoints);
  const TPointsByID erasers = GroupByEventID(drawing.EraserPoints);
  std::unordered_map<uint16_t, std::vector<const TEventDetail*>> details;
  for (const auto& D : drawing.Details)
    if (D) details[D->EventID].push_back(D.get());
  // Static, because pointsOf returns a reference to it for an id without points.
  static const std::vector<const TFreePenPoints*> kNone;
  auto pointsOf = [](const TPointsByID& map, uint16_t id) -> const std::vector<const TFreePenPoints*>& {
    const auto it = map.find(id);
    return it == map.end() ? kNone : it->second;
  };

  TSpline spline;
  for (const auto& M : drawing.Masters) {
    if (!M) continue;
    const auto it = details.find(M->EventID);
    if (it == details.end()) continue;
    // With several details under one id, the same points are replayed once for each, in that
    // detail's colour and width.
    for (const TEventDetail* D : it->second) {
      // Tested before the kind, so a deleted eraser stroke restores nothing either.
      if (D->Deleted) continue;
      if (M->Kind == TEventKind::ekFree) {
        // Each stroke draws through its own surface, so it lies over the
        // erasures made before it.
        TGPGraphics G(page);
        G.SetSmoothingMode(platform::TSmoothingMode::SmoothingModeAntiAlias);
        ReplayPen(G, spline, *D, pointsOf(pens, M->EventID));
      } else if (M->Kind == TEventKind::ekFreeEraser) {
        ReplayEraser(page, back, *D, pointsOf(erasers, M->EventID));
      }
    }
  }
}

}  // namespace veltra
