// The contents file the player most often opens is the one the board writes
// at the end of a recording. Here the board itself saves one (its own
// SaveDoc, with a real recording in its save folder) and the player opens
// it: a supported version, the board's note size, the packed recording as
// its media.
#include "support/ContentsFixtures.h"
#include "PlayerFixture.h"
#include "board/render/Documents.h"
#include "board/uCanvas.h"
#include "shared/uTypes.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::test;

namespace {

namespace fs = std::filesystem;

class PlayerOpensBoardContents : public PlayerTest {
 protected:
  struct TSaved {
    fs::path File;
    int Width = 0, Height = 0;
  };

  // A board that draws a stroke, records (the recording is put where the
  // capture writes it) and saves the contents file; the board is closed
  // before the player starts, as after a lesson.
  TSaved SaveWithBoard() {
    ResetGlobals();
    TSaved saved;
    auto board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                              TCanvasEnvironment{FreshDir("board-settings"), FreshDir("board-program")});
    board->show();
    TSampleObject pen;
    pen.Kind = TEventKind::ekFree;
    pen.Page = fs::path(veltra::NoteFileList.at(0)).stem().u16string();
    pen.Start = {10, 10};
    pen.End = {60, 40};
    pen.Bound = {10, 10, 50, 30};
    pen.NoteWidth = static_cast<uint16_t>(board->width());
    pen.NoteHeight = static_cast<uint16_t>(board->height());
    TEventDetail& D = AddObject(pen);
    AddStroke(0, D.EventID, Line({10, 10}, {60, 40}, 5), 0.5f);

    ContentsHeader.fill(0);
    ContentsHeader[0] = 1;
    RecStartNote = 1;
    RecStartEventIndex = -1;
    WriteFile(fs::path(SaveArea) / "$Audio.wma", SampleWma());
    saved.File = FreshDir("board-out") / "lesson.vlt";
    saved.Width = board->width();
    saved.Height = board->height();
    EXPECT_TRUE(board->SaveDoc(saved.File.u16string(), 1));
    EXPECT_TRUE(platform::TDialogScript::Shown().empty());
    board.reset();
    platform::TDialogScript::Begin();
    return saved;
  }
};

TEST_F(PlayerOpensBoardContents, WithTheBoardsNoteSizeAndItsRecording) {
  const TSaved saved = SaveWithBoard();
  ASSERT_TRUE(fs::is_regular_file(saved.File));

  auto& w = Start();
  w.OpenFile(saved.File.u16string());

  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  EXPECT_EQ(player::ContentsVersion, static_cast<std::uint8_t>(player::TContentsKind::V43));
  EXPECT_EQ(player::ContentsFile, saved.File.u16string());
  EXPECT_EQ(player::ContentsInfo.MediaKind, 1);
  EXPECT_EQ(player::ContentsInfo.NoteWidth, saved.Width);
  EXPECT_EQ(player::ContentsInfo.NoteHeight, saved.Height);
  EXPECT_EQ(player::ContentsInfo.StartNote, 1);
  const fs::path media = fs::path(player::WorkFolder) / "$Audio.wma";
  ASSERT_TRUE(fs::is_regular_file(media));
  EXPECT_EQ(ReadFile(media), SampleWma());
  EXPECT_EQ(w.MediaPlayer->URL().toStdU16String(), media.u16string());
  ASSERT_TRUE(WaitMediaOpen());
  EXPECT_NEAR(w.MediaPlayer->duration(), 2.0, 0.2);
  // The board's page list came along with the page it names.
  const std::string notes = ReadFile(fs::path(player::WorkFolder) / "Notes.inx");
  const std::string page = notes.substr(0, notes.find("\r\n"));
  EXPECT_EQ(fs::path(page).extension(), ".jpg");
  EXPECT_TRUE(fs::is_regular_file(fs::path(player::WorkFolder) / page)) << page;
}

}  // namespace
