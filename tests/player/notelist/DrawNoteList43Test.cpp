// The thumbnail pass on its own: every note's picture as the lesson leaves
// it, saved in the cache folder and handed over in note order; unsafe and
// missing note images; one pass at a time; a pass asked to stop.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "NoteListFixture.h"
#include "player/uDrawNoteList43.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace notelist;
using player43::TDrawNoteList;
using player43::TNotePicture;

// Stands in for the window thread: what the pass posts is kept in order and
// run by the test.
struct Mailbox {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::vector<std::function<void()>> Calls;
  bool EndPosted = false;

  TDrawNoteList::TPost Post() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(Mutex);
      Calls.push_back(std::move(call));
      Changed.notify_all();
    };
  }
  // Runs what has been posted, on the calling thread.
  void RunPosted() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(Mutex);
      calls.swap(Calls);
    }
    for (auto& call : calls) call();
  }
  template <typename Pred>
  bool WaitFor(Pred pred, int ms = 60000) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(Calls); });
  }
};

struct PassRun {
  std::vector<TNotePicture> Notes;
  std::optional<bool> Completed;
};

class DrawNoteList43 : public ::testing::Test {
 protected:
  void Load(ContentsFolder& f) {
    f.Configure(doc);
    ASSERT_TRUE(doc.LoadContents());
    cache = FreshDir("notelist-cache");
  }
  std::unique_ptr<TDrawNoteList> Start(Mailbox& box, PassRun& run) {
    return TDrawNoteList::Start(
        player43::CopyNoteListSource(doc, cache), busy, box.Post(),
        [&run](const TNotePicture& p) { run.Notes.push_back(p); },
        [&run](bool done) { run.Completed = done; });
  }
  // Runs a pass to its end and takes what it posted.
  PassRun RunPass() {
    Mailbox box;
    PassRun run;
    auto pass = Start(box, run);
    EXPECT_TRUE(pass);
    if (!pass) return run;
    EXPECT_TRUE(box.WaitFor([this](const auto& calls) { return !calls.empty() && !busy; }));
    pass.reset();  // joined
    box.RunPosted();
    return run;
  }
  std::unique_ptr<platform::TBitmap32> Picture(const std::u16string& name) {
    auto bmp = std::make_unique<platform::TBitmap32>();
    EXPECT_TRUE(bmp->LoadFromFile(cache / fs::path(name))) << fs::path(name).string();
    return bmp;
  }

  player43::TContents43 doc;
  fs::path cache;
  std::atomic<bool> busy{false};
};

TEST_F(DrawNoteList43, EveryNoteGetsItsFinishedPictureInNoteOrder) {
  ContentsFolder f("notelist-sample");
  WriteSampleLesson(f);
  Load(f);
  const PassRun run = RunPass();

  ASSERT_EQ(run.Completed, std::optional<bool>(true));
  ASSERT_EQ(run.Notes.size(), 3u);
  const std::u16string names[] = {u"n1.jpg", u"n2.jpg", u"n3.jpg"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.Notes[i].NoteIndex, i);
    EXPECT_EQ(run.Notes[i].FileName, names[i]);
    EXPECT_TRUE(run.Notes[i].Saved && run.Notes[i].WithObjects);
  }
  EXPECT_FALSE(busy);
  // Nothing is left half written.
  for (const auto& entry : fs::directory_iterator(cache)) EXPECT_EQ(entry.path().extension(), ".jpg");

  // Each picture has its note image's size.
  const auto p1 = Picture(u"n1.jpg"), p2 = Picture(u"n2.jpg"), p3 = Picture(u"n3.jpg");
  const platform::TBitmap32 &n1 = *p1, &n2 = *p2, &n3 = *p3;
  EXPECT_EQ(n1.Width(), kNoteW);
  EXPECT_EQ(n1.Height(), kNoteH);
  EXPECT_EQ(n2.Width(), kNoteW);
  EXPECT_EQ(n3.Width(), 320);
  EXPECT_EQ(n3.Height(), 240);

  struct Probe {
    const char* What;
    const platform::TBitmap32* Bmp;
    int X, Y;
    uint32_t Colour;
  };
  const Probe probes[] = {
      {"stroke", &n1, 100, 60, kRed},
      {"erased stroke, left part", &n1, 100, 150, kRed},
      {"erased stroke, right part", &n1, 300, 150, kRed},
      {"erased stroke, the cut", &n1, 200, 150, kWhite},
      {"stroke on another note", &n2, 100, 60, kWhite},
      {"rectangle outline", &n2, 20, 60, kBlue},
      {"inside the outline", &n2, 70, 60, kWhite},
      {"deleted fill", &n2, 190, 50, kWhite},
      {"moved stroke, where it ended", &n2, 310, 120, kRed},
      {"moved stroke, where it was drawn", &n2, 310, 30, kWhite},
      {"stretched picture", &n2, 90, 230, kMagenta},
      {"beside the stretched picture", &n2, 30, 230, kWhite},
      {"turned picture, above its frame", &n2, 280, 180, kMagenta},
      {"turned picture, beside its turned frame", &n2, 240, 220, kWhite},
      {"plain note, grey half", &n3, 80, 120, kGrey},
      {"plain note, white half", &n3, 240, 120, kWhite},
      {"plain note, where n1's stroke is", &n3, 100, 60, kGrey},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(NearARGB(p.Bmp->PixelS(p.X, p.Y), p.Colour, 40))
        << p.What << ": " << std::hex << p.Bmp->PixelS(p.X, p.Y);
}

TEST_F(DrawNoteList43, UnsafeOrMissingNoteImagesGetABlankNoteUnderAPlainName) {
  ContentsFolder f("notelist-names");
  f.Master(0, 0.0f, kStartRec, 100, "n1");
  f.Master(0, 1.0f, kFree, 1, "n1");
  f.Detail(0, 1, {50, 60, 300, 0}, kWinRed, 8);
  AddStroke(f, 0, 1, 1.0f, 50, 350, 60);
  f.Write({"n1"});
  Load(f);
  // The note list as a damaged or hostile file may give it; the loader
  // keeps the names as they stand.
  doc.NoteFileList = {u"../escape.jpg", u"n1.jpg", u"missing.jpg", u"sub/x.jpg", u"$note1.jpg"};
  const PassRun run = RunPass();

  ASSERT_EQ(run.Completed, std::optional<bool>(true));
  ASSERT_EQ(run.Notes.size(), 5u);
  struct Expect {
    const char16_t* Name;
    bool Stroke;
  };
  const Expect expect[] = {{u"$note1_.jpg", false},
                           {u"n1.jpg", true},
                           {u"missing.jpg", false},
                           {u"$note4.jpg", false},
                           {u"$note1.jpg", false}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.Notes[i].FileName, expect[i].Name);
    EXPECT_TRUE(player43::IsPlainName43(run.Notes[i].FileName));
    const auto bmp = Picture(expect[i].Name);
    // An image that cannot be read gives the lesson's blank note.
    EXPECT_EQ(bmp->Width(), kNoteW);
    EXPECT_EQ(bmp->Height(), kNoteH);
    EXPECT_EQ(NearARGB(bmp->PixelS(100, 60), kRed, 40), expect[i].Stroke);
  }
  // Nothing was written outside the cache folder.
  EXPECT_FALSE(fs::exists(cache.parent_path() / "escape.jpg"));
  EXPECT_FALSE(fs::exists(cache / "sub"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cache)) ++files;
  EXPECT_EQ(files, 5u);
}

TEST_F(DrawNoteList43, NoSecondPassStartsWhileOneRuns) {
  ContentsFolder f("notelist-busy");
  WriteLongLesson(f, 6);
  Load(f);
  Mailbox box;
  PassRun first, second;
  auto pass = Start(box, first);
  ASSERT_TRUE(pass);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(Start(box, second));
  pass.reset();
  EXPECT_FALSE(busy);
  // Once it has ended, the next one starts.
  auto next = Start(box, second);
  EXPECT_TRUE(next);
}

TEST_F(DrawNoteList43, AStoppedPassEndsBetweenNotesAndSaysSo) {
  ContentsFolder f("notelist-stop");
  WriteLongLesson(f, 40);
  Load(f);
  Mailbox box;
  PassRun run;
  auto pass = Start(box, run);
  ASSERT_TRUE(pass);
  ASSERT_TRUE(box.WaitFor([](const auto& calls) { return !calls.empty(); }));
  pass->Stop();
  EXPECT_FALSE(busy);
  box.RunPosted();
  ASSERT_TRUE(run.Completed.has_value());
  EXPECT_FALSE(*run.Completed);
  EXPECT_LT(run.Notes.size(), 40u);
  // What it handed over is whole, in order.
  for (std::size_t i = 0; i < run.Notes.size(); ++i) {
    EXPECT_EQ(run.Notes[i].NoteIndex, static_cast<int>(i));
    EXPECT_GT(Picture(run.Notes[i].FileName)->Width(), 0);
  }
  for (const auto& entry : fs::directory_iterator(cache)) EXPECT_EQ(entry.path().extension(), ".jpg");
}

TEST_F(DrawNoteList43, ACacheFolderThatCannotBeWrittenLeavesTheNotesWithoutPictures) {
  ContentsFolder f("notelist-nocache");
  WriteSampleLesson(f);
  Load(f);
  cache = cache / "gone";
  const PassRun run = RunPass();
  ASSERT_EQ(run.Completed, std::optional<bool>(true));
  ASSERT_EQ(run.Notes.size(), 3u);
  for (const auto& n : run.Notes) EXPECT_FALSE(n.Saved);
}

}  // namespace
}  // namespace veltra::test
