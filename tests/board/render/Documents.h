// Building recorded documents for the rendering tests: objects, stroke
// points, free-eraser strokes and what they rubbed out, on a page of a
// given size, in the per-slot lists the board keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra::test {

constexpr TColor kRed = 0x000000FF;  // Windows colour value
constexpr platform::TColor32 kRed32 = 0xFFFF0000;
constexpr platform::TColor32 kWhite32 = 0xFFFFFFFF;

inline const std::u16string kPage = u"w_000000000000001";

// The next EventID of a slot: its master count.
inline uint16_t NextID(int slot) { return static_cast<uint16_t>(MasterLists[slot].size()); }

struct TSampleObject {
  TEventKind Kind = TEventKind::ekLine;
  TMyRect Bound;
  TMyPoint Start, End;
  int PenWidth = 4;
  uint8_t Alpha = 255;
  float Angle = 0;
  TColor Color = kRed;
  int Slot = 0;
  std::u16string Page = kPage;
  uint16_t NoteWidth = 200, NoteHeight = 200;
  bool Tablet = false;
};

// Appends the object's master and detail; returns the detail.
inline TEventDetail& AddObject(const TSampleObject& o) {
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = o.Kind;
  EM->EventID = NextID(o.Slot);
  EM->TouchIndex = static_cast<uint8_t>(o.Slot);
  EM->NoteName = o.Page;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = EM->EventID;
  D->osP = D->msP = o.Start;
  D->oeP = D->meP = o.End;
  D->OriginRF = D->BoundRF = o.Bound;
  D->PenColor = o.Color;
  D->PenWidth = static_cast<int16_t>(o.PenWidth);
  D->Angle = o.Angle;
  D->Transparent = o.Alpha;
  D->NoteWidth = o.NoteWidth;
  D->NoteHeight = o.NoteHeight;
  D->isTablet = o.Tablet;
  MasterLists[o.Slot].push_back(std::move(EM));
  DetailLists[o.Slot].push_back(std::move(D));
  return *DetailLists[o.Slot].back();
}

// The points of a stroke: down at the first, up at the last, moves between.
inline void AddStroke(int slot, uint16_t id, const std::vector<TMyPoint>& points, float press = 0) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    TFreePenPoints F;
    F.EventID = id;
    F.MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == points.size() ? TMouseBtn::mobUp : TMouseBtn::mobMove;
    F.Press = press;
    F.oP = F.mP = points[i];
    FreePenLists[slot].push_back(F);
  }
}

// Points along a straight line, one every `step`.
inline std::vector<TMyPoint> Line(TMyPoint a, TMyPoint b, int step = 3) {
  const int n = std::max(1, std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) / step);
  std::vector<TMyPoint> points;
  for (int i = 0; i <= n; ++i) points.push_back({a.X + (b.X - a.X) * i / n, a.Y + (b.Y - a.Y) * i / n});
  return points;
}

// A free-eraser stroke of `size` on a page bitmap of noteW x noteH: its
// master, detail and points; returns its EventID.
inline uint16_t AddEraser(int slot, const std::vector<TMyPoint>& points, int size, uint16_t noteW = 200,
                          uint16_t noteH = 200, const std::u16string& page = kPage) {
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFreeEraser;
  EM->EventID = NextID(slot);
  EM->TouchIndex = static_cast<uint8_t>(slot);
  EM->NoteName = page;
  auto D = std::make_unique<TEventDetail>();
  D->EventID = EM->EventID;
  D->PenWidth = static_cast<int16_t>(size);
  D->NoteWidth = noteW;
  D->NoteHeight = noteH;
  const uint16_t id = EM->EventID;
  MasterLists[slot].push_back(std::move(EM));
  DetailLists[slot].push_back(std::move(D));
  for (std::size_t i = 0; i < points.size(); ++i) {
    auto Q = std::make_unique<TErasePoints>();
    Q->EventID = id;
    Q->MouseAction = i == 0 ? TMouseBtn::mobDown : i + 1 == points.size() ? TMouseBtn::mobUp : TMouseBtn::mobMove;
    Q->oP = points[i];
    ErasePointsLists[slot].push_back(std::move(Q));
  }
  return id;
}

// What an eraser stroke rubbed out of an object, with the object's frame then.
inline void AddErased(int slot, const TEventDetail& object, uint16_t eraseID, int size) {
  auto S = std::make_unique<TEventDetailSub>();
  S->EventID = object.EventID;
  S->EraseID = eraseID;
  S->BoundRF = object.BoundRF;
  S->Angle = object.Angle;
  S->Size = static_cast<uint16_t>(size);
  DetailSubLists[slot].push_back(std::move(S));
}

// Channels of two colours within tol of each other.
inline ::testing::AssertionResult Near(platform::TColor32 actual, platform::TColor32 expected, int tol = 8) {
  const int a[4] = {platform::AlphaOf(actual), platform::RedOf(actual), platform::GreenOf(actual),
                    platform::BlueOf(actual)};
  const int e[4] = {platform::AlphaOf(expected), platform::RedOf(expected), platform::GreenOf(expected),
                    platform::BlueOf(expected)};
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - e[i]) > tol)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  return ::testing::AssertionSuccess();
}

// A white page bitmap for the page kPage, its document lists empty.
struct TPageFixture : ::testing::Test {
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    NoteFileList = {kPage + u".bmp"};
    page.SetSize(200, 200);
    page.Clear(kWhite32);
  }
  void TearDown() override {
    ResetEventLists();
    NoteFileList.clear();
  }
  platform::TBitmap32 page;
};

}  // namespace veltra::test
