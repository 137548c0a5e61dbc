// Both programs on a real X server in Korean, Arabic and German, each
// language got the way a teacher gets it: Korean and Arabic from the
// desktop's locale, German from the language stored in the settings. The
// board's window, its menu and its settings dialog, and the player's window
// and its settings dialog, opened with the pointer, show the texts of the
// shipped file of that language, are drawn (not blank), read right to left
// in Arabic (the windows' reading order, and a short text drawn at the right
// end of its control), offer only the languages whose file is there, and cut
// no text of a label, button, group or menu item short.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/config/ConfigLists.h"
#include "board/config/uConfig.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "languages/LanguageFileSupport.h"
#include "platform/Dialogs.h"
#include "player/config/ConfigFixture.h"
#include "player/uConfig.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "shared/uLang.h"
#include "shared/uToolkitTexts.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

std::string S(const QString& s) {
  return s.toStdString();
}

struct TLanguageCase {
  const char* Code;
  int Id;            // the language id the program ends up with
  const char* Lang;  // the desktop's LANG
  int Stored;        // the language stored in the settings (0: the desktop's)
  bool RightToLeft;
};

const TLanguageCase kKorean{"KOR", 1042, "ko_KR.UTF-8", 0, false};
const TLanguageCase kArabic{"ARA", 1025, "ar_SA.UTF-8", 0, true};
const TLanguageCase kGerman{"DEU", 1031, "en_US.UTF-8", 1031, false};

// The desktop's locale as the case gives it, for the life of the object.
class TDesktopLocale {
 public:
  explicit TDesktopLocale(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
    setenv("LANG", lang, 1);
  }
};

bool Exposed(const QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

QString WithoutMnemonics(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// A program folder laid out as the build lays it out: every shipped
// language file and help file.
fs::path ProgramWithTheShippedLanguages(const std::string& name) {
  const fs::path program = FreshDir(name);
  fs::copy(BinDir() / "Language", program / "Language", fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(BinDir())) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("HelpImport_", 0) == 0 || file.rfind("InfoShortkey_", 0) == 0)
      fs::copy_file(entry.path(), program / file);
  }
  return program;
}

// The texts of the language's file, by section and key.
class TTexts {
 public:
  explicit TTexts(const fs::path& file) {
    const auto read = ReadLanguageFile(file);
    EXPECT_TRUE(read) << file << " is missing";
    if (read) table_ = read->Table;
  }
  QString operator()(const char* section, int key) const {
    const auto s = table_.find(QString::fromLatin1(section));
    if (s == table_.end()) return QStringLiteral("<no section %1>").arg(section);
    const auto k = s->second.find(QString::number(key));
    return k == s->second.end() ? QStringLiteral("<no key %1>").arg(key) : k->second.Text;
  }

 private:
  TLanguageTable table_;
};

// The shown texts of labels, buttons and groups below root (root
// included) that do not fit their control, each with its control.
std::vector<std::string> CutTexts(QWidget* root) {
  std::vector<std::string> cut;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (!w->isVisible() || w->width() <= 0) continue;
    const QFontMetrics fm(w->font());
    QString text;
    int need = 0, room = 0;
    if (auto* label = qobject_cast<QLabel*>(w);
        label && !label->text().isEmpty() && label->pixmap().isNull()) {
      if (Qt::mightBeRichText(label->text())) continue;
      text = label->text();
      const int width = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
      if (label->wordWrap()) {
        need = label->heightForWidth(label->width());
        room = label->height();
      } else {
        need = fm.horizontalAdvance(label->buddy() ? WithoutMnemonics(text) : text);
        room = width;
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
      text = button->text();
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        need = button->sizeHint().width();
        room = button->width();
      } else {
        need = fm.horizontalAdvance(WithoutMnemonics(text));
        room = button->width() - 6;  // the frame on both sides
      }
    } else if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().isEmpty()) {
      text = group->title();
      need = fm.horizontalAdvance(WithoutMnemonics(text));
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = text;
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      option.lineWidth = 1;
      const QRect labelRect =
          group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
      room = std::min(labelRect.width(), group->width() - 8);
    } else {
      continue;
    }
    if (need > room)
      cut.push_back(S(w->objectName()) + " \"" + S(text) + "\" needs " + std::to_string(need) + ", has " +
                    std::to_string(room));
  }
  return cut;
}

// Menu items: each text within its row.
std::vector<std::string> CutMenuItems(QMenu* menu) {
  std::vector<std::string> cut;
  const QFontMetrics fm(menu->font());
  for (QAction* a : menu->actions()) {
    if (!a->isVisible() || a->isSeparator() || a->text().isEmpty()) continue;
    const QRect row = menu->actionGeometry(a);
    const int need = fm.horizontalAdvance(WithoutMnemonics(a->text()));
    if (row.isEmpty() || need > row.width())
      cut.push_back("menu item \"" + S(a->text()) + "\" needs " + std::to_string(need) + ", has " +
                    std::to_string(row.width()));
  }
  return cut;
}

// A picture is drawn when it has more than a handful of colours.
bool NotBlank(const QImage& image) {
  std::map<QRgb, int> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      colours[image.pixel(x, y)]++;
      if (colours.size() > 8) return true;
    }
  return false;
}

// Where the ink of a grabbed control lies: the middle of its leftmost and
// rightmost pixels that differ from its background, as a share of its width.
double InkMiddle(QWidget* w) {
  const QImage image = w->grab().toImage();
  std::map<QRgb, int> count;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count[image.pixel(x, y)]++;
  QRgb background = 0;
  int most = -1;
  for (const auto& [rgb, n] : count)
    if (n > most) most = n, background = rgb;
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int diff = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                       std::abs(qBlue(p) - qBlue(background));
      if (diff > 150) left = std::min(left, x), right = std::max(right, x);
    }
  if (right < 0) return -1;
  return (left + right) / 2.0 / image.width();
}

// Short texts in wide controls show on which side the text is drawn: at
// the right for a window that reads right to left, else at the left.
void ExpectTextsDrawnOnTheReadingSide(QWidget* root, bool rightToLeft) {
  int looked = 0;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Labels set in the reading order's start: the default; those aligned to
    // the right or the middle on purpose (beside an edit) are left out.
    const auto* l = qobject_cast<QLabel*>(w);
    const bool label = l && !l->text().isEmpty() && l->pixmap().isNull() &&
                       !(l->alignment() & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing));
    const bool check = qobject_cast<QCheckBox*>(w) && !qobject_cast<QCheckBox*>(w)->text().isEmpty();
    if (!w->isVisible() || !(label || check) || w->sizeHint().width() * 2 > w->width() || w->height() < 8)
      continue;
    const double middle = InkMiddle(w);
    if (middle < 0) continue;
    ++looked;
    if (rightToLeft) {
      EXPECT_GT(middle, 0.5) << S(w->objectName()) << " is drawn at the left";
    } else
      EXPECT_LT(middle, 0.5) << S(w->objectName()) << " is drawn at the right";
  }
  EXPECT_GT(looked, 0) << "no short text in a wide control to look at in " << S(root->objectName());
}

// ---------------------------------------------------------------- the board

class BoardLanguages : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    app.reset();
    platform::TDialogScript::End();
    ResetGlobals();
    ApplyReadingOrder(1033);
    InstallToolkitTexts(u"ENU", {});
  }

  void Run(const char* test, const TLanguageCase& c) {
    if (!OnPrivateXServer()) {
      RunOnPrivateXServer(test, {{1280, 800}, {}});
      return;
    }
    SCOPED_TRACE(c.Code);
    const TDesktopLocale locale(c.Lang);
    // No sound server: the volume controls are left alone.
    setenv("PULSE_SERVER", ("unix:" + (FreshDir("no-pulse") / "native").string()).c_str(), 1);
    const fs::path settings = FreshDir("settings");
    const fs::path program = ProgramWithTheShippedLanguages("program");
    // The tool bar at the top, where its logo opens the board's menu.
    WriteFile(settings / "Config.ini",
              "[Option]\r\nToolPos=2\r\nLanguage=" + std::to_string(c.Stored) + "\r\n");
    const TTexts text(program / "Language" / (std::string(c.Code) + ".lng"));

    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 30000));
    EXPECT_EQ(LanguageID, c.Id);
    EXPECT_EQ(b.layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_EQ(QGuiApplication::layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight)
        << "message boxes and tool windows read in the same order";
    EXPECT_TRUE(NotBlank(b.grab().toImage()));
    for (const auto& cut : CutTexts(&b)) ADD_FAILURE() << "board: " << cut;

    // The board's menu, opened from its logo.
    struct Item {
      QAction* action;
      int key;
    };
    for (const Item& item : {Item{MenuItem(b, "mnuNew"), 800}, Item{MenuItem(b, "mnuOpen"), 801},
                             Item{MenuItem(b, "mnuSave"), 802}, Item{MenuItem(b, "mnuConfig"), 810},
                             Item{MenuItem(b, "mnuClose"), 811}, Item{MenuItem(b, "mnuLanguage"), 817}})
      EXPECT_EQ(item.action->text(), text("Menu", item.key)) << item.key;
    QLabel* logo = BarLogo(b, "img1")->isVisible() ? BarLogo(b, "img1") : BarLogo(b, "img2");
    ASSERT_TRUE(logo->isVisible());
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(MainMenu(b)); })) << "the menu did not open";
    EXPECT_EQ(MainMenu(b)->layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_TRUE(NotBlank(MainMenu(b)->grab().toImage()));
    for (const auto& cut : CutMenuItems(MainMenu(b))) ADD_FAILURE() << cut;

    // Its settings, chosen in the menu with the pointer.
    bool seen = false;
    platform::TDialogScript::StepOnDialog([&](QDialog& dialog) {
      auto* d = dynamic_cast<TfrmConfig*>(&dialog);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return Exposed(d); }));
      seen = true;
      LookAtTheSettings(*d, c, text, program);
      QTest::mouseClick(d->btnCancel, Qt::LeftButton, {}, d->btnCancel->rect().center());
    });
    const QRect row = MainMenu(b)->actionGeometry(MenuItem(b, "mnuConfig"));
    QTest::mouseMove(MainMenu(b), row.center());
    QTest::mouseClick(MainMenu(b), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(WaitUntil([&] { return seen; }, 20000)) << "the settings did not open";

    // A stroke, then Quit from the menu: the save question names its buttons
    // in the language, Cancel with the board's own word for it.
    QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, {300, 200});
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(PagePaintBox(b), QPoint(300 + 30 * i, 200 + 5 * i));
    QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, {540, 240});
    ASSERT_TRUE(ProjectState.Modified);
    platform::TDialogScript::End();  // the box itself must show
    bool asked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !Exposed(box)) return;
      poll.stop();
      asked = true;
      EXPECT_EQ(box->text(), text("Messages", 103));
      EXPECT_EQ(box->layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
      ASSERT_NE(box->button(QMessageBox::No), nullptr);
      ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
      const QString no = box->button(QMessageBox::No)->text();
      EXPECT_NE(no, QStringLiteral("&No"));
      EXPECT_EQ(no, QCoreApplication::translate("QPlatformTheme", "&No"));
      EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), text("Common", 2));
      for (const auto& cut : CutTexts(box)) ADD_FAILURE() << "save question: " << cut;
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    poll.start();
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(MainMenu(b)); })) << "the menu did not open";
    const QRect quit = MainMenu(b)->actionGeometry(MenuItem(b, "mnuClose"));
    QTest::mouseMove(MainMenu(b), quit.center());
    QTest::mouseClick(MainMenu(b), Qt::LeftButton, {}, quit.center());
    EXPECT_TRUE(WaitUntil([&] { return asked && !b.isVisible(); }, 20000)) << "no save question, or No kept the board";
    poll.stop();
    platform::TDialogScript::Begin();
  }

  void LookAtTheSettings(TfrmConfig& d, const TLanguageCase& c, const TTexts& text, const fs::path& program) {
    EXPECT_EQ(d.windowTitle(), text("Config", 300));
    EXPECT_EQ(d.btnOk->text(), text("Common", 1));
    EXPECT_EQ(d.btnCancel->text(), text("Common", 2));
    EXPECT_EQ(d.gbLanguage->title(), text("Menu", 817));
    EXPECT_EQ(d.lblLanguage2->text(), text("Config", 318));
    EXPECT_EQ(d.layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // The list offers the languages whose file lies beside the program, in
    // the list's order, the one in use chosen.
    QStringList offered, present;
    for (int i = 0; i < d.cbLanguage->count(); ++i) offered << d.cbLanguage->itemText(i);
    for (const TConfigLanguage& l : kConfigLanguages)
      if (l.Id == 1033 || !FindLanguageFile(l.Id, program).empty()) present << QString::fromUtf8(l.Caption);
    EXPECT_EQ(offered, present);
    EXPECT_EQ(d.cbLanguage->currentData().toInt(), c.Id);

    // Every page the user can reach, shown by a click on its tab.
    QTabBar* bar = d.pc->tabBar();
    bool lookedAtSides = false;
    for (int i = 0; i < d.pc->count(); ++i) {
      if (!d.pc->isTabVisible(i)) continue;
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ASSERT_EQ(d.pc->currentIndex(), i);
      QApplication::processEvents();
      SCOPED_TRACE(S(bar->tabText(i)));
      EXPECT_TRUE(NotBlank(d.grab().toImage()));
      for (const auto& cut : CutTexts(d.pc->currentWidget())) ADD_FAILURE() << "settings: " << cut;
      if (d.pc->widget(i) == d.tsOption) {
        ExpectTextsDrawnOnTheReadingSide(d.pc->currentWidget(), c.RightToLeft);
        lookedAtSides = true;
      }
    }
    EXPECT_TRUE(lookedAtSides);
    for (const auto& cut : CutTexts(d.btnOk)) ADD_FAILURE() << "settings: " << cut;
    for (const auto& cut : CutTexts(d.btnCancel)) ADD_FAILURE() << "settings: " << cut;
  }

  std::unique_ptr<TBoardWindows> app;
};

TEST_F(BoardLanguages, KoreanFromTheDesktop) {
  Run("BoardLanguages.KoreanFromTheDesktop", kKorean);
}
TEST_F(BoardLanguages, ArabicFromTheDesktopReadsRightToLeft) {
  Run("BoardLanguages.ArabicFromTheDesktopReadsRightToLeft", kArabic);
}
TEST_F(BoardLanguages, GermanFromTheSettings) {
  Run("BoardLanguages.GermanFromTheSettings", kGerman);
}

// ---------------------------------------------------------------- the player

class PlayerLanguages : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    window.reset();
    platform::TDialogScript::End();
    player::ResetPlayerGlobals();
    ApplyReadingOrder(1033);
    InstallToolkitTexts(u"ENU", {});
  }

  void Run(const char* test, const TLanguageCase& c) {
    if (!OnPrivateXServer()) {
      RunOnPrivateXServer(test, {{1280, 800}, {}});
      return;
    }
    SCOPED_TRACE(c.Code);
    const TDesktopLocale locale(c.Lang);
    const fs::path settings = FreshDir("player-settings");
    const fs::path program = ProgramWithTheShippedLanguages("player-program");
    const fs::path data = TempDir() / "player-data";
    if (c.Stored != 0)
      WriteFile(settings / "Config.ini", "[Option]\r\nLanguage=" + std::to_string(c.Stored) + "\r\n");
    const TTexts text(program / "Language" / "Player" / (std::string(c.Code) + ".lng"));

    window = std::make_unique<player::TfrmPlayerMain>(std::vector<std::u16string>{},
                                                      player::TPlayerEnvironment{settings, program, data});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    player::TfrmPlayerMain& w = *window;
    EXPECT_EQ(player::LanguageID, c.Id);
    EXPECT_EQ(w.layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_EQ(QGuiApplication::layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_TRUE(NotBlank(w.grab().toImage()));
    for (int tab = 0; tab < 3; ++tab)
      EXPECT_EQ(w.AdvPageControl1->tabText(tab), text("TabControl", 800 + tab) + QStringLiteral("  "));
    EXPECT_EQ(w.lblNotesListView->text(), text("Note", 1100));
    EXPECT_EQ(w.cbNotesListView->itemText(0), text("Note", 1101));
    EXPECT_EQ(w.lblRecentFileDelete->text(), text("RecentFiles", 501));
    EXPECT_EQ(w.lblBookmarkView->text(), text("Bookmark", 403));
    // Every page of the side pane, shown by a click on its tab.
    QTabBar* bar = w.AdvPageControl1->tabBar();
    for (int tab = 0; tab < bar->count(); ++tab) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
      ASSERT_EQ(w.AdvPageControl1->currentIndex(), tab);
      QApplication::processEvents();
      for (const auto& cut : CutTexts(&w)) ADD_FAILURE() << "player page " << tab << ": " << cut;
    }

    // The settings, opened with the settings button.
    platform::TDialogScript::End();
    bool seen = false;
    WhenModal<player::TfrmConfig>([&](player::TfrmConfig& d) {
      seen = true;
      EXPECT_TRUE(WaitUntil([&] { return Exposed(&d); }));
      LookAtTheSettings(d, c, text, program);
      d.close();
    });
    ASSERT_TRUE(w.btnConfig->isEnabled());
    QTest::mouseClick(w.btnConfig, Qt::LeftButton, {}, w.btnConfig->rect().center());
    EXPECT_TRUE(seen) << "the settings did not open";
  }

  void LookAtTheSettings(player::TfrmConfig& d, const TLanguageCase& c, const TTexts& text,
                         const fs::path& program) {
    EXPECT_EQ(d.windowTitle(), text("Config", 900));
    EXPECT_EQ(d.btnConfig->text(), text("Config", 901));
    EXPECT_EQ(d.gbGeneral->title(), text("Config", 904));
    EXPECT_EQ(d.lblLanguage->text(), text("Config", 922));
    EXPECT_EQ(d.btnClose->text(), text("Common", 4));
    EXPECT_EQ(d.layoutDirection(), c.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_TRUE(NotBlank(d.grab().toImage()));

    QStringList offered, present;
    for (int i = 0; i < d.cbLanguage->count(); ++i) offered << d.cbLanguage->itemText(i);
    for (const auto& l : player::LanguageNames)
      if (l.Id == 1033 || !player::FindLanguageFile(l.Id, program).empty())
        present << QString::fromStdU16String(std::u16string(l.Name));
    EXPECT_EQ(offered, present);
    EXPECT_EQ(d.cbLanguage->currentData().toInt(), c.Id);

    for (const auto& cut : CutTexts(&d)) ADD_FAILURE() << "settings: " << cut;
    ExpectTextsDrawnOnTheReadingSide(d.Panel3, c.RightToLeft);
  }

  std::unique_ptr<player::TfrmPlayerMain> window;
};

TEST_F(PlayerLanguages, KoreanFromTheDesktop) {
  Run("PlayerLanguages.KoreanFromTheDesktop", kKorean);
}
TEST_F(PlayerLanguages, ArabicFromTheDesktopReadsRightToLeft) {
  Run("PlayerLanguages.ArabicFromTheDesktopReadsRightToLeft", kArabic);
}
TEST_F(PlayerLanguages, GermanFromTheSettings) {
  Run("PlayerLanguages.GermanFromTheSettings", kGerman);
}

}  // namespace
}  // namespace veltra::test
