// The player's side pane on a screen of the default size (1280 x 800) and a
// larger one, on a real X server: at the start and with a lesson open, every
// page shown by a click on its tab, and every view of the lists chosen in
// their boxes, no text of the pane is cut short. Each label, box entry, tab
// caption, column caption and list text is measured with its widget's font
// against the room its widget gives it, and the page tabs all show without
// scroll arrows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <map>
#include <string>
#include <vector>

#include "player/bookmarks/SidePaneFixture.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

std::string S(const QString& s) {
  return s.toStdString();
}

class SidePaneTexts : public SidePaneTest {
 protected:
  // The texts of the pane's shown widgets that do not fit their room, each
  // with the widget it belongs to.
  std::vector<std::string> CutTexts() {
    std::vector<std::string> cut;
    const auto report = [&](const QWidget* w, const QString& text, int need, int room) {
      if (need > room)
        cut.push_back(S(w->objectName()) + " \"" + S(text) + "\": needs " + std::to_string(need) + ", has " +
                      std::to_string(room));
    };
    for (QWidget* w : W().pnlLeft->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const QFontMetrics fm(w->font());
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
        report(label, label->text(), fm.horizontalAdvance(label->text()),
               label->contentsRect().width() - 2 * label->margin());
      } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // Every entry the box can show, in the room of its text.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
          report(box, box->itemText(i), fm.horizontalAdvance(box->itemText(i)), field.width() - 2);
      } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
        report(button, button->text(), button->sizeHint().width(), button->width());
      } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
          const QRect tab = bar->tabRect(i);
          if (!bar->rect().contains(tab))
            cut.push_back("tab \"" + S(bar->tabText(i)) + "\" lies outside the tab bar");
          report(bar, bar->tabText(i), fm.horizontalAdvance(bar->tabText(i).trimmed()), tab.width());
        }
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
          if (arrow->isVisible()) cut.push_back("the tab bar shows scroll arrows");
      } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
        ListTexts(*list, cut);
      }
    }
    return cut;
  }

  static void report(const QWidget& w, const QString& text, int need, int room, const std::string& where,
                     std::vector<std::string>& cut) {
    if (need > room)
      cut.push_back(S(w.objectName()) + where + " \"" + S(text) + "\": needs " + std::to_string(need) +
                    ", has " + std::to_string(room));
  }

  // Column captions against their sections, the texts of the rows against
  // their cells; the columns the user reads beside each other lie inside the
  // list (a folder's path may run beyond it and scroll).
  void ListTexts(QTreeWidget& list, std::vector<std::string>& cut) {
    const std::map<QString, int> wholeColumns{{"lvNotes", 2}, {"lvBookmark", 3}, {"lvRecentFile", 2}};
    const QString name = list.objectName();
    const QHeaderView* header = list.header();
    const int viewport = list.viewport()->width();
    if (!list.isHeaderHidden()) {
      const QFontMetrics fm(header->font());
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int c = 0; c < list.columnCount(); ++c) {
        if (list.isColumnHidden(c)) continue;
        const QString caption = list.headerItem()->text(c);
        if (fm.horizontalAdvance(caption) + 2 * margin > header->sectionSize(c))
          cut.push_back(S(name) + " column \"" + S(caption) + "\" is narrower than its caption");
        const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
        if (c < wholeColumns.at(name) && right > viewport)
          cut.push_back(S(name) + " column \"" + S(caption) + "\" runs past the list");
      }
    }
    // A row's text is drawn inside its cell, after its check box and beside
    // or below its picture, within the style's text margins.
    const QFontMetrics fm(list.font());
    const int textMargin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = list.topLevelItem(row);
      for (int c = 0; c < list.columnCount(); ++c) {
        if (list.isColumnHidden(c) || item->text(c).isEmpty()) continue;
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.widget = &list;
        option.rect = list.visualRect(list.model()->index(row, c));
        option.text = item->text(c);
        option.features = QStyleOptionViewItem::HasDisplay;
        if (item->data(c, Qt::CheckStateRole).isValid())
          option.features |= QStyleOptionViewItem::HasCheckIndicator;
        if (!item->icon(c).isNull()) {
          option.features |= QStyleOptionViewItem::HasDecoration;
          option.icon = item->icon(c);
          option.decorationSize = list.iconSize();
          option.decorationPosition =
              list.isHeaderHidden() ? QStyleOptionViewItem::Top : QStyleOptionViewItem::Left;
        }
        const QRect text = list.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &list);
        report(list, item->text(c), fm.horizontalAdvance(item->text(c)), text.width() - 2 * textMargin,
               " row " + std::to_string(row), cut);
      }
    }
  }

  // Every page shown by a click on its tab, every view of its box chosen
  // with the keys: nothing is cut.
  void EveryPageShowsItsTextsWhole(const char* when) {
    SCOPED_TRACE(when);
    QTabBar* bar = W().AdvPageControl1->tabBar();
    for (int page = 0; page < bar->count(); ++page) {
      SCOPED_TRACE(S(bar->tabText(page)));
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
      ASSERT_EQ(W().AdvPageControl1->currentIndex(), page);
      QComboBox* views = page == 0 ? W().cbNotesListView : page == 1 ? W().cbBookmarkView : nullptr;
      for (int view = 0; view < (views ? views->count() : 1); ++view) {
        if (views) {
          views->setFocus();
          QTest::keyClick(views, Qt::Key_Home);
          for (int i = 0; i < view; ++i) QTest::keyClick(views, Qt::Key_Down);
          ASSERT_EQ(views->currentIndex(), view);
        }
        QApplication::processEvents();
        EXPECT_EQ(CutTexts(), std::vector<std::string>{}) << (views ? S(views->currentText()) : "");
      }
      if (views) {
        views->setFocus();
        QTest::keyClick(views, Qt::Key_Home);
      }
    }
  }

  void Look(QSize screen) {
    StartPlayer();
    ASSERT_EQ(W().size(), screen) << "the window takes the screen";
    EveryPageShowsItsTextsWhole("at the start");

    // An audio lesson opens with a narrow pane beside its notes; two
    // bookmarks are added.
    const auto lesson = MakeLesson("pane-texts.vlt");
    OpenWithButton(lesson);
    MediaOpens();
    Pause();
    QTabBar* bar = W().AdvPageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ClickLabel(W().lblBookmarkAdd);
    QTest::keyClick(window.get(), Qt::Key_Right);
    media->Deliver(W());
    ClickLabel(W().lblBookmarkAdd);
    ASSERT_EQ(player::BookmarkList.size(), 2u);
    EXPECT_GE(W().width() - W().pnlLeft->width(), 500) << "the large view keeps its share";
    EveryPageShowsItsTextsWhole("with a lesson open");
  }

  void LookOn(const char* test, QSize screen) {
    if (!OnPrivateXServer()) {
      RunOnPrivateXServer(test, {screen, {}});
      return;
    }
    Look(screen);
  }
};

TEST_F(SidePaneTexts, AtTheDefaultSizeNothingIsCutShort) {
  LookOn("SidePaneTexts.AtTheDefaultSizeNothingIsCutShort", {1280, 800});
}

TEST_F(SidePaneTexts, OnALargerScreenNothingIsCutShort) {
  LookOn("SidePaneTexts.OnALargerScreenNothingIsCutShort", {1920, 1080});
}

}  // namespace
}  // namespace veltra::test
