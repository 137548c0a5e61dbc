// A lesson recorded while the teacher moves, resizes and turns objects with
// the select tool: the player's 4.3 engine, playing the saved contents
// file, shows after each edit the page the board showed after it.
#include <filesystem>

#include "SelectionFixture.h"
#include "board/uVideoCap.h"
#include "platform/Archive.h"
#include "platform/CaptureDevices.h"
#include "player/engine43/Contents43Fixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

class SelectionReplay : public SelectionTest {
 protected:
  void SetUp() override {
    // The synthetic microphone must be there before the board lists devices.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    SelectionTest::SetUp();
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      fs::copy(BinDir() / folder, program / folder, fs::copy_options::recursive);
    lessons = FreshDir("selection-lessons");
  }

  void StartRecording() {
    AppInfo.ContentsType = 1;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    int microphone = -1;
    for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
      if (AudioDeviceList[i] == platform::kTestMicrophoneName) microphone = static_cast<int>(i);
    ASSERT_GE(microphone, 0);
    AppInfo.AudioDevice = microphone;
    board->btnRecClick();
    ASSERT_EQ(board->RecState(), TRecState::rcRecording);
  }
  static void Pump(int ms) {
    WaitUntil([] { return false; }, ms);
  }

  // A pen stroke drawn at a hand's pace: the recording keeps one point per
  // millisecond of its clock, so every point gets a moment of its own.
  TEventMaster& DrawStrokeByHand(const std::vector<QPoint>& points) {
    board->SetEventKind(TEventKind::ekFree);
    Press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
      Pump(15);
      MoveTo(points[i]);
    }
    Pump(15);
    Release(points.back());
    return *MasterLists[0].back();
  }

  // The page after an edit, and the moment the edit's snapshot was recorded.
  struct TEdit {
    QImage Page;
    float MediaPos = 0;
  };
  TEdit Edited() {
    const TEventMaster& record = *MasterLists[0].back();
    EXPECT_EQ(record.Kind, TEventKind::ekDel);
    return TEdit{PageBitmap(*board)->Image().convertToFormat(QImage::Format_ARGB32), record.MediaPos};
  }

  fs::path lessons;
};

// Pixels whose colours differ by more than anti-aliasing makes them.
int DifferentPixels(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += !NearARGB(a.pixel(x, y), b.pixel(x, y), 40);
  return n;
}

TEST_F(SelectionReplay, AMoveAResizeAndARotationReplayToThePicturesTheBoardShowed) {
  StartSelecting();
  StartRecording();
  Pump(300);
  TEventMaster& rect = DrawFigure(TEventKind::ekFillRect, {200, 150}, {360, 250});
  Pump(200);
  TEventMaster& stroke = DrawStrokeByHand(Line({100, 400}, {300, 460}, 20));
  Pump(200);
  TEventMaster& line = DrawFigure(TEventKind::ekLine, {450, 300}, {650, 360});
  PickSelectTool();
  std::vector<TEdit> edits;

  Pump(300);
  Press({280, 200});
  Release({280, 200});
  DragFromTo({280, 200}, {340, 240});
  ASSERT_EQ(Detail(rect).BoundRF, (TMyRect{260, 190, 160, 100}));
  edits.push_back(Edited());

  Pump(300);
  Press({200, 430});
  Release({200, 430});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&stroke}));
  const TMyRect strokeWas = Detail(stroke).BoundRF;
  // Its frame's bottom-right corner, pulled 80 right and 40 down.
  const QPoint corner(strokeWas.X + strokeWas.Width + 5, strokeWas.Y + strokeWas.Height + 5);
  DragFromTo(corner, corner + QPoint(80, 40));
  ASSERT_EQ(Detail(stroke).BoundRF,
            (TMyRect{strokeWas.X, strokeWas.Y, static_cast<uint16_t>(strokeWas.Width + 80),
                     static_cast<uint16_t>(strokeWas.Height + 40)}));
  edits.push_back(Edited());

  Pump(300);
  Press({550, 330});
  Release({550, 330});
  ASSERT_EQ(Selected(), (std::vector<const TEventMaster*>{&line}));
  // The line's frame (445, 295)-(655, 365): its rotate handle at (550, 275)
  // is dragged to the right of the centre (550, 330).
  DragFromTo({550, 275}, {750, 332});
  ASSERT_EQ(Detail(line).Angle, 90);
  edits.push_back(Edited());

  Pump(500);
  board->btnStopClick();
  ASSERT_EQ(board->RecState(), TRecState::rcStop);
  ASSERT_EQ(Snapshots(), 3);
  const int width = PageBitmap(*board)->Width(), height = PageBitmap(*board)->Height();
  ASSERT_LT(edits[0].MediaPos, edits[1].MediaPos);
  ASSERT_LT(edits[1].MediaPos, edits[2].MediaPos);

  const fs::path folder = FreshDir("selection-replay");
  ASSERT_TRUE(platform::ExtractAll(fs::path(ContentsFileName), folder).Ok());
  player43::TContents43 doc;
  doc.WorkFolder = folder;
  doc.NoteWidth = width;
  doc.NoteHeight = height;
  ASSERT_TRUE(doc.LoadContents());
  FakeClock clock;
  player43::TPlayer43 player(doc, clock);
  const auto playTo = [&](double pos) {
    clock.Pos = pos;
    for (int i = 0; i < 2000; ++i) player.PlayStep(0);
  };
  // Each edit changed the picture.
  for (std::size_t i = 1; i < edits.size(); ++i) {
    EXPECT_GT(DifferentPixels(edits[i].Page, edits[i - 1].Page), 1000) << "edit " << i;
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    playTo(edits[i].MediaPos + 0.05);
    // Only the anti-aliased rims of the strokes may differ.
    EXPECT_LT(DifferentPixels(edits[i].Page, doc.NoteBmp.Image()), 150) << "edit " << i;
  }
  // Before the first edit the rectangle still stood at its old place.
  playTo(edits[0].MediaPos - 0.05);
  EXPECT_GT(DifferentPixels(edits[0].Page, doc.NoteBmp.Image()), 1000);
}

}  // namespace
}  // namespace veltra::test
