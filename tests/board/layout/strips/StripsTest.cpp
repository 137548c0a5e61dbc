// The button strips the tool bar and the users' panels open: which buttons a
// kind holds, in which order for each tool position, their pictures and
// hints, what a real click on one does to the board, and the strip's own
// rules (screen recording, move-all button, focus, strokes in progress).
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>

#include "board/desktop/uWinMode.h"
#include "board/multiuser/MultiUser.h"
#include "board/startup/BoardFixture.h"
#include "board/tools/Tools.h"
#include "board/uMenu.h"
#include "board/uMenu_User1.h"
#include "board/uMenu_User2.h"
#include "board/uMenu_User3.h"
#include "platform/Resources.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using Names = std::vector<std::u16string>;

// Returns whatever the resource loader gives. Dressed relies on a missing picture coming back as a
// null image.
QImage Skin(std::u16string_view name) {
  return platform::LoadPngResource(name);
}

// A button shows these pictures; the resource must exist.
::testing::AssertionResult Dressed(const TPngImageButton* b, std::u16string_view normal,
                                   std::u16string_view pressed, std::u16string_view over) {
  // A null button ends as a readable failure, so callers may pass the result of a lookup straight
  // in.
  if (!b) return ::testing::AssertionFailure() << "no button";
  // The names are checked before anything is compared, because two null images count as equal. A
  // misspelt name would otherwise match a button that has no picture at all.
  for (std::u16string_view n : {normal, pressed, over})
    if (Skin(n).isNull())
      return ::testing::AssertionFailure()
             << "no picture " << QString::fromStdU16String(std::u16string(n)).toStdString();
  // QImage compares content, so a picture loaded a second time still equals the one the button
  // holds.
  if (b->PngNormal() != Skin(normal)) return ::testing::AssertionFailure() << "normal picture differs";
  if (b->PngPress() != Skin(pressed)) return ::testing::AssertionFailure() << "pressed picture differs";
  if (b->PngEnter() != Skin(over)) return ::testing::AssertionFailure() << "mouse-over picture differs";
  return ::testing::AssertionSuccess();
}

// Fixture for all the strip tests. A test calls StartAt to get a board in a given layout, then
// Open or SetMenuKind to fill one of the strips in forms, and finds buttons by their Tag. Much of
// what is checked is global state, such as DrawingFlags, MultiUserCount, UserEventKinds, AppInfo
// and NoteFileList, so the order in which a test sets these and builds a strip matters.
class Strips : public BoardTest {
 protected:
  // The base class runs first. The strip pointers are copied here, before StartAt, so a strip made
  // anew later would not be reached through forms.
  void SetUp() override {
    BoardTest::SetUp();
    // A stroke flag left set would make the tool bar's strip ignore clicks, so every test starts
    // with none.
    DrawingFlags.fill(false);
    // The four strips the program makes beside the board.
    forms = {frmMenu, frmMenu_User1, frmMenu_User2, frmMenu_User3};
  }
  void TearDown() override {
    // The stroke test ends with a flag still set; clearing it here keeps it from the tests that
    // follow.
    DrawingFlags.fill(false);
    BoardTest::TearDown();
  }
  // Starts a board of a fixed size in the wanted layout. Every test passes through the bottom
  // position first, so the change to the wanted position starts from the same place.
  TfrmCanvas& StartAt(TToolPosition position) {
    TfrmCanvas& b = Start();
    b.resize(1024, 768);
    b.SetToolPosition(TToolPosition::fpBottom);
    // The multi-user layout is laid out for its users.
    if (position == TToolPosition::fpMulti) MultiUserCount = 4;
    // MultiUserCount has to be set before this call, since the layout is built from it here.
    b.SetToolPosition(position);
    return b;
  }
  // Opens the strip as the board does: the tool bar's strip through its
  // opener, a user's strip above the multi-user bar.
  void Open(TfrmCanvas& b, TfrmMenu& strip, int kind) {
    // The first strip serves both the tool bar and user 1, so the form alone does not decide the
    // way in; the tool position does. The anchor is the colour button whatever the kind is, so
    // tests that check where a strip stands call OpenMenuStrip themselves with the right button.
    if (&strip == forms[0] && b.ToolPosition() != TToolPosition::fpMulti) {
      b.Tools().OpenMenuStrip(kind, ToolButton(b, "btnColorUp"));
    } else {
      // SetMenuKind builds the buttons, so it comes before show. The place is arbitrary and only
      // has to be on the screen.
      strip.SetMenuKind(kind);
      strip.move(100, 300);
      strip.show();
    }
    // Clicks need a window that is really shown. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
  }
  // The Tags of the buttons from the top row down.
  static std::vector<int> TagsTopDown(const TfrmMenu& strip) {
    // Sorts a copy, because the order of Btns is itself checked by other tests.
    std::vector<TPngImageButton*> rows = strip.Btns;
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* c) { return a->y() < c->y(); });
    std::vector<int> tags;
    for (const TPngImageButton* b : rows) tags.push_back(b->Tag);
    return tags;
  }
  // Finds a button by its number, whatever row it is in. The result is null when the open kind has
  // no such Tag.
  static TPngImageButton* Button(const TfrmMenu& strip, int tag) {
    for (TPngImageButton* b : strip.Btns)
      if (b && b->Tag == tag) return b;
    return nullptr;
  }
  // Index 0 is the tool bar's strip, which also serves user 1; indexes 1 to 3 belong to users 2 to
  // 4. The fixture does not own them.
  std::array<TfrmMenu*, 4> forms{};
};

// ---------------------------------------------------------------- kinds by position

std::vector<int> Upward(int n) {  // button 1 in the lowest row
  std::vector<int> v;
  // Upward(3) gives 3, 2, 1. Rows are listed from the top, so button 1 comes last and ends up
  // nearest to a bar below the strip.
  for (int k = n; k >= 1; --k) v.push_back(k);
  return v;
}
// Downward(3) gives 1, 2, 3, the order for a bar above or beside the strip.
std::vector<int> Downward(int n) {
  std::vector<int> v;
  for (int k = 1; k <= n; ++k) v.push_back(k);
  return v;
}

// Picture names by Tag, so the entry for Tag t is at t - 1. The order is also that of PenColors:
// Red has Tag 10 and stands for PenColors[9].
const Names kColours = {u"BLACK",  u"Maroon", u"Green", u"Olive",  u"Navy", u"Purple",  u"Teal", u"Gray",
                        u"Silver", u"Red",    u"Lime",  u"Yellow", u"Blue", u"Fuchsia", u"Aqua", u"White"};
// Same order as kColours, but not the same words: Tag 11 shows the Lime picture with the hint
// Green, the hint that Tag 3 has too.
const Names kColourHints = {u"Black", u"Maroon",  u"Green",  u"Olive", u"Navy",  u"Purple",
                            u"Teal",  u"Gray",    u"Silver", u"Red",   u"Green", u"Yellow",
                            u"Blue",  u"Fuchsia", u"Aqua",   u"White"};
const Names kWidths = {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"};
const Names kWidthHints = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"};
// The users' pens. The tool bar's own list has a brush pen in second place, so the numbers differ
// from there on: RECTANGLE is 3 here and 4 in the tool bar's strip.
const Names kShapes = {u"FREEPEN", u"LINE",        u"RECTANGLE", u"FillRectangle",
                       u"ELLIPSE", u"FillEllipse", u"BARROW",    u"EARROW"};
const Names kEraserSizes = {u"ERASERALL", u"ERASER10", u"ERASER20", u"ERASER30"};

// One row of the strip table: which strip to fill, with what kind and in which layout, what it
// must then hold, and what one click must do.
struct TStripCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* Name;
  int Form;  // 0 the tool bar's strip (user 1), 1..3 the strips of users 2..4
  // The number given to SetMenuKind. The users' kinds in the table run in blocks of four, to which
  // Form is added: colours from 8, widths from 12, pens from 16, erasers from 20. User 3's widths
  // are therefore 12 + 2 = 14.
  int Kind;
  TToolPosition Position;
  std::vector<int> Rows;  // Tags from the top row down
  // In pixels. Each row takes 36 and the strip adds 8, so nine buttons give 9 * 36 + 8 = 332. The
  // two floating cases differ from each other.
  int Height;
  // The length is also the expected BtnCount, even in the floating cases, where the strip has a
  // count but makes no buttons.
  Names Pictures;  // base names by number
  // True when the mouse-over picture is the normal one, as for the colours in the first strip. The
  // second user's colours have an over picture of their own.
  bool HoverIsNormal;
  Names Hints;  // by number; empty: none shown
  // Also decides what the click must do: an enabled button closes the strip, a disabled one leaves
  // it open.
  bool Enabled;
  int ClickTag;  // 0: no click
  // Checks the board after the click. It may stay empty only when ClickTag is 0, since calling an
  // empty std::function throws.
  std::function<void(TfrmCanvas&)> After;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const TStripCase& c, std::ostream* os) {
  *os << c.Name;
}

// Joins the fixture with the table, so each row of kStripCases runs as a test of its own on a
// fresh board.
class StripKinds : public Strips, public ::testing::WithParamInterface<TStripCase> {};

TEST_P(StripKinds, HoldTheirButtonsInTheBarsOrderAndAClickActsAndCloses) {
  const TStripCase& c = GetParam();
  TfrmCanvas& b = StartAt(c.Position);
  TfrmMenu& strip = *forms[static_cast<std::size_t>(c.Form)];
  Open(b, strip, c.Kind);

  // BtnCount is compared with the table and not with Btns.size(), because the two differ while the
  // tool bar floats: 10 against 0 for the pen widths.
  EXPECT_EQ(strip.BtnCount, static_cast<int>(c.Pictures.size()));
  EXPECT_EQ(TagsTopDown(strip), c.Rows);
  EXPECT_EQ(strip.height(), c.Height);
  for (std::size_t r = 0; r < strip.Btns.size(); ++r) {
    const TPngImageButton* btn = strip.Btns[r];
    ASSERT_TRUE(btn);
    // Btns must be in row order from the top. Row 2 starts at 2 * 36 + 4 = 76; the 4 pixels above
    // the first row and 4 below the last make up the 8 in the height.
    EXPECT_EQ(btn->geometry(), QRect(0, static_cast<int>(r) * 36 + 4, 40, 36)) << r;
    // Looked up by Tag and not by row. With nine buttons going upward, row 0 holds Tag 9 and so
    // shows the ninth picture.
    const std::u16string& base = c.Pictures[static_cast<std::size_t>(btn->Tag) - 1];
    // GraphNote keeps its normal picture while pressed; the others have one ending in _down.
    const std::u16string pressed = base == u"GraphNote" ? base : base + u"_down";
    EXPECT_TRUE(Dressed(btn, base, pressed, c.HoverIsNormal ? base : base + u"_over")) << btn->Tag;
    const std::u16string hint = c.Hints.empty() ? u"" : c.Hints[static_cast<std::size_t>(btn->Tag) - 1];
    EXPECT_EQ(btn->Hint(), QString::fromStdU16String(hint)) << btn->Tag;
    // In kind 1 some buttons depend on the hooks the board was given, so
    // FeaturesTheBoardOffersEnableTheirButtons checks them instead.
    if (c.Kind != 1) {
      EXPECT_EQ(btn->isEnabled(), c.Enabled) << btn->Tag;
    }
  }
  // Rows without a click stop here, before the empty After could be called.
  if (c.ClickTag == 0) return;
  TPngImageButton* target = Button(strip, c.ClickTag);
  ASSERT_TRUE(target);
  // The middle of a button of 40 by 36 pixels.
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 18));
  EXPECT_EQ(strip.isVisible(), !c.Enabled);
  if (c.Enabled) {
    // The strip remembers the Tag of the button that was clicked, also after it has closed.
    EXPECT_EQ(strip.FSubMenuKind, c.ClickTag);
  }
  c.After(b);
}

// The kinds in the layouts where they can be opened. Bottom and multi-user layouts list the
// buttons upward, top, left and right ones downward. After a click, most checks follow the Tag to
// a global value, a tool or the picture on the button that opened the strip.
const TStripCase kStripCases[] = {
    {"PagesFromTheBottomBar",
     0,
     1,
     TToolPosition::fpBottom,
     Upward(9),
     9 * 36 + 8,
     {u"AddNote", u"BlackBoard", u"MusicNote", u"EnglishNote", u"ManuScript", u"GraphNote", u"Office",
      u"Clipart", u"LoadImage"},
     false,
     {u"New note", u"Blackboard", u"Music note", u"English note", u"Manuscript note", u"Graph note",
      u"Importing Document", u"Clipart", u"Importing image"},
     true,
     2,
     [](TfrmCanvas& b) {
       // Must hold before the second entry is read. Only this lambda is left on failure.
       ASSERT_EQ(NoteFileList.size(), 2u);
       // Page numbers start at 1, so the page just added is shown and is entry 1 of the list.
       EXPECT_EQ(b.CurrNote(), 2);
       EXPECT_EQ(NoteFileList[1].substr(0, 2), u"d_");  // a blackboard page
     }},
    {"ColoursFromTheTopBar", 0, 2, TToolPosition::fpTop, Downward(16), 16 * 36 + 8, kColours, true,
     kColourHints, true, 10, [](TfrmCanvas& b) { EXPECT_EQ(b.PenColor(), PenColors[9]); }},
    {"PensFromTheLeftBar",
     0,
     3,
     TToolPosition::fpLeft,
     Downward(9),
     9 * 36 + 8,
     {u"FREEPEN", u"BRUSHPEN", u"LINE", u"RECTANGLE", u"FillRectangle", u"ELLIPSE", u"FillEllipse", u"BARROW",
      u"EARROW"},
     false,
     {u"Pen Thickness", u"Brush Pen", u"Line", u"Empty Rectangle", u"Filled Rectangle", u"Empty Circle",
      u"Filled Circle", u"Bi-Directional Arrow", u"Uni-Directional Arrow"},
     true,
     4,
     [](TfrmCanvas& b) {
       // Tag 4 is the empty rectangle here, because the brush pen takes number 2 in the tool bar's
       // list.
       EXPECT_EQ(b.EventKind(), TEventKind::ekRect);
       // The button on the bar takes over the number of the pen chosen in the strip.
       EXPECT_EQ(ToolButton(b, "btnFigureLR")->Tag, 4);
     }},
    {"ErasersFromTheRightBar",
     0,
     4,
     TToolPosition::fpRight,
     Downward(3),
     3 * 36 + 8,
     {u"ERASERALL", u"ERASER_SELECT", u"ERASERAREA"},
     false,
     {u"Erase all", u"Erase Object", u"Erase Region"},
     true,
     3,
     [](TfrmCanvas& b) { EXPECT_EQ(b.EventKind(), TEventKind::ekAreaEraser); }},
    {"ZoomFromTheBottomBar",
     0,
     5,
     TToolPosition::fpBottom,
     Upward(7),
     7 * 36 + 8,
     {u"ZoomIn", u"ZoomOut", u"ZoomRect", u"Zoom100", u"Zoom200", u"Zoom300", u"Zoom400"},
     false,
     {u"Magnifying", u"Reduction", u"Magnifying selected region", u"100%", u"200%", u"300%", u"400%"},
     true,
     5,
     [](TfrmCanvas& b) { EXPECT_DOUBLE_EQ(b.BGScale(), 2.0); }},
    {"SelectionFromTheTopBar",
     0,
     6,
     TToolPosition::fpTop,
     Downward(2),
     2 * 36 + 8,
     {u"Select", u"MoveAll"},
     false,
     {u"Select Object", u"Note Expansion"},
     true,
     1,
     [](TfrmCanvas& b) { EXPECT_EQ(b.EventKind(), TEventKind::ekSelect); }},
    {"PenWidthsFromTheRightBar", 0, 24, TToolPosition::fpRight, Downward(10), 10 * 36 + 8, kWidths, false,
     kWidthHints, true, 7,
     [](TfrmCanvas& b) {
       // For widths the Tag is the width itself, with no shift as there is for colours.
       EXPECT_EQ(CurrPenWidth, 7);
       EXPECT_TRUE(Dressed(ToolButton(b, "btnWidthLR"), u"p7", u"p7_down", u"p7_over"));
     }},
    {"FirstUsersColours", 0, 8, TToolPosition::fpMulti, Upward(16), 16 * 36 + 8, kColours, true, kColourHints,
     true, 13,
     [](TfrmCanvas& b) {
       // Users are numbered from 1 in UserPenColor but from 0 in the button arrays. Tag 13 means
       // PenColors[12]; AppInfo keeps the index 12, while the panel button carries the Tag 13.
       EXPECT_EQ(b.MultiUser().UserPenColor(1), PenColors[12]);
       EXPECT_EQ(AppInfo.User1PenColor, 12);
       EXPECT_EQ(b.MultiUser().btnColorUser[0]->Tag, 13);
     }},
    {"FirstUsersWidths", 0, 12, TToolPosition::fpMulti, Upward(10), 10 * 36 + 8, kWidths, false, kWidthHints,
     true, 5,
     [](TfrmCanvas& b) {
       EXPECT_EQ(UserPenWidths[0], 5);
       EXPECT_TRUE(Dressed(b.MultiUser().btnPenWidthUser[0], u"p5", u"p5_down", u"p5_over"));
     }},
    {"FirstUsersPens",
     0,
     16,
     TToolPosition::fpMulti,
     Upward(8),
     8 * 36 + 8,
     kShapes,
     false,
     {u"Pen Thickness", u"Line", u"Empty Rectangle", u"Filled Rectangle", u"Empty Circle", u"Filled Circle",
      u"Bi-Directional Arrow", u"Uni-Directional Arrow"},
     true,
     3,
     [](TfrmCanvas& b) {
       EXPECT_EQ(UserEventKinds[0], TEventKind::ekRect);
       // A chosen pen shows its pressed picture as the normal one, so the panel button looks held
       // down.
       EXPECT_TRUE(Dressed(b.MultiUser().btnFigureUser[0], u"RECTANGLE_down", u"RECTANGLE_Down", u"RECTANGLE_Over"));
     }},
    {"FirstUsersErasers",
     0,
     20,
     TToolPosition::fpMulti,
     Upward(4),
     4 * 36 + 8,
     kEraserSizes,
     false,
     {u"Erase all", u"Eraser", u"Eraser", u"Eraser"},
     true,
     2,
     [](TfrmCanvas& b) {
       // Unlike the pens, the eraser button keeps the plain picture as its normal one. Tag 2 is
       // ERASER10.
       EXPECT_TRUE(Dressed(b.MultiUser().btnEraserUser[0], u"ERASER10", u"ERASER10_Down", u"ERASER10_Over"));
     }},
    {"SecondUsersColoursShowTheirHoverAndNoHints",
     1,
     9,
     TToolPosition::fpMulti,
     Upward(16),
     16 * 36 + 8,
     kColours,
     false,
     {},
     true,
     11,
     [](TfrmCanvas& b) {
       EXPECT_EQ(b.MultiUser().UserPenColor(2), PenColors[10]);
       EXPECT_EQ(AppInfo.User2PenColor, 10);
       EXPECT_EQ(b.MultiUser().btnColorUser[1]->Tag, 11);
       // User 1 still has no colour, so the choice in user 2's strip stayed with user 2.
       EXPECT_EQ(b.MultiUser().UserPenColor(1), 0u);
     }},
    {"ThirdUsersWidths",
     2,
     14,
     TToolPosition::fpMulti,
     Upward(10),
     10 * 36 + 8,
     kWidths,
     false,
     {},
     true,
     10,
     [](TfrmCanvas& b) {
       // User 3 is at index 2; Tag 10 is the width 10.
       EXPECT_EQ(UserPenWidths[2], 10);
       EXPECT_TRUE(Dressed(b.MultiUser().btnPenWidthUser[2], u"p10", u"p10_down", u"p10_over"));
     }},
    {"FourthUsersPens",
     3,
     19,
     TToolPosition::fpMulti,
     Upward(8),
     8 * 36 + 8,
     kShapes,
     false,
     {},
     true,
     8,
     [](TfrmCanvas& b) {
       EXPECT_EQ(UserEventKinds[3], TEventKind::ekEArrow);
       // Only the fourth user's tool changes; the first user still has the free pen.
       EXPECT_EQ(UserEventKinds[0], TEventKind::ekFree);
       EXPECT_TRUE(Dressed(b.MultiUser().btnFigureUser[3], u"EARROW_down", u"EARROW_Down", u"EARROW_Over"));
     }},
    {"FourthUsersErasers",
     3,
     23,
     TToolPosition::fpMulti,
     Upward(4),
     4 * 36 + 8,
     kEraserSizes,
     false,
     {},
     true,
     4,
     [](TfrmCanvas& b) {
       EXPECT_TRUE(Dressed(b.MultiUser().btnEraserUser[3], u"ERASER30", u"ERASER30_Down", u"ERASER30_Over"));
     }},
    // With the tool bar floating the strip makes no buttons; a user strip
    // still takes its height from the count.
    {"NoneWhileFloating", 0, 24, TToolPosition::fpFloating, {}, 8, kWidths, false, {}, true, 0, {}},
    {"NoneInAUserStripWhileFloating",
     1,
     9,
     TToolPosition::fpFloating,
     {},
     16 * 36,
     kColours,
     false,
     {},
     true,
     0,
     {}},
};

// The names come from the table, so a failure can be traced to its row without counting.
INSTANTIATE_TEST_SUITE_P(ByPosition, StripKinds, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the strip's own rules

TEST_F(Strips, TheFirstItemStandsNextToTheBarWhereverTheBarIs) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  TfrmMenu& strip = *forms[0];
  // The opener is called directly because the place of the strip depends on the button handed to
  // it.
  b.Tools().OpenMenuStrip(2, ToolButton(b, "btnColorUp"));
  const QPoint bar = FormWidget(b, "pnlHorizontal")->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(strip.x(), ToolButton(b, "btnColorUp")->mapToGlobal(QPoint(0, 0)).x());
  // Above a bottom bar the strip's lower edge meets the bar's upper edge, with no gap or overlap.
  // Both are screen coordinates.
  EXPECT_EQ(strip.y() + strip.height(), bar.y());
  // Btns runs from the top, so with sixteen colours the front is 16 and the back, next to the bar,
  // is 1.
  EXPECT_EQ(strip.Btns.front()->Tag, 16);
  EXPECT_EQ(strip.Btns.back()->Tag, 1);

  b.SetToolPosition(TToolPosition::fpTop);
  b.Tools().OpenMenuStrip(2, ToolButton(b, "btnColorUp"));
  // Below a top bar the strip starts where the bar ends, and the order turns round so that button
  // 1 is again next to the bar.
  EXPECT_EQ(strip.y(), FormWidget(b, "pnlHorizontal")->mapToGlobal(QPoint(0, 0)).y() +
                           FormWidget(b, "pnlHorizontal")->height());
  EXPECT_EQ(strip.Btns.front()->Tag, 1);

  b.SetToolPosition(TToolPosition::fpLeft);
  b.Tools().OpenMenuStrip(4, ToolButton(b, "btnEraserUpLR"));
  const QPoint left = FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0));
  // Beside a left bar the strip starts at the bar's right edge.
  EXPECT_EQ(strip.x(), left.x() + FormWidget(b, "pnlVertical")->width());
  // The strip starts 40 pixels above the button that opened it. A button at 200 inside the bar
  // puts the strip 160 below the bar's top.
  EXPECT_EQ(strip.y(), left.y() + ToolButton(b, "btnEraserUpLR")->y() - 40);
  EXPECT_EQ(strip.Btns.front()->Tag, 1);

  b.SetToolPosition(TToolPosition::fpRight);
  b.Tools().OpenMenuStrip(24, ToolButton(b, "btnPenWidthUpLR"));
  // Beside a right bar it is the strip's right edge that meets the bar, so the strip's own width
  // counts.
  EXPECT_EQ(strip.x() + strip.width(), FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(strip.y(), FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0)).y() +
                           ToolButton(b, "btnPenWidthUpLR")->y() - 40);
}

TEST_F(Strips, DuringAScreenRecordingTheWindowModeStripHoldsOnlyTheWindowMode) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  b.StoreRecState(TRecState::rcScreenRecording);
  // The strip need not be shown: SetMenuKind alone makes the buttons and sets the height.
  forms[0]->SetMenuKind(7);
  EXPECT_EQ(forms[0]->BtnCount, 1);
  EXPECT_EQ(TagsTopDown(*forms[0]), std::vector<int>{1});
  EXPECT_EQ(forms[0]->height(), 36 + 8);
  // The recording state is read when the kind is set, so the strip must be filled again before the
  // second button appears.
  b.StoreRecState(TRecState::rcNone);
  forms[0]->SetMenuKind(7);
  EXPECT_EQ(TagsTopDown(*forms[0]), (std::vector<int>{2, 1}));
}

// Runs both buttons of kind 7 in turn, going to the desktop and back each time.
TEST_F(Strips, EachDesktopModeStartsFromTheStripOfWindowModes) {
  TfrmCanvas& b = StartAt(TToolPosition::fpLeft);
  TfrmMenu& strip = *forms[0];
  // The click closes the strip and hides the board, so each pass opens the strip again.
  for (int tag : {1, 2}) {
    Open(b, strip, 7);
    EXPECT_EQ(TagsTopDown(strip), Downward(2));
    EXPECT_TRUE(Dressed(Button(strip, 1), u"WinMode", u"WinMode_down", u"WinMode_over"));
    EXPECT_TRUE(Dressed(Button(strip, 2), u"WINMODEInteligent", u"WINMODEInteligent_down", u"WINMODEInteligent_over"));
    EXPECT_EQ(Button(strip, 1)->Hint(), "Window mode");
    EXPECT_EQ(Button(strip, 2)->Hint(), "Intelligente Mode");
    EXPECT_TRUE(Button(strip, tag)->isEnabled());
    QTest::mouseClick(Button(strip, tag), Qt::LeftButton, {}, QPoint(20, 18));
    EXPECT_EQ(b.ClassState(), TClassState::csWinMode);
    EXPECT_FALSE(b.isVisible());
    ASSERT_TRUE(frmWinMode);
    EXPECT_TRUE(frmWinMode->isVisible());
    // The desktop window carries the number of the chosen button, which is how the two modes are
    // told apart.
    EXPECT_EQ(frmWinMode->Tag, tag);
    // Returning to drawing shows the board and clears frmWinMode. The second pass needs both, as
    // it starts from the board again.
    b.SetClassState(TClassState::csNoteDraw);
    EXPECT_TRUE(b.isVisible());
    EXPECT_FALSE(frmWinMode);
  }
}

TEST_F(Strips, FeaturesTheBoardOffersEnableTheirButtons) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  // A board without the document import and the gallery.
  b.Hooks.DocumentPrint = {};
  // An empty hook means the board does not offer the feature. The hooks must be changed before
  // SetMenuKind, which works out the enabled state of the buttons.
  b.Hooks.OpenClipart = {};
  TfrmMenu& strip = *forms[0];
  strip.SetMenuKind(1);
  EXPECT_FALSE(Button(strip, 7)->isEnabled());
  EXPECT_FALSE(Button(strip, 8)->isEnabled());
  // The other page buttons do not depend on these two hooks.
  for (int k : {1, 2, 3, 4, 5, 6, 9}) EXPECT_TRUE(Button(strip, k)->isEnabled()) << k;
  // A disabled button shows its disabled picture.
  EXPECT_EQ(Button(strip, 7)->PngDisable(), Skin(u"Office_dis"));

  std::vector<int> zoomed;
  int documents = 0, clipart = 0;
  // The lambdas write to locals of this test, so they must not be called after it ends.
  b.Hooks.SetZoom = [&](int k) { zoomed.push_back(k); };
  b.Hooks.DocumentPrint = [&] { ++documents; };
  b.Hooks.OpenClipart = [&] { ++clipart; };
  // Filling the strip again picks up the new hooks, and showing it lets the clicks below reach it.
  Open(b, strip, 1);
  EXPECT_TRUE(Button(strip, 7)->isEnabled());
  QTest::mouseClick(Button(strip, 8), Qt::LeftButton, {}, QPoint(20, 18));
  EXPECT_EQ(clipart, 1);
  EXPECT_FALSE(strip.isVisible());
  Open(b, strip, 5);
  QTest::mouseClick(Button(strip, 6), Qt::LeftButton, {}, QPoint(20, 18));
  // The zoom hook receives the Tag of the button, here 6 for 300%, and not a scale.
  EXPECT_EQ(zoomed, std::vector<int>{6});
  // Enabling the import button or clicking its neighbour does not start an import.
  EXPECT_EQ(documents, 0);
}

TEST_F(Strips, TheMoveAllButtonOfTheToolBarsStripFollowsThePageAndTheLanguage) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  TfrmMenu& strip = *forms[0];
  // With language 1033 the first letters of the page name decide: w_ and d_ enable the button, p_
  // and the capital D_ do not. With 1042 even p_ is enabled. The positions vary to show that they
  // make no difference.
  struct {
    TToolPosition Position;
    int Language;
    const char16_t* Page;
    bool Enabled;
  } const cases[] = {
      {TToolPosition::fpBottom, 1033, u"p_000000000000001.bmp", false},
      {TToolPosition::fpTop, 1033, u"p_000000000000001.bmp", false},
      {TToolPosition::fpBottom, 1033, u"w_000000000000001.bmp", true},
      {TToolPosition::fpTop, 1033, u"d_000000000000001.bmp", true},
      {TToolPosition::fpLeft, 1033, u"D_000000000000001.bmp", false},  // the test minds the case
      {TToolPosition::fpRight, 1042, u"p_000000000000001.bmp", true},  // Korean: always
  };
  for (const auto& c : cases) {
    b.SetToolPosition(c.Position);
    LanguageID = c.Language;
    // Only the entry in the list is renamed. CurrNote counts from 1, hence the - 1.
    NoteFileList[static_cast<std::size_t>(b.CurrNote()) - 1] = c.Page;
    // Language and page name are read here, so both are set first.
    strip.SetMenuKind(6);
    TPngImageButton* moveAll = Button(strip, 2);
    EXPECT_EQ(moveAll->isEnabled(), c.Enabled) << QString::fromStdU16String(c.Page).toStdString();
    EXPECT_TRUE(Button(strip, 1)->isEnabled());
    // The three usual pictures stay the same whether the button is enabled or not; only the
    // disabled picture differs.
    EXPECT_TRUE(Dressed(moveAll, u"MoveAll", u"MoveAll_down", u"MoveAll_over"));
    EXPECT_EQ(moveAll->PngDisable(), Skin(u"MoveAll_dis"));
    // Select has no greyed picture of its own and uses the normal one when disabled.
    EXPECT_EQ(Button(strip, 1)->PngDisable(), Skin(u"Select"));
  }
}

TEST_F(Strips, TheUsersStripsShowMoveAllAsUnableOnEveryPageButABlackboard) {
  TfrmCanvas& b = StartAt(TToolPosition::fpMulti);
  // The third user's strip. Kind 6 is the same number the tool bar's strip uses, but the rules for
  // move-all differ.
  TfrmMenu& strip = *forms[2];
  LanguageID = 1042;  // the language plays no part here
  // A w_ page is refused here, although the tool bar's strip allows it.
  for (const char16_t* page : {u"w_000000000000001.bmp", u"p_000000000000001.bmp"}) {
    NoteFileList[static_cast<std::size_t>(b.CurrNote()) - 1] = page;
    strip.SetMenuKind(6);
    ASSERT_EQ(TagsTopDown(strip), (std::vector<int>{2, 1}));  // move-all in row 0
    TPngImageButton* moveAll = Button(strip, 2);
    // The button stays enabled and only looks disabled, through its pictures and hint. Code that
    // asks isEnabled would not see the difference.
    EXPECT_TRUE(moveAll->isEnabled());
    EXPECT_TRUE(Dressed(moveAll, u"MoveAll_dis", u"MoveAll_dis", u"MoveAll_dis"));
    EXPECT_EQ(moveAll->PngDisable(), Skin(u"MoveAll_dis"));
    EXPECT_EQ(moveAll->Hint(), "Unable to expand note");
    EXPECT_EQ(Button(strip, 1)->Hint(), "");
  }
  // On a d_ page the usual pictures return and the hint is gone, so filling the strip again must
  // undo what the earlier pages set.
  NoteFileList[static_cast<std::size_t>(b.CurrNote()) - 1] = u"d_000000000000001.bmp";
  strip.SetMenuKind(6);
  EXPECT_TRUE(Dressed(Button(strip, 2), u"MoveAll", u"MoveAll_down", u"MoveAll_over"));
  EXPECT_EQ(Button(strip, 2)->Hint(), "");
  EXPECT_EQ(strip.height(), 2 * 36 + 8);
}

TEST_F(Strips, AClickClosesTheStripAlsoWhenTheOperationAsksTheUser) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  TfrmMenu& strip = *forms[0];
  // Importing a picture: the file dialog is cancelled.
  Open(b, strip, 1);
  // Button 9 loads an image and asks for the file from within the click.
  QTest::mouseClick(Button(strip, 9), Qt::LeftButton, {}, QPoint(20, 18));
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(platform::TDialogScript::Shown()[0].FileDialog);
  EXPECT_FALSE(strip.isVisible());
  // No page was added, because cancelling leaves the list as it was.
  EXPECT_EQ(NoteFileList.size(), 1u);

  // Erasing everything: the question is answered Yes.
  AppInfo.ConfirmAllEraser = true;
  // A tool other than an eraser is chosen first, so the last check can show that erasing
  // everything does not change it.
  b.SetEventKind(TEventKind::ekLine);
  Open(b, strip, 4);
  // The answer must be queued before the click, because the question is asked while the click is
  // handled. 6 is the message box result for Yes.
  platform::TDialogScript::AnswerMessageBox(6);
  QTest::mouseClick(Button(strip, 1), Qt::LeftButton, {}, QPoint(20, 18));
  // Shown keeps the earlier file dialog too, so the question makes it two.
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 2u);
  EXPECT_FALSE(strip.isVisible());
  EXPECT_EQ(ToolButton(b, "btnEraser")->Tag, 1);
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);
}

TEST_F(Strips, TheToolBarsStripWaitsForStrokesButTheUsersStripsDoNot) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  TfrmMenu& strip = *forms[0];
  Open(b, strip, 2);
  // Kept to show that the refused click changes nothing.
  const TColor before = b.PenColor();
  // One stroke in progress is enough to hold back the tool bar's strip.
  DrawingFlags[4] = true;
  QTest::mouseClick(Button(strip, 10), Qt::LeftButton, {}, QPoint(20, 18));
  EXPECT_EQ(b.PenColor(), before);
  // The strip stays open, so the same button can be clicked again once the stroke is done.
  EXPECT_TRUE(strip.isVisible());
  DrawingFlags[4] = false;
  QTest::mouseClick(Button(strip, 10), Qt::LeftButton, {}, QPoint(20, 18));
  EXPECT_EQ(b.PenColor(), PenColors[9]);

  MultiUserCount = 4;
  b.SetToolPosition(TToolPosition::fpMulti);
  DrawingFlags[4] = true;  // another user draws
  // Each entry is strip, kind and Tag. The first strip is used again, now for user 1, which shows
  // that waiting belongs to the tool bar's use of it and not to the window.
  for (const auto& [form, kind, tag] : {std::tuple{0, 8, 3}, std::tuple{1, 9, 5}}) {
    TfrmMenu& user = *forms[static_cast<std::size_t>(form)];
    Open(b, user, kind);
    QTest::mouseClick(Button(user, tag), Qt::LeftButton, {}, QPoint(20, 18));
    // Tag 3 in strip 0 gives user 1 PenColors[2]; Tag 5 in strip 1 gives user 2 PenColors[4].
    EXPECT_EQ(b.MultiUser().UserPenColor(form + 1), PenColors[static_cast<std::size_t>(tag) - 1]);
    EXPECT_FALSE(user.isVisible());
  }
}

TEST_F(Strips, LosingTheFocusClosesTheStripExceptInTheMultiUserMode) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  // The board must be on the screen before it can take the focus back.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  TfrmMenu& strip = *forms[0];
  b.Tools().OpenMenuStrip(3, ToolButton(b, "btnFigureUp"));
  // The strip has to be active first, or activating the board would take no focus away from it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&strip));
  b.activateWindow();
  // The change of focus arrives as an event, so the test polls for up to 2000 ms.
  EXPECT_TRUE(WaitUntil([&] { return !strip.isVisible(); }, 2000));

  MultiUserCount = 4;
  b.SetToolPosition(TToolPosition::fpMulti);
  TfrmMenu& user = *forms[1];
  Open(b, user, 13);
  // Open only shows a user's strip, so it is made active here to have a focus to lose.
  user.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&user));
  b.activateWindow();
  // Waiting for the board proves that the strip really lost the focus; without it the last check
  // could pass too early.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
  // Lets a close that is still queued happen before the strip is checked.
  QApplication::processEvents();
  EXPECT_TRUE(user.isVisible());
}

// ---------------------------------------------------------------- multi-user writers

const char16_t* const kBoardColourBases[16] = {u"BLACK", u"Maroon",  u"GREEN",  u"Olive", u"Navy", u"PURPLE",
                                               u"Teal",  u"Gray",    u"Silver", u"RED",   u"Lime", u"YELLOW",
                                               u"BLUE",  u"Fuchsia", u"AQUA",   u"WHITE"};

// The writer is called directly with the bar at the bottom, so it has to work while the users'
// panels are hidden.
TEST_F(Strips, AUsersColourDressesThatUsersButtonAndRemembersItsIndex) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  // Pointers to members let one loop check the separate AppInfo field of each user.
  int TInfo::*const fields[4] = {&TInfo::User1PenColor, &TInfo::User2PenColor, &TInfo::User3PenColor,
                                 &TInfo::User4PenColor};
  // Pairs of user and colour index, including the first and the last of the sixteen.
  const std::pair<int, int> cases[] = {{1, 0}, {2, 10}, {3, 15}, {4, 7}};
  for (const auto& [user, index] : cases) {
    const auto u = static_cast<std::size_t>(user) - 1;
    // The writer is given a colour value and finds the index by itself. For user 2, PenColors[10]
    // leads to index 10, Tag 11 and the Lime picture.
    b.MultiUser().SetUserPenColor(user, PenColors[static_cast<std::size_t>(index)]);
    const std::u16string base = kBoardColourBases[index];
    EXPECT_EQ(b.MultiUser().UserPenColor(user), PenColors[static_cast<std::size_t>(index)]);
    EXPECT_EQ(AppInfo.*fields[u], index);
    EXPECT_EQ(b.MultiUser().btnColorUser[u]->Tag, index + 1);
    EXPECT_TRUE(Dressed(b.MultiUser().btnColorUser[u], base, base + u"_DOWN", base + u"_OVER")) << user;
  }
  // Users keep their own colours.
  EXPECT_EQ(b.MultiUser().UserPenColor(1), PenColors[0]);
  // Checked after the other users were set, so a writer touching the wrong button would show here.
  EXPECT_EQ(b.MultiUser().btnColorUser[0]->Tag, 1);

  // The automatic colour is only stored.
  b.MultiUser().SetUserPenColor(2, PenColors[16]);
  // PenColors[16] lies past the sixteen buttons. The colour is kept, but there is no index or
  // picture for it, so the button stays at Lime, Tag 11.
  EXPECT_EQ(b.MultiUser().UserPenColor(2), PenColors[16]);
  EXPECT_EQ(AppInfo.User2PenColor, 10);
  EXPECT_EQ(b.MultiUser().btnColorUser[1]->Tag, 11);
  EXPECT_TRUE(Dressed(b.MultiUser().btnColorUser[1], u"Lime", u"Lime_DOWN", u"Lime_OVER"));

  // As with the board's colour, the choice returns to the drawing tool.
  b.ChangePenKind(3);
  // Selection is chosen after the pen, so only a return to the last pen, number 3, can give the
  // line tool below.
  b.SetEventKind(TEventKind::ekSelect);
  b.MultiUser().SetUserPenColor(3, PenColors[4]);
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);
  // A user that does not exist changes nothing.
  b.MultiUser().SetUserPenColor(5, PenColors[4]);
  b.MultiUser().SetUserPenColor(0, PenColors[4]);
  // Asking for the colour of a user that does not exist gives 0.
  EXPECT_EQ(b.MultiUser().UserPenColor(5), 0u);
}

TEST_F(Strips, TheWidthPenAndEraserWritersDressTheButtonTheyAreGiven) {
  TfrmCanvas& b = StartAt(TToolPosition::fpMulti);
  for (int w : {1, 4, 10}) {
    const std::u16string p = u"p" + QString::number(w).toStdU16String();
    b.MultiUser().ChangeUserPenWidthRes(b.MultiUser().btnPenWidthUser[1], w);
    EXPECT_TRUE(Dressed(b.MultiUser().btnPenWidthUser[1], p, p + u"_down", p + u"_over")) << w;
  }
  // Widths outside 1 to 10 leave the button at p10, the picture the last valid width gave it.
  for (int w : {0, 11}) {
    b.MultiUser().ChangeUserPenWidthRes(b.MultiUser().btnPenWidthUser[1], w);
    EXPECT_TRUE(Dressed(b.MultiUser().btnPenWidthUser[1], u"p10", u"p10_down", u"p10_over")) << w;
  }

  const std::pair<int, TEventKind> pens[] = {{1, TEventKind::ekFree},    {2, TEventKind::ekLine},
                                             {3, TEventKind::ekRect},    {4, TEventKind::ekFillRect},
                                             {5, TEventKind::ekEllipse}, {6, TEventKind::ekFillEllipse},
                                             {7, TEventKind::ekBArrow},  {8, TEventKind::ekEArrow}};
  for (const auto& [kind, tool] : pens) {
    for (int user = 1; user <= 4; ++user) {
      const auto u = static_cast<std::size_t>(user) - 1;
      // The region eraser is first dressed as chosen, so the check below can see the pen choice
      // set it back. The second name is the mouse-over picture and the last one the pressed
      // picture.
      b.SetButtonSkin(b.MultiUser().btnRectEraserUser[u], u"ERASERAREA_down", u"ERASERAREA_Over", u"",
                      u"ERASERAREA_Down");
      // The last argument is the kind of that user's pen strip, 16 to 19, and selects whose tool
      // changes.
      b.MultiUser().ChangeMultiPenKind(b.MultiUser().btnFigureUser[u], kind, 15 + user);
      EXPECT_EQ(UserEventKinds[u], tool) << user;
      const std::u16string base = kShapes[static_cast<std::size_t>(kind) - 1];
      EXPECT_TRUE(Dressed(b.MultiUser().btnFigureUser[u], base + u"_down", base + u"_Down", base + u"_Over")) << kind;
      EXPECT_TRUE(Dressed(b.MultiUser().btnRectEraserUser[u], u"ERASERAREA", u"ERASERAREA_Down", u"ERASERAREA_Over"));
    }
  }
  // Another selector changes only the button.
  b.SetButtonSkin(b.MultiUser().btnRectEraserUser[0], u"ERASERAREA_down", u"ERASERAREA_Over", u"", u"ERASERAREA_Down");
  // 3 is not one of the users' pen kinds. The button gets the line's pictures, while the user's
  // tool stays at the last one set in the loop, the one-way arrow, and the region eraser keeps its
  // chosen look.
  b.MultiUser().ChangeMultiPenKind(b.MultiUser().btnFigureUser[0], 2, 3);
  EXPECT_EQ(UserEventKinds[0], TEventKind::ekEArrow);
  EXPECT_TRUE(Dressed(b.MultiUser().btnFigureUser[0], u"LINE_down", u"LINE_Down", u"LINE_Over"));
  EXPECT_TRUE(Dressed(b.MultiUser().btnRectEraserUser[0], u"ERASERAREA_down", u"ERASERAREA_Down", u"ERASERAREA_Over"));

  for (int kind = 1; kind <= 4; ++kind) {
    const std::u16string base = kEraserSizes[static_cast<std::size_t>(kind) - 1];
    // 22 is the eraser kind of user 3, whose button is at index 2.
    b.MultiUser().ChangeMultiUserEraser(b.MultiUser().btnEraserUser[2], kind, 22);
    EXPECT_TRUE(Dressed(b.MultiUser().btnEraserUser[2], base, base + u"_Down", base + u"_Over")) << kind;
  }
  // A number past the four sizes leaves the button at ERASER30.
  b.MultiUser().ChangeMultiUserEraser(b.MultiUser().btnEraserUser[2], 5, 22);
  EXPECT_TRUE(Dressed(b.MultiUser().btnEraserUser[2], u"ERASER30", u"ERASER30_Down", u"ERASER30_Over"));
}

TEST_F(Strips, TheUsersPanelButtonsExistHiddenOutsideTheirLayout) {
  TfrmCanvas& b = StartAt(TToolPosition::fpBottom);
  for (int u = 0; u < 4; ++u) {
    // Pointers to the arrays, so that one loop covers the three groups of buttons.
    for (const auto* group : {&b.MultiUser().btnColorUser, &b.MultiUser().btnPenWidthUser, &b.MultiUser().btnFigureUser}) {
      // The buttons must exist before their layout is first used, because the writers above dress
      // them in any tool position.
      ASSERT_TRUE((*group)[static_cast<std::size_t>(u)]);
      EXPECT_FALSE((*group)[static_cast<std::size_t>(u)]->isVisible());
    }
  }
  // Object names count users from 1, the arrays from 0.
  EXPECT_EQ(b.MultiUser().btnColorUser[2]->objectName(), "btnColorUser3");
  EXPECT_EQ(b.MultiUser().btnFigureUser[3]->objectName(), "btnFigureUser4");
}

}  // namespace
}  // namespace veltra::test
