// The note pictures of the older lessons: each note's picture holds the main
// writer's objects of that note only (note numbers in the records count from
// 1), in their final geometry, with the contents logo; what damaged records
// would break (a note size of zero, geometry that is no number, names that
// reach outside their folder) is left out; the pass saves and hands over the
// pictures in note order.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/Bitmap32.h"
#include "player/uDrawNoteList41.h"
#include "shared/uEvent_411710.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::TBitmap32;
using player41::TNoteListSource41;

constexpr int kW = 400, kH = 300;
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00,
                   kMagenta = 0xFFFF00FF, kBlack = 0xFF000000;
// Windows colour values (red in the low byte).
constexpr uint32_t kWinRed = 0x0000FF, kWinBlue = 0xFF0000, kWinGreen = 0x00FF00;

int Channel(uint32_t c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}
// Within tol in each colour channel (JPEG and anti-aliasing move colours).
bool Near(uint32_t got, uint32_t want, int tol = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tol) return false;
  return true;
}
std::string Hex(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", c);
  return buf;
}

void WritePicture(const fs::path& file, int w, int h, uint32_t colour) {
  TBitmap32 bmp(w, h);
  bmp.Clear(colour);
  ASSERT_TRUE(bmp.SaveToFile(file)) << file;
}

// An object of the 4.1.18 layout with the fields a picture uses.
TDrawInfo Obj(TDrawTool kind, int id, int noteIndex, TGPRectF bound, uint32_t colour = kWinRed,
              int width = 6) {
  TDrawInfo o;
  o.Kind = kind;
  o.EventID = id;
  o.NoteIndex = noteIndex;
  o.NoteWidth = kW;
  o.NoteHeight = kH;
  o.BoundRF = bound;
  o.msP = {static_cast<int>(bound.X), static_cast<int>(bound.Y)};
  o.meP = {static_cast<int>(bound.X + bound.Width), static_cast<int>(bound.Y + bound.Height)};
  o.PenColor = colour;
  o.PenWidth = width;
  return o;
}

TPtsInfo Pt(int parent, int x, int y) {
  TPtsInfo p;
  p.ParentNum = parent;
  p.mPX = x;
  p.mPY = y;
  return p;
}

class DrawNoteList41 : public ::testing::Test {
 protected:
  void SetUp() override {
    work = FreshDir("thumbs41-work");
    src.WorkFolder = work;
    src.CacheFolder = FreshDir("thumbs41-cache");
    src.NoteWidth = kW;
    src.NoteHeight = kH;
  }
  void AddNote(const std::u16string& name, int w = kW, int h = kH) {
    WritePicture(work / fs::path(name), w, h, kWhite);
    src.NoteFileList.push_back(name);
  }
  std::unique_ptr<TBitmap32> Draw(int note) {
    auto bmp = std::make_unique<TBitmap32>();
    EXPECT_TRUE(player41::DrawNotePicture41(src, note, *bmp));
    return bmp;
  }

  fs::path work;
  TNoteListSource41 src;
};

struct Probe {
  const char* What;
  int Note, X, Y;
  uint32_t Colour;
};

void ExpectProbes(const std::vector<std::unique_ptr<TBitmap32>>& notes, std::initializer_list<Probe> probes,
                  int tol = 40) {
  for (const Probe& p : probes) {
    const uint32_t got = notes[static_cast<std::size_t>(p.Note)]->PixelS(p.X, p.Y);
    EXPECT_TRUE(Near(got, p.Colour, tol)) << p.What << ": note " << p.Note << " (" << p.X << ", " << p.Y
                                          << ") is " << Hex(got) << ", expected " << Hex(p.Colour);
  }
}

TEST_F(DrawNoteList41, EachNoteHoldsOnlyTheObjectsNumberedOneAboveItsIndex) {
  AddNote(u"a.jpg");
  AddNote(u"b.jpg");
  AddNote(u"c.jpg");
  // Both record layouts name their note the same way.
  src.AddObject(Obj(TDrawTool::ntFillRect, 1, 0, {20, 20, 60, 60}, kWinRed), 1252);  // before the first note
  src.AddObject(Obj(TDrawTool::ntFillRect, 2, 1, {120, 20, 60, 60}, kWinGreen), 1252);
  fmt411710::TDrawInfo old;
  old.Kind = TDrawTool::ntFillRect;
  old.EventID = 3;
  old.NoteIndex = 2;
  old.NoteWidth = kW;
  old.NoteHeight = kH;
  old.BoundRF = {220, 20, 60, 60};
  old.PenColor = kWinBlue;
  src.AddObject(old, 1252);
  src.AddObject(Obj(TDrawTool::ntFillRect, 4, 3, {320, 20, 60, 60}, kWinRed), 1252);
  src.AddObject(Obj(TDrawTool::ntFillRect, 5, 4, {20, 200, 60, 60}, kWinRed), 1252);  // no such note

  std::vector<std::unique_ptr<TBitmap32>> notes;
  for (int i = 0; i < 3; ++i) notes.push_back(Draw(i));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t want[4] = {kWhite, i == 0 ? kGreen : kWhite, i == 1 ? kBlue : kWhite,
                              i == 2 ? kRed : kWhite};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(notes[static_cast<std::size_t>(i)]->PixelS(50 + 100 * k, 50), want[k]) << "square " << k;
    EXPECT_EQ(notes[static_cast<std::size_t>(i)]->PixelS(50, 230), kWhite) << "an object of no note";
  }
}

TEST_F(DrawNoteList41, ObjectsInTheirFinalGeometryScaledToTheNoteImage) {
  // The note image is twice the recorded note: everything doubles.
  AddNote(u"big.png", 2 * kW, 2 * kH);
  WritePicture(work / "pic.png", 10, 10, kMagenta);
  // A rectangle turned by 90 degrees about its centre (200, 75): 100 wide,
  // 20 high becomes 20 wide, 100 high.
  TDrawInfo rect = Obj(TDrawTool::ntFillRect, 1, 1, {150, 65, 100, 20}, kWinBlue);
  rect.Angle = 90;
  src.AddObject(rect, 1252);
  // A line after it is not turned.
  TDrawInfo line = Obj(TDrawTool::ntLine, 2, 1, {20, 200, 360, 0}, kWinRed, 4);
  line.Angle = 0;
  src.AddObject(line, 1252);
  // A picture stretched into its rectangle.
  TDrawInfo image = Obj(TDrawTool::ntImage, 3, 1, {40, 230, 100, 50});
  image.ImageName = "pic.png";
  src.AddObject(image, 1252);
  // An arrow with heads at both ends along y = 20.
  src.AddObject(Obj(TDrawTool::ntBArrow, 4, 1, {250, 20, 100, 0}, kWinGreen, 4), 1252);
  // A deleted object is in no picture.
  TDrawInfo gone = Obj(TDrawTool::ntFillRect, 5, 1, {300, 230, 60, 50}, kWinRed);
  gone.Deleted = true;
  src.AddObject(gone, 1252);

  std::vector<std::unique_ptr<TBitmap32>> notes;
  notes.push_back(Draw(0));
  ASSERT_EQ(notes[0]->Width(), 2 * kW);
  ExpectProbes(notes,
               {
                   {"turned rectangle, above its frame", 0, 400, 60, kBlue},
                   {"turned rectangle, below its frame", 0, 400, 240, kBlue},
                   {"turned rectangle, its unturned ends", 0, 320, 150, kWhite},
                   {"line", 0, 400, 400, kRed},
                   {"line's left end", 0, 44, 400, kRed},
                   {"beside the line", 0, 400, 420, kWhite},
                   {"stretched picture", 0, 270, 540, kMagenta},
                   {"beside the picture", 0, 300, 540, kWhite},
                   {"arrow shaft", 0, 600, 40, kGreen},
                   {"arrow head at the end, upper barb", 0, 690, 33, kGreen},
                   {"arrow head at the start, lower barb", 0, 510, 48, kGreen},
                   {"inside the head", 0, 690, 20, kWhite},
                   {"deleted rectangle", 0, 660, 510, kWhite},
               },
               60);
}

TEST_F(DrawNoteList41, StrokesAreOpaqueAndOnlyATapIsADisc) {
  AddNote(u"n.png");
  // A tap: down and up at one place.
  src.AddObject(Obj(TDrawTool::ntFree, 1, 1, {100, 100, 0, 0}, kWinRed, 20), 1252);
  src.AddPoint(Pt(1, 100, 100));
  src.AddPoint(Pt(1, 100, 100));
  // Two points apart: a line from one to the other, no disc at its end.
  src.AddObject(Obj(TDrawTool::ntFree, 2, 1, {200, 50, 150, 0}, kWinBlue, 4), 1252);
  src.AddPoint(Pt(2, 200, 50));
  src.AddPoint(Pt(2, 350, 50));
  // A light pen's stroke is drawn opaque; its rectangle half through.
  TDrawInfo light = Obj(TDrawTool::ntFree, 3, 1, {200, 200, 150, 0}, kWinGreen, 6);
  light.Trans = true;
  src.AddObject(light, 1252);
  for (int x = 200; x <= 350; x += 50) src.AddPoint(Pt(3, x, 200));
  TDrawInfo lightRect = Obj(TDrawTool::ntFillRect, 4, 1, {20, 220, 60, 60}, kWinRed);
  lightRect.Trans = true;
  src.AddObject(lightRect, 1252);

  std::vector<std::unique_ptr<TBitmap32>> notes;
  notes.push_back(Draw(0));
  ExpectProbes(notes,
               {
                   {"tap, centre", 0, 100, 100, kRed},
                   {"tap, near its rim", 0, 106, 100, kRed},
                   {"tap, outside", 0, 115, 100, kWhite},
                   {"two-point stroke, middle", 0, 275, 50, kBlue},
                   {"two-point stroke, off its line", 0, 345, 58, kWhite},
                   {"light stroke", 0, 275, 200, kGreen},
               },
               30);
  const uint32_t half = notes[0]->PixelS(50, 250);
  EXPECT_NEAR(Channel(half, 16), 255, 3) << Hex(half);
  EXPECT_NEAR(Channel(half, 8), 128, 6) << "light rectangle " << Hex(half);
}

TEST_F(DrawNoteList41, DamagedRecordsAreLeftOutAndTheRestIsDrawn) {
  AddNote(u"n.png");
  // Pictures outside the play folder are never read.
  const fs::path outside = work.parent_path() / "outside.png";
  WritePicture(outside, 10, 10, kBlack);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();

  struct Case {
    const char* What;
    TDrawInfo O;
  };
  std::vector<Case> cases;
  {
    TDrawInfo o = Obj(TDrawTool::ntFillRect, 10, 1, {20, 20, 40, 40}, kWinRed);
    o.NoteWidth = 0;
    cases.push_back({"no note width", o});
  }
  {
    TDrawInfo o = Obj(TDrawTool::ntFillRect, 11, 1, {80, 20, 40, 40}, kWinRed);
    o.NoteHeight = 0;
    cases.push_back({"no note height", o});
  }
  {
    TDrawInfo o = Obj(TDrawTool::ntFillRect, 12, 1, {140, 20, 40, 40}, kWinRed);
    o.BoundRF.Width = kInf;
    cases.push_back({"infinite width", o});
  }
  {
    TDrawInfo o = Obj(TDrawTool::ntFillRect, 13, 1, {200, 20, 40, 40}, kWinRed);
    o.Angle = kNaN;
    cases.push_back({"angle no number", o});
  }
  {
    TDrawInfo o = Obj(TDrawTool::ntImage, 14, 1, {260, 20, 40, 40});
    o.ImageName = "../outside.png";
    cases.push_back({"picture outside the folder", o});
  }
  {
    TDrawInfo o = Obj(TDrawTool::ntImage, 15, 1, {320, 20, 40, 40});
    o.ImageName = "missing.png";
    cases.push_back({"missing picture", o});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TBitmap32 bmp(kW, kH);
    bmp.Clear(kWhite);
    EXPECT_FALSE(player41::DrawNoteObject41(src, player41::TNoteObject41{}, bmp, 0));
    src.Objects.clear();
    src.AddObject(c.O, 1252);
    EXPECT_FALSE(player41::DrawNoteObject41(src, src.Objects.back(), bmp, 0));
  }
  // All of them together with a sound object: the sound one is drawn.
  src.Objects.clear();
  for (const Case& c : cases) src.AddObject(c.O, 1252);
  src.AddObject(Obj(TDrawTool::ntFillRect, 20, 1, {20, 200, 60, 60}, kWinBlue), 1252);
  const auto bmp = Draw(0);
  EXPECT_EQ(bmp->PixelS(50, 230), kBlue);
  for (int x : {40, 100, 160, 220, 280, 340}) EXPECT_EQ(bmp->PixelS(x, 40), kWhite) << x;
}

TEST_F(DrawNoteList41, TheLogoIsOnEveryPictureWhenTheContentsHaveOne) {
  AddNote(u"a.png");
  AddNote(u"b.png");
  WritePicture(work / "logo.png", 30, 20, kRed);
  for (const bool withLogo : {true, false}) {
    SCOPED_TRACE(withLogo);
    src.LogoFile = withLogo ? u"logo.png" : u"";
    src.LogoPos = 9;  // bottom right, 10 pixels in
    src.LogoTrans = 255;
    for (int i = 0; i < 2; ++i) {
      const auto bmp = Draw(i);
      EXPECT_EQ(bmp->PixelS(kW - 10 - 15, kH - 10 - 10), withLogo ? kRed : kWhite) << i;
      EXPECT_EQ(bmp->PixelS(kW - 5, kH - 5), kWhite) << i;
    }
  }
  // A logo named outside the play folder is not drawn.
  WritePicture(work.parent_path() / "logo-out.png", 30, 20, kRed);
  src.LogoFile = u"../logo-out.png";
  EXPECT_EQ(Draw(0)->PixelS(kW - 25, kH - 20), kWhite);
}

// ---- the pass

struct Mailbox {
  std::mutex Mutex;
  std::vector<std::function<void()>> Calls;
  player41::TDrawNoteList::TPost Post() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(Mutex);
      Calls.push_back(std::move(call));
    };
  }
  void RunPosted() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(Mutex);
      calls.swap(Calls);
    }
    for (auto& call : calls) call();
  }
};

TEST_F(DrawNoteList41, APassSavesEveryNoteInOrderAndKeepsTheListAligned) {
  AddNote(u"a.jpg");
  src.NoteFileList.push_back(u"gone.jpg");  // its image is missing
  src.NoteFileList.push_back(u"../escape.jpg");
  AddNote(u"d.jpg");
  src.NoteColor = kWinGreen;
  src.AddObject(Obj(TDrawTool::ntFillRect, 1, 1, {100, 100, 100, 100}, kWinRed), 1252);
  src.AddObject(Obj(TDrawTool::ntFillRect, 2, 4, {100, 100, 100, 100}, kWinBlue), 1252);
  const fs::path cache = src.CacheFolder;

  std::atomic<bool> busy{false};
  Mailbox box;
  std::vector<player43::TNotePicture> notes;
  std::optional<bool> completed;
  auto start = [&] {
    return player41::TDrawNoteList::Start(
        std::make_unique<TNoteListSource41>(src), busy, box.Post(),
        [&](const player43::TNotePicture& p) { notes.push_back(p); }, [&](bool done) { completed = done; });
  };
  // One pass at a time, with the 4.3 pass as well: the flag is shared.
  busy = true;
  EXPECT_FALSE(start());
  EXPECT_TRUE(busy);
  busy = false;
  auto pass = start();
  ASSERT_TRUE(pass);
  ASSERT_TRUE(WaitUntil([&] { return !busy; }, 60000));
  pass.reset();
  box.RunPosted();

  ASSERT_EQ(completed, std::optional<bool>(true));
  ASSERT_EQ(notes.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(notes[static_cast<std::size_t>(i)].NoteIndex, i);
    EXPECT_TRUE(notes[static_cast<std::size_t>(i)].Saved);
  }
  EXPECT_EQ(notes[0].FileName, u"a.jpg");
  EXPECT_EQ(notes[3].FileName, u"d.jpg");
  // The unsafe name is kept under one of ours, inside the cache folder.
  EXPECT_TRUE(IsPlainRecordName(notes[2].FileName));
  EXPECT_FALSE(fs::exists(cache.parent_path() / "escape.jpg"));

  auto load = [&](const std::u16string& name) {
    auto bmp = std::make_unique<TBitmap32>();
    EXPECT_TRUE(bmp->LoadFromFile(cache / fs::path(name)));
    return bmp;
  };
  std::vector<std::unique_ptr<TBitmap32>> pics;
  for (const auto& n : notes) pics.push_back(load(n.FileName));
  ExpectProbes(pics, {
                         {"note 1's square", 0, 150, 150, kRed},
                         {"a missing image is a blank note of the lesson's colour", 1, 150, 150, kGreen},
                         {"note 4's square", 3, 150, 150, kBlue},
                         {"note 4, outside the square", 3, 50, 50, kWhite},
                     });
  for (const auto& entry : fs::directory_iterator(cache)) EXPECT_EQ(entry.path().extension(), ".jpg");
}

}  // namespace
}  // namespace veltra::test
