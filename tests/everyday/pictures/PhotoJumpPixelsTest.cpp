// A jump onto a note whose photos lie under the writing shows, through the
// kept note picture (its first redraw on the note, painted in bands of rows
// on the workers, the tiles after), the note and the eraser's source the
// whole redraw paints, pixel for pixel.
#include "player/FakePlayClock.h"
#include "player/render/NoteTilesLesson.h"

namespace veltra::test {
namespace PhotoJumpPixelsTest {

using namespace player43;
using notetiles::Differences;
using notetiles::K;
using notetiles::kH;
using notetiles::kW;

// A photo placed on the note: its file's line in the string list, its frame.
struct Photo {
  int Line;
  Rect4 Frame;
};

// A gradient that shows any shift or scaling difference at a band or tile edge.
platform::TBitmap32 PhotoPixels(int w, int h, std::uint32_t tint) {
  platform::TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixelS(x, y,
                  0xFF000000u | tint | static_cast<std::uint32_t>(x * 255 / w) << 8 |
                      static_cast<std::uint32_t>(y * 255 / h));
  return b;
}

// One note: the photos first, then strokes across them and the tile edges,
// and an eraser through them all when asked.
struct PhotoLesson {
  PhotoLesson(const std::string& name, const std::vector<Photo>& photos, bool eraser) : folder(name, kW, kH) {
    int id = 0;
    folder.Master(0, 0, 29, ++id);
    folder.Master(0, 0.5f, K(TEventKind::ekNoteChange), ++id, "n1");
    float t = 1;
    for (const Photo& p : photos) {
      folder.Master(0, t, K(TEventKind::ekImage), ++id, "n1", -1, p.Line);
      folder.Detail(0, id, p.Frame);
      t += 1;
    }
    photosLaid = t;
    for (int s = 0; s < 3; ++s) {
      const int y = 200 + s * 190;
      folder.Master(0, t, K(TEventKind::ekFree), ++id, "n1");
      folder.Detail(0, id, {120, y - 40, 760, 120}, 0x2040C0, 9, s == 1 ? 127 : 255);
      for (int p = 0; p < 12; ++p)
        folder.Pen(0, id, t + 0.02f * p,
                   p == 0    ? 1
                   : p == 11 ? 3
                             : 2,
                   120 + p * 69, y + static_cast<int>(40 * std::sin(p * 0.7)));
      t += 1;
    }
    if (eraser) {
      folder.Master(0, t, K(TEventKind::ekFreeEraser), ++id, "n1");
      folder.Detail(0, id, {150, 150, 600, 400}, 0, 30);
      for (int p = 0; p < 10; ++p)
        folder.Erase(0, id, t + 0.02f * p, p == 0 ? 1 : p == 9 ? 3 : 2, 160 + p * 60, 160 + p * 42);
      t += 1;
    }
    end = t + 1;
    folder.Write({"n1"});
    // A patterned note, so that what the eraser restores shows where it came from.
    platform::TBitmap32 note(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) note.SetPixelS(x, y, (x / 32 + y / 48) % 2 ? 0xFFF0E0D0u : 0xFFD0E0F0u);
    EXPECT_TRUE(note.SaveToFile(folder.Dir() / "n1.jpg"));
    EXPECT_TRUE(PhotoPixels(300, 200, 0x400000).SaveToFile(folder.Dir() / "photo0.png"));
    EXPECT_TRUE(PhotoPixels(90, 160, 0xC00000).SaveToFile(folder.Dir() / "photo1.png"));
    std::ofstream(folder.Dir() / "StrData.dat", std::ios::binary) << "photo0.png\r\nphoto1.png\r\n";
  }
  ContentsFolder folder;
  float photosLaid = 0, end = 0;
};

struct Side {
  TContents43 doc;
  FakeClock clock;
  TPlayer43 player{doc, clock};
};

TEST(PhotoJumpPixels, AJumpThroughTheKeptNotePictureShowsTheWholeRedrawsPixels) {
  const struct {
    const char* Name;
    std::vector<Photo> Photos;
    bool Eraser;
  } cases[] = {
      {"photo-under-strokes", {{0, {97, 71, 611, 449}}}, false},
      {"photo-strokes-eraser", {{0, {97, 71, 611, 449}}}, true},
      {"two-photos", {{0, {97, 71, 611, 449}}, {1, {501, 233, 263, 317}}}, false},
      // Strokes of long straight runs crossing the bands' seams.
      {"no-photo", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PhotoLesson lesson(std::string("photo-jump-") + c.Name, c.Photos, c.Eraser);
    Side kept, whole;
    for (Side* s : {&kept, &whole}) {
      lesson.folder.Configure(s->doc);
      ASSERT_TRUE(s->doc.LoadContents());
      s->clock.State = kMediaPaused;
    }
    kept.player.KeepNotePicture = true;
    whole.player.KeepNotePicture = false;
    // The note's first redraw, again (through the tiles), back to
    // the photos alone, before them, and onto everything again.
    const double jumps[] = {lesson.end, lesson.end, lesson.photosLaid - 0.5, 0.8, lesson.end};
    for (std::size_t j = 0; j < std::size(jumps); ++j) {
      SCOPED_TRACE(testing::Message() << "jump " << j << " to " << jumps[j]);
      for (Side* s : {&kept, &whole}) {
        s->clock.Pos = jumps[j];
        s->player.JumpContents();
      }
      if (j == 0 && !c.Eraser) {
        // The note's first redraw paints the writing over the photos on
        // the workers, a band of rows each.
        EXPECT_GT(kept.player.LastRedraw().Bands, 0);
      }
      if (j == 1) {
        // Photos laid first go through the tiles; an eraser after them makes
        // the photos its source, and the note is redrawn whole.
        EXPECT_EQ(kept.player.LastRedraw().Tiled, !c.Eraser);
      }
      ASSERT_EQ(kept.doc.NoteBmp.Width(), kW);
      EXPECT_EQ(Differences(kept.doc.NoteBmp, whole.doc.NoteBmp), 0) << "note";
      EXPECT_EQ(Differences(kept.doc.BackBmp, whole.doc.BackBmp), 0) << "eraser's source";
    }
  }
}

}  // namespace PhotoJumpPixelsTest
}  // namespace veltra::test
