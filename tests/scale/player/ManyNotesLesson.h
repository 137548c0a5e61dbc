// A 4.3 lesson of many notes, large enough that what a jump does per note
// and per lesson differ: 24 notes shown ten seconds each, then two notes
// shown again and written on further. Each showing holds pen strokes of
// two writers with their points (plain and light pens, tablet and mouse
// brushes, the mouse brushes of every other note wider), arrows and other shapes, an eraser stroke through earlier
// strokes, and on every fifth note a snapshot after an edit that moves the
// first stroke. The note pictures are patterned, so that what an eraser
// restores shows.
#pragma once

#include "player/engine43/Contents43Fixture.h"

#include <array>
#include <string>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra::test::manynotes {

using namespace player43;

constexpr int kW = 800, kH = 600;
constexpr int kNotes = 24;
constexpr double kShowing = 10;  // seconds per showing of a note
constexpr int kObjects = 28;     // objects per showing
constexpr int kDown = 1, kMove = 2, kUp = 3;

constexpr int K(TEventKind k) { return static_cast<int>(k); }

inline std::string NoteName(int n) { return "s" + std::to_string(n); }

// When showing `s` begins (note change at +0.5, objects from +1 on).
inline double ShowingStart(int s) { return s * kShowing; }
// The time of object j of a showing.
inline float ObjectTime(int s, int j) { return static_cast<float>(ShowingStart(s) + 1.0 + 0.3 * j); }

class Lesson {
 public:
  explicit Lesson(const std::string& name) : folder(name, kW, kH) {
    std::vector<std::string> notes;
    for (int n = 0; n < kNotes; ++n) notes.push_back(NoteName(n));
    // The showings: every note once, then notes 3 and 10 again.
    std::vector<int> order;
    for (int n = 0; n < kNotes; ++n) order.push_back(n);
    order.push_back(3);
    order.push_back(10);
    folder.Master(0, 0, 29, ++ids[0], NoteName(0));  // start of the recording
    for (int s = 0; s < static_cast<int>(order.size()); ++s) Showing(s, order[static_cast<std::size_t>(s)]);
    end = ShowingStart(static_cast<int>(order.size()));
    folder.Write(notes);
    platform::TBitmap32 pattern(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        pattern.SetPixelS(x, y, 0xFF000000u | (((x / 40 % 2) ? 0xF0E0D0u : 0xD0E0F0u) + ((y / 30 % 2) ? 0x000800u : 0)));
    for (const auto& n : notes) EXPECT_TRUE(pattern.SaveToFile(folder.Dir() / (n + ".jpg")));
  }

  ContentsFolder folder;
  double end = 0;
  // The time of showing s's snapshot; 0 when it has none.
  std::vector<float> snapshots;

 private:
  void Showing(int s, int note) {
    const std::string name = NoteName(note);
    if (s > 0) folder.Master(0, static_cast<float>(ShowingStart(s) + 0.5), K(TEventKind::ekNoteChange), ++ids[0], name);
    // Objects spread over the note, shifted per note and showing so that
    // every showing draws its own picture.
    const int dx = (note * 37 + s * 11) % 120, dy = (note * 23 + s * 7) % 90;
    int firstStroke = 0, firstStrokeTrack = 0;
    std::vector<std::array<int, 4>> placed;  // track, id, kind, index of the object
    for (int j = 0; j < kObjects; ++j) {
      const float t = ObjectTime(s, j);
      const int x = 20 + dx + (j % 7) * 90, y = 20 + dy + (j / 7) * 110;
      if (j == kObjects / 2) {
        // An eraser across the strokes drawn so far.
        const int track = 0, id = ++ids[track];
        folder.Master(track, t, K(TEventKind::ekFreeEraser), id, name);
        folder.Detail(track, id, {20 + dx, 40 + dy, 560, 200}, 0, 22);
        for (int p = 0; p < 10; ++p)
          folder.Erase(track, id, t + 0.02f * static_cast<float>(p), p == 0 ? kDown : p == 9 ? kUp : kMove,
                       30 + dx + p * 60, 50 + dy + p * 22);
        continue;
      }
      if (j % 4 == 3) {
        const TEventKind kind = j % 8 == 3 ? TEventKind::ekRect : TEventKind::ekFillEllipse;
        const int track = 0, id = ++ids[track];
        folder.Master(track, t, K(kind), id, name);
        folder.Detail(track, id, {x, y, 70, 50}, 0x2080C0 + static_cast<uint32_t>(j), 3);
        placed.push_back({track, id, K(kind), j});
        continue;
      }
      // A pen stroke of eight points over a sixth of a second, by the
      // main writer or the second one: a plain pen, a light pen, a tablet
      // brush with its pressure, a mouse brush, or an arrow in its place.
      const int track = j % 2, id = ++ids[static_cast<std::size_t>(track)];
      const int style = j % 5;
      const uint32_t color = track ? 0x000000 : 0x2040C0;
      if (style == 3) {
        folder.Master(track, t, K(TEventKind::ekEArrow), id, name);
        folder.DetailLine(track, id, x, y + 50, x + 70, y, color, 3);
        placed.push_back({track, id, K(TEventKind::ekEArrow), j});
        continue;
      }
      const bool brush = style == 2 || style == 4;
      const TEventKind kind = brush ? TEventKind::ekBrush : TEventKind::ekFree;
      folder.Master(track, t, K(kind), id, name);
      // A mouse brush begun thinner than a pixel is painted on one thread
      // by a jump, a wider one by the workers a band each: both on half the notes.
      const int width = style == 4 && note % 2 == 0 ? 12 : 5;
      folder.Detail(track, id, {x, y, 70, 56}, color, width, style == 1 ? 110 : 255, style == 2);
      for (int p = 0; p < 8; ++p)
        folder.Pen(track, id, t + 0.02f * static_cast<float>(p), p == 0 ? kDown : p == 7 ? kUp : kMove, x + p * 10,
                   y + (p % 2) * 8 + p * 6, brush ? static_cast<float>(3 + p % 4) : 0.0f);
      placed.push_back({track, id, K(kind), j});
      if (!firstStroke && track == 0 && style == 0) firstStroke = id, firstStrokeTrack = track;
    }
    float snapshot = 0;
    if (note % 5 == 0 && firstStroke) {
      // A snapshot after an edit, between the objects: the first stroke of
      // the main writer moved, the other objects of the main writer drawn
      // so far in place.
      snapshot = static_cast<float>(ShowingStart(s) + 1.0 + 0.3 * (kObjects - 4) + 0.15);
      folder.Master(0, snapshot, K(TEventKind::ekMove), ++ids[0], name, 0);
      for (const auto& o : placed) {
        if (o[0] != 0 || ObjectTime(s, o[3]) > snapshot) continue;
        Rect4 r{20 + dx + (o[3] % 7) * 90, 20 + dy + (o[3] / 7) * 110, 70, o[2] == K(TEventKind::ekFree) ? 56 : 50};
        if (o[1] == firstStroke && firstStrokeTrack == 0) r.X += 40, r.Y += 30;
        folder.Modify(0, snapshot, o[1], o[2], r);
      }
    }
    snapshots.push_back(snapshot);
  }

  std::array<int, kTrackCount> ids{};
};

}  // namespace veltra::test::manynotes
