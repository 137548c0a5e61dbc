// Opening contents files in the player's main window: each supported
// version opens with its media, unsupported and damaged files are refused
// without touching the open contents, hostile archives write nothing, and a
// failure after the open contents was given up leaves nothing open.
#include "support/ContentsFixtures.h"
#include "PlayerFixture.h"
#include "platform/CodePage.h"
#include "player/uLang.h"
#include "shared/uProgress.h"

#include <gtest/gtest.h>

#include <set>

#include <QLabel>

using namespace veltra;
using namespace veltra::player;
using namespace veltra::test;

namespace {

namespace fs = std::filesystem;

// A complete lesson in the old layout, as a map from entry name to bytes. Notes.inx names
// note1.jpg, so the two must be changed together; the picture's bytes are no real image, which
// opening a lesson does not mind.
Files OldContents(const OldHeader& header) {
  Files files;
  files["VLT.dat"] = OldHeaderBytes(header);
  files["Notes.inx"] = "note1.jpg\r\n";
  files["note1.jpg"] = "picture";
  // The main writer's five record files, empty: a lesson without drawing.
  for (const char* name : {"MainEvt.evt", "Pts.evt", "RecHeader.evt", "RecDetail.evt", "RecPts.evt"}) files[name] = "";
  files["$Audio.wma"] = SampleWma();
  return files;
}

// WorkFolder is read at each call, so the path follows the lesson that is open at that moment. To
// look at an earlier play folder after another open, keep a copy of WorkFolder first.
fs::path Play(std::u16string_view name) { return fs::path(WorkFolder) / fs::path(std::u16string(name)); }

std::string Utf8(const QString& s) { return s.toStdString(); }

// ---------------------------------------------------------------- versions

struct SupportedCase {
  const char* Name;
  // A function and not the files themselves: the case table is built when the tests are
  // registered, and the contents are made only when the case runs.
  std::function<Files()> Make;
  std::uint8_t Version;
};

// PlayerTest already brings the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PlayerOpensSupportedVersion : public PlayerTest, public ::testing::WithParamInterface<SupportedCase> {};

TEST_P(PlayerOpensSupportedVersion, WithItsMediaAndRecordsTheFile) {
  auto& w = Start();
  const fs::path file = PackContents(std::string(GetParam().Name) + ".vlt", GetParam().Make());
  w.OpenFile(file.u16string());

  // Checked first because a refused file shows a message; the failures below would then be mere
  // consequences of it.
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  EXPECT_EQ(ContentsVersion, GetParam().Version);
  EXPECT_EQ(OpenMode, 1);
  EXPECT_EQ(ContentsFile, file.u16string());
  EXPECT_EQ(Utf8(Caption()), "VeltraPlayer - [ Lesson " + std::string(GetParam().Name) + " ]");
  EXPECT_TRUE(fs::is_regular_file(Play(u"VLT.dat")));
  EXPECT_TRUE(fs::is_regular_file(Play(u"Notes.inx")));
  ASSERT_TRUE(fs::is_regular_file(Play(u"$Audio.wma")));
  EXPECT_EQ(w.MediaPlayer->URL().toStdU16String(), Play(u"$Audio.wma").u16string());
  // The media opens in the background. Its URL is known as soon as OpenFile returns, but the
  // duration can be relied on only once the media is open.
  ASSERT_TRUE(WaitMediaOpen());
  EXPECT_NEAR(w.MediaPlayer->duration(), 2.0, 0.2);
  // The window hears of the open media through the control's queued
  // notice, which a busy machine may deliver a moment after the state.
  EXPECT_TRUE(WaitUntil([&] { return !w.lblTotalTime->text().isEmpty(); }, 10000)) << "the total time shows";
  // The test never asks for playback, so opening a lesson must start it by itself.
  EXPECT_TRUE(WaitUntil([&] { return w.MediaPlayer->playState() == platform::TPlayState::psPlaying; }, 10000))
      << "the ready media plays";
}

std::vector<SupportedCase> SupportedCases() {
  // The inner function is returned and runs long after this one has ended, so it captures by
  // value. What it copies are pointers, which is enough for string literals; text built at run
  // time would need a std::string.
  auto old = [](const char* name, const char* version) {
    return [name, version] {
      OldHeader h;
      h.Title = std::string("Lesson ") + name;
      h.Version = version;
      return OldContents(h);
    };
  };
  return {
      {"41181", old("41181", "4.1.18.1"), 1},
      {"4205", old("4205", "4.2.0.5"), 1},
      {"411710", old("411710", "4.1.17.10"), 2},
      {"411711", old("411711", "4.1.17.11"), 2},
      {"43",
       [] {
         BoardHeader h;
         h.Title = u"Lesson 43";
         return Contents43(h, SampleWma());
       },
       3},
      {"49",
       [] {
         BoardHeader h;
         h.Title = u"Lesson 49";
         h.Version = u"4.9.0.1";
         return Contents43(h, SampleWma());
       },
       3},
  };
}

INSTANTIATE_TEST_SUITE_P(Versions, PlayerOpensSupportedVersion, ::testing::ValuesIn(SupportedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- refused files

struct RefusedCase {
  const char* Name;
  // Writes the bad file and returns its path. It runs inside the test, after the good lesson is
  // open and its state has been noted.
  std::function<fs::path()> Make;
};

class PlayerRefusesContents : public PlayerTest, public ::testing::WithParamInterface<RefusedCase> {};

// A good lesson is opened first and its state noted, then the bad file is opened and the state
// compared. That shows the check of a new file comes before anything of the old lesson is given
// up.
TEST_P(PlayerRefusesContents, WithTheMessageAndLeavesTheOpenContentsAlone) {
  auto& w = Start();
  BoardHeader good;
  good.Title = u"Open lesson";
  const fs::path open = PackContents("open.vlt", Contents43(good, SampleWma()));
  w.OpenFile(open.u16string());
  ASSERT_EQ(ContentsFile, open.u16string());
  ASSERT_TRUE(WaitMediaOpen());
  // Put in by hand as a marker: closing the lesson would clear the list, even if the same lesson
  // were opened again afterwards.
  BookmarkList.push_back(std::make_unique<TBookmark>(TBookmark{u"Start", 1.5, u"0:00:01", u"note.jpg"}));
  // Copies, not references: WorkFolder is a global that an open replaces, so a reference would
  // compare the new value with itself.
  const std::u16string playFolder = WorkFolder;
  const QString caption = Caption();
  const QString url = w.MediaPlayer->URL();

  // Play folders that other tests of this process left behind are not this open's.
  std::set<fs::path> before;
  for (const auto& entry : fs::directory_iterator(fs::path(TempFolder))) before.insert(entry.path());
  const fs::path bad = GetParam().Make();
  w.OpenFile(bad.u16string());

  const auto shown = platform::TDialogScript::Shown();
  // An assertion, because the lines below index the first entry. One message is expected, with the
  // same text whatever the reason for the refusal.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, kUnsupportedText);
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  EXPECT_EQ(shown[0].Style, platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
  // Nothing changed: the lesson that was open is still open and playing.
  EXPECT_EQ(ContentsFile, open.u16string());
  EXPECT_EQ(ContentsVersion, 3);
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(WorkFolder, playFolder);
  EXPECT_TRUE(fs::is_regular_file(Play(u"$Audio.wma")));
  EXPECT_EQ(w.MediaPlayer->URL(), url);
  EXPECT_EQ(w.MediaPlayer->openState(), platform::TOpenState::osMediaOpen);
  EXPECT_EQ(BookmarkList.size(), 1u);
  // Nothing of the refused file was written anywhere: no other play folder.
  const fs::path temp = fs::path(TempFolder);
  for (const auto& entry : fs::directory_iterator(temp)) {
    // A folder in the list taken before the open is passed over. A work folder that is not in it
    // would have to be the open lesson's own; any other was made for the refused file and fails
    // here.
    if (IsWorkFolderName(entry.path().filename().u16string()) && !before.count(entry.path())) {
      EXPECT_EQ(entry.path().u16string() + u"/", playFolder) << entry.path();
    }
  }
  // These are the names the hostile entries try to write. The temp folder is where "../escape.txt"
  // would land from a play folder directly inside it, TempDir() is the target of the absolute
  // entry, and "contents" is where truncated.vlt and text.vlt are written.
  for (const char* escaped : {"escape.txt", "evil.txt"}) {
    EXPECT_FALSE(fs::exists(temp / escaped));
    EXPECT_FALSE(fs::exists(TempDir() / escaped));
    EXPECT_FALSE(fs::exists(TempDir() / "contents" / escaped));
  }
}

std::vector<RefusedCase> RefusedCases() {
  // Starts from a valid board lesson and lets the case spoil its header, so the change is the one
  // reason to refuse it. The media is the plain word "media", which will do because the file must
  // be refused before it is ever played.
  auto board = [](const char* name, std::function<void(BoardHeader&)> change) {
    return RefusedCase{name, [name, change] {
                         BoardHeader h;
                         change(h);
                         return PackContents(std::string(name) + ".vlt", Contents43(h, "media"));
                       }};
  };
  // The same for an old header, with just the header and the media beside it.
  auto old = [](const char* name, std::function<void(OldHeader&)> change) {
    return RefusedCase{name, [name, change] {
                         OldHeader h;
                         change(h);
                         Files f;
                         f["VLT.dat"] = OldHeaderBytes(h);
                         f["$Audio.wma"] = "media";
                         return PackContents(std::string(name) + ".vlt", f);
                       }};
  };
  // For cases where the set of files itself is at fault: the case supplies the whole map and
  // nothing is added.
  auto files = [](const char* name, std::function<Files()> make) {
    return RefusedCase{name, [name, make] { return PackContents(std::string(name) + ".vlt", make()); }};
  };
  // Writes the entries as they stand, for names an ordinary packer might correct or reject.
  auto raw = [](const char* name, std::vector<RawEntry> entries) {
    return RefusedCase{name, [name, entries] {
                         std::vector<RawEntry> all = entries;
                         // The valid header goes first and the media last, with the hostile entry
                         // between them. Header and media give no cause for refusal, so the
                         // entry's name or type must, and it must do so before the entries around
                         // it are written out.
                         all.insert(all.begin(), RawEntry{"VLT.dat", BoardHeaderBytes(BoardHeader{})});
                         all.push_back(RawEntry{"$Audio.wma", "media"});
                         return WriteRawArchive(std::string(name) + ".vlt", all);
                       }};
  };
  // ClimbingEntry goes into "a" and then up twice, so it ends one folder above the target although
  // it does not begin with ".."; a test of the first characters alone would miss it.
  // BackslashEntry and DriveEntry use Windows forms, which must be refused on other systems too.
  // NoteSizeAbsurd asks for a height of 1 << 30, or 1,073,741,824.
  return {
      old("Version41180", [](OldHeader& h) { h.Version = "4.1.18.0"; }),
      old("Version411712", [](OldHeader& h) { h.Version = "4.1.17.12"; }),
      board("Version5000", [](BoardHeader& h) { h.Version = u"5.0.0.0"; }),
      board("VersionMalformed", [](BoardHeader& h) { h.Version = u"4.3"; }),
      board("NoteWidthZero", [](BoardHeader& h) { h.FormWidth = 0; }),
      board("NoteSizeAbsurd", [](BoardHeader& h) { h.FormHeight = 1 << 30; }),
      old("OldNoteHeightZero", [](OldHeader& h) { h.NoteHeight = 0; }),
      files("MissingHeader", [] { return Files{{"Notes.inx", "a.jpg\r\n"}, {"$Audio.wma", "media"}}; }),
      files("ShortHeader", [] { return Files{{"VLT.dat", std::string(300, '\0')}, {"$Audio.wma", "m"}}; }),
      files("GarbageHeader", [] { return Files{{"VLT.dat", std::string(851, '\xC3')}, {"$Audio.wma", "m"}}; }),
      RefusedCase{"NotAnArchive",
                  [] {
                    const auto f = TempDir() / "contents" / "text.vlt";
                    // The extension is right and the content is not, so the refusal has to come
                    // from reading the file.
                    WriteFile(f, "This is not a ZIP archive.");
                    return f;
                  }},
      RefusedCase{"TruncatedArchive",
                  [] {
                    const auto whole = PackContents("whole.vlt", Contents43(BoardHeader{}, SampleWma()));
                    const std::string bytes = ReadFile(whole);
                    const auto f = TempDir() / "contents" / "truncated.vlt";
                    // A ZIP archive keeps its directory of entries at the end. Half the file still
                    // begins like an archive, but that directory is cut off.
                    WriteFile(f, bytes.substr(0, bytes.size() / 2));
                    return f;
                  }},
      raw("ParentFolderEntry", {{"../escape.txt", "escaped"}}),
      raw("ClimbingEntry", {{"a/../../escape.txt", "escaped"}}),
      raw("AbsoluteEntry", {{(TempDir() / "evil.txt").string(), "escaped"}}),
      raw("BackslashEntry", {{"..\\escape.txt", "escaped"}}),
      raw("DriveEntry", {{"C:evil.txt", "escaped"}}),
      raw("FolderEntry", {{"sub/evil.txt", "escaped"}}),
      raw("LinkEntry", {{"evil.txt", "/etc/passwd", true}}),
  };
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerRefusesContents, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the open itself

TEST_F(PlayerTest, AFailureAfterTheOpenContentsWasGivenUpLeavesNothingOpen) {
  // The counterpart of the refused files: this second lesson is valid, so the first one is closed
  // for it, and only then does the open fail. There is no way back to the first lesson by then, so
  // the window must end up as if nothing had been opened.
  auto& w = Start();
  BoardHeader first;
  first.Title = u"First lesson";
  const fs::path open = PackContents("first.vlt", Contents43(first, SampleWma()));
  w.OpenFile(open.u16string());
  ASSERT_EQ(ContentsFile, open.u16string());
  // Gives the first lesson a bookmark, so that the empty list checked at the end proves it was
  // cleared.
  BookmarkList.push_back(std::make_unique<TBookmark>(TBookmark{u"Mark", 1.0, u"0:00:01", u"n.jpg"}));

  // The list of play folders cannot be written: the new play folder cannot
  // be recorded, after the first lesson was closed.
  const fs::path list = data / "WorkFolder.dat";
  // A folder takes the place of the list file, so opening it for writing fails. Unlike taking away
  // write permission, this also works when the tests run as an administrator. The file has to be
  // removed first, or the folder could not be made under its name.
  fs::remove(list);
  fs::create_directories(list);
  BoardHeader second;
  second.Title = u"Second lesson";
  w.OpenFile(PackContents("second.vlt", Contents43(second, SampleWma())).u16string());

  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  // The mask 0xF0 keeps the icon bits of the style and leaves out the buttons and the topmost
  // flag, so only the kind of message is compared.
  EXPECT_EQ(shown[0].Style & 0xF0, platform::MB_ICONERROR);
  // No file is recorded, so the next close writes no bookmarks anywhere.
  EXPECT_TRUE(ContentsFile.empty());
  EXPECT_EQ(ContentsVersion, 0);
  EXPECT_TRUE(BookmarkList.empty());
  EXPECT_EQ(Caption(), QStringLiteral("VeltraPlayer"));
  EXPECT_TRUE(w.MediaPlayer->URL().isEmpty());
}

TEST_F(PlayerTest, AFreshAccountGetsItsDataFolderAtStart) {
  // Without this check the test would prove nothing if an earlier run had left the folder behind.
  ASSERT_FALSE(fs::exists(data));
  auto& w = Start();
  EXPECT_TRUE(fs::is_directory(data));
  const fs::path file = PackContents("fresh.vlt", Contents43(BoardHeader{}, SampleWma()));
  w.OpenFile(file.u16string());
  EXPECT_EQ(ContentsFile, file.u16string());
  // The list of play folders exists after the first open, so opening works from an account that
  // had neither the folder nor the list.
  EXPECT_TRUE(fs::is_regular_file(data / "WorkFolder.dat"));
}

TEST_F(PlayerTest, AnEmptyTitleShowsTheFileName) {
  auto& w = Start();
  const fs::path file = PackContents("Untitled lesson.vlt", Contents43(BoardHeader{}, SampleWma()));
  w.OpenFile(file.u16string());
  // With an empty title the caption has two blanks before the dash, where a titled lesson has one.
  // The name shown is the bare file name with its extension, without the folder.
  EXPECT_EQ(Caption(), QStringLiteral("VeltraPlayer  - [ Untitled lesson.vlt ]"));
}

TEST_F(PlayerTest, AudioFallsBackToMp3AndVideoOpensItsFile) {
  auto& w = Start();
  Files mp3 = Contents43(BoardHeader{}, "");
  // The WMA entry is removed altogether, not left empty, because the fallback to MP3 is for a
  // lesson that has no such file.
  mp3.erase("$Audio.wma");
  mp3["$Audio.mp3"] = SampleMp3();
  w.OpenFile(PackContents("mp3.vlt", mp3).u16string());
  EXPECT_EQ(w.MediaPlayer->URL().toStdU16String(), Play(u"$Audio.mp3").u16string());
  ASSERT_TRUE(WaitMediaOpen());

  BoardHeader video;
  // The media kind in the header decides which file is looked for: 2 leads to $Video.wmv, while
  // the lesson above, with the default kind, was searched for audio.
  video.MediaKind = 2;
  video.VideoWidth = 320;
  video.VideoHeight = 240;
  w.OpenFile(PackContents("video.vlt", Contents43(video, SampleWmv())).u16string());
  EXPECT_EQ(w.MediaPlayer->URL().toStdU16String(), Play(u"$Video.wmv").u16string());
  ASSERT_TRUE(WaitMediaOpen());
  // The width is asked for only after the media is open, since it comes from the picture of the
  // media.
  EXPECT_EQ(w.MediaPlayer->imageSourceWidth(), 320);
}

// Missing media is no reason to refuse a lesson: it is recorded as open and no message is expected
// to stop it; the media control is simply left without a URL.
TEST_F(PlayerTest, ContentsWithoutMediaOpensWithoutIt) {
  auto& w = Start();
  Files files = Contents43(BoardHeader{}, "");
  files.erase("$Audio.wma");
  const fs::path file = PackContents("silent.vlt", files);
  w.OpenFile(file.u16string());
  EXPECT_EQ(ContentsFile, file.u16string());
  EXPECT_TRUE(w.MediaPlayer->URL().isEmpty());
}

TEST_F(PlayerTest, OpeningTheSameFileAgainReplacesThePlayFolder) {
  auto& w = Start();
  const fs::path file = PackContents("twice.vlt", Contents43(BoardHeader{}, SampleWma()));
  w.OpenFile(file.u16string());
  // Copied before the second open, which gives WorkFolder a new value.
  const fs::path first(WorkFolder);
  ASSERT_TRUE(WaitMediaOpen());
  w.OpenFile(file.u16string());
  // The second open gets a folder of its own and the first one is deleted, so no reader may keep a
  // path into a play folder across an open.
  EXPECT_NE(fs::path(WorkFolder), first);
  EXPECT_FALSE(fs::exists(first));
  // The media must open again from the new folder, although the file it was playing from is gone.
  EXPECT_TRUE(WaitMediaOpen());
}

TEST_F(PlayerTest, ALessonUnderAnotherExtensionOpensByItsContent) {
  auto& w = Start();
  // The contents are those of any other lesson and just the extension differs, so a check of the
  // file name would wrongly turn it away.
  const fs::path file = PackContents("lesson.zip", Contents43(BoardHeader{}, SampleWma()));
  w.OpenFile(file.u16string());
  EXPECT_EQ(ContentsFile, file.u16string());
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  EXPECT_FALSE(WorkFolder.empty());
}

TEST_F(PlayerTest, TheCommandLineFileOpensOnceAfterTheFirstShow) {
  const fs::path file = PackContents("argument.vlt", Contents43(BoardHeader{}, SampleWma()));
  auto& w = Start({file.u16string()});
  // The open runs from the event loop after the window is shown, not inside Start, so the test has
  // to wait for it.
  ASSERT_TRUE(WaitUntil([&] { return ContentsFile == file.u16string(); }, 5000));
  // A reopened lesson would get a new play folder, so an unchanged name shows that no second open
  // took place.
  const std::u16string folder = WorkFolder;
  w.hide();
  w.show();
  // The condition is never true, so this just keeps events running for 1.2 seconds, long enough
  // for a wrongly started second open to show itself. Its result is left unread on purpose.
  WaitUntil([] { return false; }, 1200);
  EXPECT_EQ(WorkFolder, folder) << "showing the window again does not reopen the file";
}

TEST_F(PlayerTest, AReceivedPathOpensAfterTheSenderReturns) {
  auto& w = Start();
  // A path longer than the old 256-unit block arrives whole.
  const std::string longName = std::string(150, 'x') + "/" + std::string(150, 'y') + "/lesson.vlt";
  // The part below the base folder alone has 150 + 1 + 150 + 11 = 312 units. It is split over two
  // folders because file systems commonly limit a single name to 255.
  const fs::path file = PackContents(longName, Contents43(BoardHeader{}, SampleWma()));
  // Sends a path as another instance of the player would. The size is in bytes, two for each
  // UTF-16 unit and with the closing zero counted if there is one: an empty path with its zero is
  // 2 bytes. The block is local, so the receiver must copy the path before the call returns.
  auto send = [&](const std::u16string& path, bool terminated) {
    std::u16string block = path;
    if (terminated) block.push_back(u'\0');
    platform::COPYDATASTRUCT cds;
    cds.dwData = kHandOverData;
    cds.cbData = static_cast<std::uint32_t>(block.size() * 2);
    cds.lpData = block.data();
    return platform::SendCopyData(w.Handle(), 0, cds);
  };
  // A path that is not opened and an empty one are still answered with 1. Neither may start an
  // open or show a message, which the checks at the end confirm.
  EXPECT_EQ(send(u"/somewhere/notes.txt", true), 1);
  EXPECT_EQ(send(u"", true), 1);
  EXPECT_EQ(send(file.u16string(), false), 1) << "a path without its zero ends with the bytes sent";
  // The sender waits for the answer, so the window must only note the path and open it later from
  // its own event loop; opening at once would hold the sender up for the whole extraction.
  EXPECT_TRUE(ContentsFile.empty()) << "the open runs after the send returned";
  ASSERT_TRUE(WaitUntil([&] { return ContentsFile == file.u16string(); }, 5000));
  EXPECT_EQ(ReceivedFile, file.u16string());
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

TEST_F(PlayerTest, TheProgressCaptionCountsThePercentOfTheExtraction) {
  auto& w = Start();
  const fs::path file = PackContents("progress.vlt", Contents43(BoardHeader{}, SampleWma()));
  w.OpenFile(file.u16string());
  EXPECT_FALSE(frmProgress) << "the window is gone after the open";
  // The open has already closed its progress window, so one is made by hand for ZipTotalProgress
  // to write to.
  frmProgress = std::make_unique<TfrmProgress>();
  w.ZipTotalProgress(42);
  EXPECT_EQ(frmProgress->windowTitle(), QStringLiteral("Progress status (42%)"));
  // A value above 100 is ignored, not clipped: the caption stays at the last valid 42 and does not
  // turn to 100.
  w.ZipTotalProgress(101);
  EXPECT_EQ(frmProgress->windowTitle(), QStringLiteral("Progress status (42%)"));
  // frmProgress is shared by the whole program, so the window made here is closed again and does
  // not reach the next test.
  CloseProgress(frmProgress);
}

}  // namespace
