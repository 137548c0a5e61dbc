// A page of many strokes for the scale tests, made quickly: short wandering
// free-pen strokes spread over a part of the page, appended to a slot's
// lists as the board records them.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <memory>
#include <string>

#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra::test {

struct TStrokeField {
  int Strokes = 10000;
  int Points = 8;
  // Where the strokes lie, in note coordinates.
  int Left = 0, Top = 0, Right = 200, Bottom = 200;
  uint16_t NoteWidth = 200, NoteHeight = 200;
  int Slot = 0;
  std::u16string Page = u"w_000000000000001";
  unsigned Seed = 3;
};

// Appends the strokes; each gets a colour of its own, every seventh is a
// light-pen stroke.
inline void AddStrokeField(const TStrokeField& f) {
  std::mt19937 random(f.Seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TMyPoint> points;
  for (int s = 0; s < f.Strokes; ++s) {
    double x = f.Left + unit(random) * (f.Right - f.Left), y = f.Top + unit(random) * (f.Bottom - f.Top);
    double heading = unit(random) * 6.3;
    points.clear();
    int minX = f.Right, minY = f.Bottom, maxX = f.Left, maxY = f.Top;
    for (int i = 0; i < f.Points; ++i) {
      heading += (unit(random) - 0.5) * 0.8;
      x = std::clamp(x + 4 * std::cos(heading), double(f.Left), double(f.Right - 1));
      y = std::clamp(y + 4 * std::sin(heading), double(f.Top), double(f.Bottom - 1));
      const TMyPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
      points.push_back(p);
      minX = std::min(minX, p.X), minY = std::min(minY, p.Y), maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
    }
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFree;
    EM->EventID = static_cast<uint16_t>(MasterLists[f.Slot].size());
    EM->TouchIndex = static_cast<uint8_t>(f.Slot);
    EM->NoteName = f.Page;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->OriginRF = D->BoundRF = {minX, minY, static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY)};
    D->osP = D->msP = points.front();
    D->oeP = D->meP = points.back();
    D->Transparent = s % 7 == 3 ? 127 : 255;
    D->PenWidth = static_cast<int16_t>(2 + s % 3);
    D->PenColor = 0x00A06010u + static_cast<TColor>((s * 0x2F1B) & 0x3F3F0F);  // blues and greens, never red
    D->NoteWidth = f.NoteWidth;
    D->NoteHeight = f.NoteHeight;
    for (std::size_t i = 0; i < points.size(); ++i) {
      TFreePenPoints F;
      F.EventID = EM->EventID;
      F.MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == points.size() ? TMouseBtn::mobUp : TMouseBtn::mobMove;
      F.oP = F.mP = points[i];
      FreePenLists[f.Slot].push_back(F);
    }
    MasterLists[f.Slot].push_back(std::move(EM));
    DetailLists[f.Slot].push_back(std::move(D));
  }
}

}  // namespace veltra::test
