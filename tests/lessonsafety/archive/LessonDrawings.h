// A long lesson's drawing made straight into the per-slot lists, page by
// page, without drawing it stroke by stroke through the window: handwriting
// of short wavy strokes, one stroke stamped again and again, figures without
// points, and handwriting partly rubbed out by eraser strokes. The archive
// tests measure what the board's own members of each deflate to; the save
// window test fills a board of five hundred pages with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "shared/uEvent_43.h"

namespace veltra::test::lesson {

enum class TDrawingKind { Handwriting, Stamped, Figures, Erased };

struct TDrawing {
  TDrawingKind Kind = TDrawingKind::Handwriting;
  int StrokesPerPage = 200;
  int PointsPerStroke = 25;
  uint16_t NoteWidth = 800, NoteHeight = 600;
  // The page's strokes go to slot page % Slots: one slot is a lesson drawn
  // with the mouse; all of them a lesson drawn by several hands on a touch
  // board, whose slots' EventIDs stay below 65,536 for several hundred pages.
  int Slots = kSlotCount;
};

// Adds the drawing to every page named in `pages` (record names, without
// extension). Deterministic: the same call gives the same lists.
inline void DrawLesson(TDocumentView doc, const std::vector<std::u16string>& pages, const TDrawing& d) {
  std::mt19937 random(20240102);
  const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const int slot = static_cast<int>(p % static_cast<std::size_t>(std::clamp(d.Slots, 1, kSlotCount)));
    const auto addObject = [&](TEventKind kind, TMyPoint a, TMyPoint b, int penWidth) -> TEventDetail& {
      auto EM = std::make_unique<TEventMaster>();
      EM->Kind = kind;
      EM->EventID = static_cast<uint16_t>(doc.Masters[slot].size());
      EM->Scale = 1;
      EM->TouchIndex = static_cast<uint8_t>(slot);
      EM->NoteName = pages[p];
      auto D = std::make_unique<TEventDetail>();
      D->EventID = EM->EventID;
      D->osP = D->msP = a;
      D->oeP = D->meP = b;
      const TMyRect box{std::min(a.X, b.X), std::min(a.Y, b.Y),
                        static_cast<uint16_t>(std::abs(b.X - a.X) + 1),
                        static_cast<uint16_t>(std::abs(b.Y - a.Y) + 1)};
      D->OriginRF = D->BoundRF = box;
      D->PenColor = static_cast<TColor>(0x0000C0 + uniform(0, 3) * 0x400000);
      D->PenWidth = static_cast<int16_t>(penWidth);
      D->Transparent = 255;
      D->NoteWidth = d.NoteWidth;
      D->NoteHeight = d.NoteHeight;
      doc.Masters[slot].push_back(std::move(EM));
      doc.Details[slot].push_back(std::move(D));
      return *doc.Details[slot].back();
    };
    const auto addPoints = [&](uint16_t id, const std::vector<TMyPoint>& points) {
      for (std::size_t i = 0; i < points.size(); ++i) {
        TFreePenPoints F;
        F.EventID = id;
        F.MouseAction = i == 0                   ? TMouseBtn::mobDown
                         : i + 1 == points.size() ? TMouseBtn::mobUp
                                                  : TMouseBtn::mobMove;
        F.oP = F.mP = points[i];
        doc.FreePens[slot].push_back(F);
      }
    };
    // Lines of writing across the page, a stroke a letter.
    const int perLine = std::max(1, (d.NoteWidth - 60) / 36);
    std::vector<const TEventDetail*> strokes;
    for (int s = 0; s < d.StrokesPerPage; ++s) {
      const int x0 = 30 + (s % perLine) * 36;
      const int y0 = 60 + ((s / perLine) * 48) % std::max(1, d.NoteHeight - 100);
      if (d.Kind == TDrawingKind::Figures) {
        const TEventKind kinds[] = {TEventKind::ekLine, TEventKind::ekRect, TEventKind::ekEllipse};
        addObject(kinds[s % 3], {x0, y0}, {x0 + uniform(10, 30), y0 + uniform(10, 30)}, 3);
        continue;
      }
      std::vector<TMyPoint> points;
      const double phase = d.Kind == TDrawingKind::Stamped ? 0.0 : uniform(0, 628) / 100.0;
      const int height = d.Kind == TDrawingKind::Stamped ? 14 : uniform(8, 18);
      for (int i = 0; i < d.PointsPerStroke; ++i) {
        const int jitter = d.Kind == TDrawingKind::Stamped ? 0 : uniform(-1, 1);
        points.push_back({x0 + i * 28 / std::max(1, d.PointsPerStroke - 1),
                          y0 + static_cast<int>(std::lround(height * std::sin(phase + i * 0.45))) + jitter});
      }
      int minX = points[0].X, minY = points[0].Y, maxX = minX, maxY = minY;
      for (const TMyPoint& q : points) {
        minX = std::min(minX, q.X), maxX = std::max(maxX, q.X);
        minY = std::min(minY, q.Y), maxY = std::max(maxY, q.Y);
      }
      TEventDetail& D = addObject(TEventKind::ekFree, points.front(), points[1 % points.size()], 4);
      D.OriginRF = D.BoundRF =
          TMyRect{minX, minY, static_cast<uint16_t>(maxX - minX + 1), static_cast<uint16_t>(maxY - minY + 1)};
      addPoints(D.EventID, points);
      strokes.push_back(&D);
    }
    if (d.Kind != TDrawingKind::Erased) continue;
    // An eraser stroke across each line of writing cuts every fourth letter.
    for (std::size_t at = 0; at < strokes.size(); at += static_cast<std::size_t>(perLine)) {
      const TEventDetail& first = *strokes[at];
      TEventDetail& E = addObject(TEventKind::ekFreeEraser, {first.BoundRF.X, first.BoundRF.Y},
                                  {first.BoundRF.X + perLine * 36, first.BoundRF.Y}, 20);
      const uint16_t eraser = E.EventID;
      for (int i = 0; i <= perLine; ++i) {
        auto Q = std::make_unique<TErasePoints>();
        Q->EventID = eraser;
        Q->MouseAction = i == 0 ? TMouseBtn::mobDown : i == perLine ? TMouseBtn::mobUp : TMouseBtn::mobMove;
        Q->oP = {first.BoundRF.X + i * 36, first.BoundRF.Y + 10};
        doc.ErasePoints[slot].push_back(std::move(Q));
      }
      for (std::size_t k = at; k < std::min(strokes.size(), at + static_cast<std::size_t>(perLine)); k += 4) {
        const TEventDetail& cut = *strokes[k];
        auto S = std::make_unique<TEventDetailSub>();
        S->EventID = cut.EventID;
        S->EraseID = eraser;
        S->BoundRF = cut.BoundRF;
        S->Size = 20;
        doc.DetailSubs[slot].push_back(std::move(S));
      }
    }
  }
}

}  // namespace veltra::test::lesson
