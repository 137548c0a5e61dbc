// A lesson recorded on the board with each eraser, saved as a contents file
// and replayed by the player's 4.3 engine: played to its end, and jumped to
// its end, the note is the picture the board shows.
#include "ErasersFixture.h"
#include "platform/Archive.h"
#include "player/uContents43.h"
#include "player/uPlay43.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using namespace player43;

struct TClock : IPlayClock43 {
  double Pos = 0;
  int PlayState() const override { return kMediaPlaying; }
  double Position() const override { return Pos; }
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
};

class ErasersReplay : public EraserTest {
 protected:
  // The lesson's events from here on happen at this time of its recording.
  static void At(double seconds) { CurrMediaPos = seconds; }
  // A pen stroke that rests at its end before the pen is lifted.
  void Stroke(QPoint from, QPoint to) {
    board->SetEventKind(TEventKind::ekFree);
    std::vector<QPoint> points = Line(from, to, 20);
    points.insert(points.end(), 3, to);
    Drag(points);
  }

  struct TReplayed {
    platform::TBitmap32 Played, Jumped;
  };
  // Saves the lesson as a contents file and replays it to its end.
  void Replay(TReplayed& out) {
    ContentsHeader.fill(0);
    ContentsHeader[0] = 1;
    RecStartNote = 1;
    RecStartEventIndex = -1;
    WriteFile(fs::path(SaveArea) / "$Audio.wma", "not really sound");
    const fs::path file = FreshDir("erasers-lesson") / "lesson.vlt";
    EXPECT_TRUE(board->SaveDoc(file.u16string(), 1));
    const fs::path folder = FreshDir("erasers-replay");
    EXPECT_TRUE(platform::ExtractAll(file, folder).Ok());
    TContents43 doc;
    doc.WorkFolder = folder;
    doc.NoteWidth = PageBitmap(*board)->Width();
    doc.NoteHeight = PageBitmap(*board)->Height();
    EXPECT_TRUE(doc.LoadContents());
    TClock clock;
    TPlayer43 player(doc, clock);
    // Second by second, so that every step is due in its turn.
    for (double t = 0.5; t <= 12; t += 0.5) {
      clock.Pos = t;
      for (int i = 0; i < 400; ++i) player.PlayStep(0);
    }
    out.Played.Assign(doc.NoteBmp);
    player.JumpContents();
    out.Jumped.Assign(doc.NoteBmp);
  }

  // Pixels of the note that differ from the board's page by more than the
  // picture's compression and anti-aliasing explain.
  int Differing(const platform::TBitmap32& note) const {
    const platform::TBitmap32& page = *PageBitmap(*board);
    EXPECT_EQ(note.Width(), page.Width());
    EXPECT_EQ(note.Height(), page.Height());
    int differ = 0;
    for (int y = 0; y < std::min(note.Height(), page.Height()); ++y)
      for (int x = 0; x < std::min(note.Width(), page.Width()); ++x) {
        const platform::TColor32 a = note.PixelS(x, y), b = page.PixelS(x, y);
        for (int s = 0; s < 24; s += 8)
          if (std::abs(Channel(a, s) - Channel(b, s)) > 48) {
            ++differ;
            break;
          }
      }
    return differ;
  }
  // The replayed note shows the board's page, with the erased parts away.
  void ExpectSamePicture(const TReplayed& r, std::initializer_list<QPoint> erased) {
    const int budget = 150;
    EXPECT_LT(Differing(r.Played), budget);
    EXPECT_LT(Differing(r.Jumped), budget);
    for (const QPoint& p : erased) {
      EXPECT_FALSE(IsRed(r.Played.PixelS(p.x(), p.y()))) << p.x() << "," << p.y();
      EXPECT_FALSE(IsRed(r.Jumped.PixelS(p.x(), p.y()))) << p.x() << "," << p.y();
    }
  }
};

TEST_F(ErasersReplay, TheFreeEraserAndAnEditAfterIt) {
  StartErasing();
  At(1);
  Stroke({50, 80}, {350, 80});
  for (int y : {120, 160}) Figure(TEventKind::ekLine, {50, y}, {350, y});
  At(2);
  Figure(TEventKind::ekFillRect, {60, 200}, {160, 260});
  At(3);
  PickFreeEraser(20);
  Drag(Line({200, 50}, {200, 180}, 13));
  // The pen stroke's end too: where it ends, the player's smoothing pen and
  // the board's part ways by a few pixels.
  Drag(Line({345, 60}, {345, 100}, 4));
  TReplayed erased;
  Replay(erased);
  ExpectSamePicture(erased, {{200, 80}, {200, 120}, {200, 160}, {340, 80}});

  // A later edit makes the player draw the page again from the snapshot,
  // with the cuts the eraser recorded.
  At(5);
  PickFromStrip(2);
  Press({100, 230});
  Release({100, 230});
  ASSERT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  TReplayed edited;
  Replay(edited);
  ExpectSamePicture(edited, {{200, 80}, {200, 120}, {200, 160}, {340, 80}, {100, 230}});
}

TEST_F(ErasersReplay, TheObjectEraser) {
  StartErasing();
  At(1);
  Stroke({50, 100}, {350, 100});
  At(2);
  Figure(TEventKind::ekEllipse, {100, 150}, {300, 260});
  At(3);
  PickFromStrip(2);
  Press({200, 100});
  Release({200, 100});
  TReplayed r;
  Replay(r);
  ExpectSamePicture(r, {{200, 100}});
}

TEST_F(ErasersReplay, TheAreaEraser) {
  StartErasing();
  At(1);
  Figure(TEventKind::ekRect, {60, 60}, {340, 260});
  At(2);
  Stroke({150, 150}, {250, 150});
  Figure(TEventKind::ekFillEllipse, {360, 60}, {440, 140});
  At(3);
  PickFromStrip(3);
  Drag(Line({120, 120}, {280, 200}, 4));
  At(4);
  Drag(Line({420, 120}, {450, 160}, 4));
  TReplayed r;
  Replay(r);
  ExpectSamePicture(r, {{200, 150}, {400, 100}});
}

TEST_F(ErasersReplay, EraseAll) {
  StartErasing();
  AppInfo.ConfirmAllEraser = true;
  At(1);
  Stroke({50, 100}, {350, 100});
  Figure(TEventKind::ekLine, {50, 200}, {350, 250});
  Picture(QRect(250, 130, 60, 40));
  At(3);
  platform::TDialogScript::AnswerMessageBox(6);
  PickFromStrip(1);
  TReplayed r;
  Replay(r);
  ExpectSamePicture(r, {{200, 100}, {200, 225}});
  EXPECT_TRUE(IsBlue(r.Played.PixelS(280, 150)));
  EXPECT_TRUE(IsBlue(r.Jumped.PixelS(280, 150)));
}

}  // namespace
}  // namespace veltra::test
