// The player's window for the bookmark and recent-file tests: the shipped
// English texts, a folder of lessons, the scripted media control in place of
// the media player, lessons opened with the open button (the file dialog
// answered by the script) and the player closed and started again as a
// user does, keeping its settings and data folders.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Archive.h"
#include "platform/Dialogs.h"
#include "player-open/PlayerFixture.h"
#include "player/notelist/NoteListFixture.h"
#include "player/transport/TransportFixture.h"
#include "player/uPub.h"
#include "support/TestSupport.h"

namespace veltra::test {

// A record of "Bookmark.dat" written from the layout's offsets: names at 0,
// the position (double) at 256, its text at 264, the note at 520, the note
// index at 776; strings are a length byte and 8-bit characters.
inline std::string BookmarkRecordBytes(const std::string& name, double pos, const std::string& posText,
                                       const std::string& note, std::int32_t noteIndex = 0) {
  std::string r(780, '\0');
  const auto putString = [&](std::size_t at, const std::string& s) {
    r[at] = static_cast<char>(s.size());
    std::copy(s.begin(), s.end(), r.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  };
  putString(0, name);
  std::memcpy(r.data() + 256, &pos, 8);
  putString(264, posText);
  putString(520, note);
  std::memcpy(r.data() + 776, &noteIndex, 4);
  return r;
}

class SidePaneTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    std::filesystem::copy_file(BinDir() / "Language" / "Player" / "ENU.lng",
                               program / "Language" / "Player" / "ENU.lng",
                               std::filesystem::copy_options::overwrite_existing);
    lessons = FreshDir("lessons");
  }
  void TearDown() override {
    Detach();
    PlayerTest::TearDown();
  }

  // A player window shown as at its first start, playing on the scripted
  // media control; the media player's own reports are cut off.
  player::TfrmPlayerMain& StartPlayer() {
    media = std::make_unique<FakeMedia>();
    Start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->SetMediaControl(media.get());
    if (window->MediaPlayer) {
      window->MediaPlayer->SetOnOpenStateChange({});
      window->MediaPlayer->SetOnPlayStateChange({});
      window->MediaPlayer->SetOnEndOfStream({});
    }
    return *window;
  }
  player::TfrmPlayerMain& W() { return *window; }

  // The user closes the player; it stores what it keeps on the way.
  void ClosePlayer() {
    if (window) {
      window->close();
      Detach();
      window.reset();
    }
    // A new start of the program begins with its state as at its start.
    player::ResetPlayerGlobals();
  }
  player::TfrmPlayerMain& RestartPlayer() {
    ClosePlayer();
    return StartPlayer();
  }

  // The sample lesson of the note-list tests (notes n1, n2 at 5 s, n3 at
  // 9 s) as a contents file in the lessons folder, with extra members.
  std::filesystem::path MakeLesson(const std::string& name, const Files& extra = {}) {
    ContentsFolder folder("side-pane-" + name);
    notelist::WriteSampleLesson(folder);
    for (const auto& [member, bytes] : extra) WriteFile(folder.Dir() / member, bytes);
    const std::filesystem::path packed = notelist::PackLesson(folder, name);
    const std::filesystem::path file = lessons / name;
    std::filesystem::rename(packed, file);
    return file;
  }

  // Opens the lesson with the open button and the file dialog.
  void OpenWithButton(const std::filesystem::path& file) {
    platform::TDialogScript::AnswerFileDialog(file.u16string());
    ASSERT_TRUE(W().btnOpen->isEnabled());
    QTest::mouseClick(W().btnOpen, Qt::LeftButton, {}, W().btnOpen->rect().center());
    ASSERT_EQ(player::ContentsFile, file.u16string()) << "the lesson did not open";
  }
  // The media of the open lesson opens and becomes ready (and plays).
  void MediaOpens() {
    media->OpenMedia();
    media->Deliver(W());
  }
  void Pause() {
    media->Pause();
    media->Deliver(W());
  }

  // Shows a page of the side pane with its key (F6, F7, F8).
  void ShowPage(Qt::Key key) {
    QTest::keyClick(window.get(), key);
    QApplication::processEvents();
  }
  static void ClickLabel(QLabel* label) {
    ASSERT_TRUE(label->isVisible()) << label->objectName().toStdString();
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
  }
  // A point of the item that the list shows (a row may be wider than the
  // list).
  static QPoint PointOf(QTreeWidget& list, QTreeWidgetItem* item) {
    list.scrollToItem(item);
    const QRect row = list.visualItemRect(item).intersected(list.viewport()->rect());
    return row.center();
  }
  static void DoubleClickItem(QTreeWidget& list, QTreeWidgetItem* item) {
    const QPoint at = PointOf(list, item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
  }
  // Clicks the check box of a row.
  static void ClickCheckBox(QTreeWidget& list, int row) {
    const QModelIndex index = list.model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.rect = list.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
  }
  static QStringList Column(const QTreeWidget& list, int column) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(column);
    return out;
  }

  // The messages the script answered, by text.
  static std::vector<std::u16string> MessageTexts() {
    std::vector<std::u16string> out;
    for (const auto& d : platform::TDialogScript::Shown())
      if (!d.FileDialog) out.push_back(d.Text);
    return out;
  }

  std::filesystem::path lessons;
  std::unique_ptr<FakeMedia> media;

 private:
  void Detach() {
    if (!window) return;
    window->StopTimers();
    window->SetMediaControl(nullptr);
  }
};

}  // namespace veltra::test
