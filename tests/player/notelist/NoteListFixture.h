// Lessons of the note-list tests and the player window they open in.
//
// The sample lesson has three notes of 400 x 300:
//   n1  a red stroke along y = 60 (x 50..350) and a red stroke along
//       y = 150 whose middle an eraser cut away (x 185..215);
//   n2  a blue rectangle outline, a green filled rectangle that was deleted,
//       a stroke drawn along y = 30 and moved to y = 120, a magenta picture
//       stretched into (40, 200, 100, 60) and one turned by 90 degrees about
//       the centre of (230, 200, 100, 40);
//   n3  no objects, a 320 x 240 image whose left half is grey.
// n1 is shown at the start, n2 at 5 s and n3 at 9 s; with NoteBeforeRec, n3
// is shown only before the recording (its time is "--:--").
#pragma once

#include <QComboBox>
#include <QTreeWidget>
#include <string>

#include "player/engine43/Contents43Fixture.h"
#include "player/transport/TransportFixture.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {

namespace notelist {

constexpr int kStartRec = 29, kNoteChange = 1, kImage = 2, kFree = 3, kRect = 6, kFillRect = 7, kEraser = 31;
constexpr int kDown = 1, kMove = 2, kUp = 3;
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kMagenta = 0xFFFF00FF,
                   kGrey = 0xFF808080;
// Windows colour values (red in the low byte).
constexpr uint32_t kWinRed = 0x0000FF, kWinBlue = 0xFF0000, kWinGreen = 0x00FF00;

// A detail record with every field given, for what ContentsFolder::Detail
// cannot say: a moved object (origin and bound apart) or a deleted one.
struct DetailSpec {
  int Id = 0;
  Rect4 Origin{}, Bound{};
  uint32_t Color = kWinRed;
  int Width = 4;
  bool Deleted = false;
  float Angle = 0;
};

inline void AddDetail(ContentsFolder& f, int track, const DetailSpec& d) {
  RecordBuilder b(EDLayout());
  b.Int("EventID", d.Id);
  b.Int("osP.X", d.Origin.X).Int("osP.Y", d.Origin.Y).Int("oeP.X", d.Origin.X + d.Origin.W);
  b.Int("oeP.Y", d.Origin.Y + d.Origin.H);
  b.Int("msP.X", d.Bound.X).Int("msP.Y", d.Bound.Y).Int("meP.X", d.Bound.X + d.Bound.W);
  b.Int("meP.Y", d.Bound.Y + d.Bound.H);
  b.Int("OriginRF.X", d.Origin.X).Int("OriginRF.Y", d.Origin.Y).Int("OriginRF.Width", d.Origin.W);
  b.Int("OriginRF.Height", d.Origin.H);
  b.Int("BoundRF.X", d.Bound.X).Int("BoundRF.Y", d.Bound.Y).Int("BoundRF.Width", d.Bound.W);
  b.Int("BoundRF.Height", d.Bound.H);
  b.Int("PenColor", d.Color).Int("PenWidth", d.Width).Float("Angle", d.Angle).Int("Transparent", 255);
  b.Int("Deleted", d.Deleted ? 1 : 0).Int("NoteWidth", kNoteW).Int("NoteHeight", kNoteH);
  f.Tail("ED", track, b.Bytes());
}

// A pen stroke of a detail from (x0, y) to (x1, y), point by point.
inline void AddStroke(ContentsFolder& f, int track, int id, float pos, int x0, int x1, int y) {
  f.Pen(track, id, pos, kDown, x0, y);
  for (int x = x0 + 20; x < x1; x += 20) f.Pen(track, id, pos, kMove, x, y);
  f.Pen(track, id, pos, kUp, x1, y);
}

struct LessonOptions {
  bool NoteBeforeRec = false;
};

// Writes the sample lesson into the folder.
inline void WriteSampleLesson(ContentsFolder& f, LessonOptions options = {}) {
  if (options.NoteBeforeRec) f.Master(0, -1.0f, kNoteChange, 100, "n3");
  f.Master(0, 0.0f, kStartRec, 101, "n1");
  // n1: a stroke, and a stroke cut in the middle by an eraser (event 6).
  f.Master(0, 1.0f, kFree, 1, "n1");
  f.Detail(0, 1, {50, 60, 300, 0}, kWinRed, 8);
  AddStroke(f, 0, 1, 1.0f, 50, 350, 60);
  f.Master(0, 2.0f, kFree, 5, "n1");
  f.Detail(0, 5, {50, 150, 300, 0}, kWinRed, 8);
  AddStroke(f, 0, 5, 2.0f, 50, 350, 150);
  f.Master(0, 3.0f, kEraser, 6, "n1");
  f.Detail(0, 6, {200, 120, 0, 60}, 0, 30);
  f.Erase(0, 6, 3.0f, kDown, 200, 120).Erase(0, 6, 3.0f, kMove, 200, 150).Erase(0, 6, 3.0f, kMove, 200, 180);
  f.Erase(0, 6, 3.0f, kUp, 200, 180);
  f.Sub(0, 5, 6, {50, 150, 300, 0}, 30);
  // n2
  f.Master(0, 5.0f, kNoteChange, 102, "n2");
  f.Master(0, 6.0f, kRect, 3, "n2");
  f.Detail(0, 3, {20, 20, 100, 80}, kWinBlue, 4);
  f.Master(0, 6.5f, kFillRect, 4, "n2");
  AddDetail(f, 0,
            {.Id = 4,
             .Origin = {150, 20, 80, 60},
             .Bound = {150, 20, 80, 60},
             .Color = kWinGreen,
             .Deleted = true});
  f.Master(0, 7.0f, kFree, 9, "n2");
  AddDetail(f, 0, {.Id = 9, .Origin = {250, 30, 120, 0}, .Bound = {250, 120, 120, 0}, .Width = 8});
  AddStroke(f, 0, 9, 7.0f, 250, 370, 30);
  f.Master(0, 7.5f, kImage, 7, "n2", -1, 0);
  f.Detail(0, 7, {40, 200, 100, 60});
  f.Master(0, 8.0f, kImage, 8, "n2", -1, 0);
  f.Detail(0, 8, {230, 200, 100, 40}, kWinRed, 4, 255, false, 90.0f);
  if (!options.NoteBeforeRec) f.Master(0, 9.0f, kNoteChange, 103, "n3");
  f.Write();
  // The picture the image objects show, and n3's own image.
  WriteFile(f.Dir() / "StrData.dat", "pic.png\r\n");
  platform::TBitmap32 pic(8, 8);
  pic.Clear(kMagenta);
  ASSERT_TRUE(pic.SaveToFile(f.Dir() / "pic.png"));
  platform::TBitmap32 n3(320, 240);
  n3.Clear(kWhite);
  n3.FillRectS(0, 0, 160, 240, kGrey);
  ASSERT_TRUE(n3.SaveToFile(f.Dir() / "n3.jpg"));
}

// The lesson in the folder as a contents file, with the board's header (of
// the notes' size) and a media file that the test's scripted media control
// stands in for.
inline std::filesystem::path PackLesson(const ContentsFolder& f, const std::string& name, int noteW = kNoteW,
                                        int noteH = kNoteH) {
  BoardHeader header;
  header.FormWidth = noteW;
  header.FormHeight = noteH;
  header.NoteColor = 0xFFFFFF;
  header.LogoFile.clear();
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(f.Dir()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  files["VLT.dat"] = BoardHeaderBytes(header);
  files["$Audio.wma"] = "stands in for the sound";
  return PackContents(name, files);
}

// A lesson of many large notes, each with a few strokes: its pass runs long
// enough to be interrupted.
inline void WriteLongLesson(ContentsFolder& f, int notes) {
  std::vector<std::string> names;
  int id = 1;
  f.Master(0, 0.0f, kStartRec, 60000, "p0");
  for (int n = 0; n < notes; ++n) {
    const std::string note = "p" + std::to_string(n);
    names.push_back(note);
    if (n > 0) f.Master(0, static_cast<float>(n), kNoteChange, 60000 + n, note);
    for (int s = 0; s < 4; ++s, ++id) {
      f.Master(0, static_cast<float>(n) + 0.1f * static_cast<float>(s + 1), kFree, id, note);
      f.Detail(0, id, {20, 20 + 60 * s, 360, 0}, kWinRed, 10);
      AddStroke(f, 0, id, static_cast<float>(n), 20, 380, 20 + 60 * s);
    }
  }
  f.Write(names);
  // Large note images make every note slow to draw and to save.
  platform::TBitmap32 big(2400, 1800);
  big.Clear(kWhite);
  for (int y = 0; y < 1800; y += 9) big.FillRectS(0, y, 2400, y + 3, 0xFF3060A0 + static_cast<uint32_t>(y));
  for (const auto& n : names) ASSERT_TRUE(big.SaveToFile(f.Dir() / (n + ".jpg")));
}

}  // namespace notelist

// The player window with the scripted media control, its list set up as at
// the first show; the real media-player control's reports are cut off, so
// only the script moves the media.
class NoteListWindow : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    if (W().MediaPlayer) {
      W().MediaPlayer->SetOnOpenStateChange({});
      W().MediaPlayer->SetOnPlayStateChange({});
      W().MediaPlayer->SetOnEndOfStream({});
    }
    W().InstallNotesListProc();
    // The media is open and stopped at its start.
    media.Open = 13;
    media.State = player43::kMediaStopped;
    player::WasIdle = true;
  }

  // Opens the lesson and makes its note list; false when the pass did not end.
  bool OpenAndList(const std::filesystem::path& file, int viewEntry = 1) {
    W().cbNotesListView->setCurrentIndex(viewEntry);
    W().OpenFile(file.u16string());
    if (player::ContentsVersion != 3) return false;
    W().StartNoteListThread();
    return WaitPassEnd();
  }
  bool WaitPassEnd(int ms = 60000) {
    return WaitUntil([&] { return !W().NoteListPassRunning() && !player::NoteListThreadBusy; }, ms);
  }
  QTreeWidget& List() { return *W().lvNotes; }
  QStringList Captions() {
    QStringList out;
    for (int i = 0; i < List().topLevelItemCount(); ++i) out << List().topLevelItem(i)->text(0);
    return out;
  }
  std::filesystem::path Cached(const std::u16string& name) const {
    return std::filesystem::path(player::CacheFolder) / std::filesystem::path(name);
  }
};

}  // namespace veltra::test
