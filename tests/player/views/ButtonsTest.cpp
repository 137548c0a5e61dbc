// The player window as it comes up with the pictures and English texts the
// program ships: every button a user sees has its pictures and a hint, the
// bar buttons stand side by side without covering each other, and every
// caption of the side pane reads something.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <set>

#include "platform/Resources.h"
#include "player-open/PlayerFixture.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

using player::TfrmPlayerMain;

// The window reads the language file and the pictures the build puts beside
// the programs.
class ShippedPlayerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    program = BinDir();
  }
};

struct ButtonCase {
  const char* Name;
  TPngImageButton* TfrmPlayerMain::*Button;
  bool HasHint;
};

const ButtonCase kButtons[] = {
    {"btnPlay", &TfrmPlayerMain::btnPlay, true},
    {"btnStop", &TfrmPlayerMain::btnStop, true},
    {"btnPrev", &TfrmPlayerMain::btnPrev, true},
    {"btnNext", &TfrmPlayerMain::btnNext, true},
    {"btnOpen", &TfrmPlayerMain::btnOpen, true},
    {"btnEntireNote", &TfrmPlayerMain::btnEntireNote, true},
    {"btnEntireVideo", &TfrmPlayerMain::btnEntireVideo, true},
    {"btnConfig", &TfrmPlayerMain::btnConfig, true},
    {"btnSelStart", &TfrmPlayerMain::btnSelStart, true},
    {"btnSelEnd", &TfrmPlayerMain::btnSelEnd, true},
    {"btnSelClear", &TfrmPlayerMain::btnSelClear, true},
    {"btnVideoSizeOringin", &TfrmPlayerMain::btnVideoSizeOringin, true},
    {"btnSwap", &TfrmPlayerMain::btnSwap, true},
};

// How many pixels differ from the top-left one; a button painted in one
// colour (or not at all) has none.
int PixelsUnlikeTheCorner(const QImage& shot) {
  const QRgb corner = shot.pixel(0, 0);
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) != corner;
  return n;
}

TEST_F(ShippedPlayerTest, EveryButtonHasItsPicturesAndItsHint) {
  TfrmPlayerMain& w = Start();
  for (const auto& c : kButtons) {
    SCOPED_TRACE(c.Name);
    TPngImageButton* b = w.*c.Button;
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->PngNormal().isNull());
    EXPECT_FALSE(b->PngDisable().isNull());
    EXPECT_FALSE(b->PngEnter().isNull());
    EXPECT_FALSE(b->PngPress().isNull());
    // The button takes the normal picture's size; the other states must fit
    // the same place.
    EXPECT_FALSE(b->size().isEmpty());
    EXPECT_EQ(b->size(), b->PngNormal().size());
    EXPECT_EQ(b->PngDisable().size(), b->PngNormal().size());
    EXPECT_EQ(b->PngEnter().size(), b->PngNormal().size());
    EXPECT_EQ(b->PngPress().size(), b->PngNormal().size());
    if (c.HasHint) {
      EXPECT_FALSE(b->Hint().trimmed().isEmpty());
    }
  }
}

TEST_F(ShippedPlayerTest, ButtonsOfOneRowDoNotCoverEachOther) {
  TfrmPlayerMain& w = Start();
  const std::vector<std::vector<TPngImageButton*>> rows = {
      {w.btnPlay, w.btnStop, w.btnPrev, w.btnNext, w.btnOpen, w.btnEntireNote, w.btnEntireVideo, w.btnConfig},
      {w.btnSelStart, w.btnSelEnd, w.btnSelClear, w.btnVideoSizeOringin, w.btnSwap},
  };
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      EXPECT_TRUE(row[i]->parentWidget()->rect().contains(row[i]->geometry()))
          << row[i]->objectName().toStdString() << " sticks out of its panel";
      for (std::size_t j = i + 1; j < row.size(); ++j)
        EXPECT_FALSE(row[i]->geometry().intersects(row[j]->geometry()))
            << row[i]->objectName().toStdString() << " and " << row[j]->objectName().toStdString();
    }
}

TEST_F(ShippedPlayerTest, PlayAndStopShowWithoutTheMouseOverThem) {
  TfrmPlayerMain& w = Start();
  ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
  for (TPngImageButton* b : {w.btnPlay, w.btnStop}) {
    SCOPED_TRACE(b->objectName().toStdString());
    ASSERT_FALSE(b->underMouse());
    // As the window left it (no file open), and as a usable button.
    for (bool enabled : {b->isEnabled(), true}) {
      b->setEnabled(enabled);
      const QImage shot = b->grab().toImage();
      ASSERT_FALSE(shot.isNull());
      EXPECT_GT(PixelsUnlikeTheCorner(shot), shot.width() * shot.height() / 10) << "enabled " << enabled;
    }
  }
}

TEST_F(ShippedPlayerTest, PausePicturesFitThePlayButton) {
  // The board has pictures called "pause_over" and "pause_down" of its own,
  // smaller and for another button.
  TfrmPlayerMain& w = Start();
  for (const char16_t* name : {u"PAUSE_NORMAL", u"PAUSE_OVER", u"PAUSE_DOWN", u"PAUSE_DISABLE"}) {
    const QImage pause = platform::LoadPngResource(name);
    EXPECT_FALSE(pause.isNull()) << QString::fromUtf16(name).toStdString();
    EXPECT_EQ(pause.size(), w.btnPlay->size()) << QString::fromUtf16(name).toStdString();
  }
}

TEST_F(ShippedPlayerTest, EveryOtherPictureThePlayerLoadsByNameExists) {
  TfrmPlayerMain& w = Start();
  for (const char16_t* name :
       {u"restore_normal", u"restore_over", u"restore_down", u"VOLUME_ON", u"VOLUME_OFF", u"seekbar_back",
        u"seekbar_track", u"seekbar_thumb", u"volumebar_back", u"volumebar_track", u"volumebar_thumb"})
    EXPECT_TRUE(platform::PngResourceExists(name)) << QString::fromUtf16(name).toStdString();
  for (player::TVorskTracker* bar : {w.jtMediaTracker, w.jtVolume}) {
    EXPECT_FALSE(bar->BackBitmap().isNull()) << bar->objectName().toStdString();
    EXPECT_FALSE(bar->TrackBitmap().isNull()) << bar->objectName().toStdString();
    EXPECT_FALSE(bar->ThumbBitmap().isNull()) << bar->objectName().toStdString();
  }
  for (QLabel* picture : {w.imgBarBack, w.Image1, w.Image2, w.Image3, w.Image4, w.Image5})
    EXPECT_FALSE(picture->pixmap().isNull()) << picture->objectName().toStdString();
}

TEST_F(ShippedPlayerTest, TheSidePaneReadsInEnglish) {
  TfrmPlayerMain& w = Start();
  ASSERT_EQ(w.AdvPageControl1->count(), 3);
  std::set<QString> tabs;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(w.AdvPageControl1->tabText(i).trimmed().isEmpty()) << "tab " << i;
    tabs.insert(w.AdvPageControl1->tabText(i));
  }
  EXPECT_EQ(tabs.size(), 3u) << "each page has a caption of its own";

  for (QComboBox* box : {w.cbNotesListView, w.cbBookmarkView}) {
    ASSERT_EQ(box->count(), 3) << box->objectName().toStdString();
    for (int i = 0; i < box->count(); ++i)
      EXPECT_FALSE(box->itemText(i).trimmed().isEmpty()) << box->objectName().toStdString() << " entry " << i;
  }
  for (QLabel* label : {w.lblNotesListView, w.lblBookmarkView, w.lblBookmarkEdit, w.lblBookmarkAdd,
                        w.lblRecentFileAllCheck, w.lblRecentFileDelete})
    EXPECT_FALSE(label->text().trimmed().isEmpty()) << label->objectName().toStdString();
  for (QTreeWidget* list : {w.lvNotes, w.lvBookmark, w.lvRecentFile})
    for (int i = 0; i < list->columnCount(); ++i)
      EXPECT_FALSE(list->headerItem()->text(i).trimmed().isEmpty())
          << list->objectName().toStdString() << " column " << i;
}

}  // namespace
}  // namespace veltra::test
