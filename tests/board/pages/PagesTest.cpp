// The document's pages: a new document, pages from paper, moving between
// pages and inserting them, the page records every move leaves, the page
// cache, and pictures as pages and backgrounds.
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>

#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "board/pages/Pages.h"
#include "board/render/PageView.h"
#include "board/startup/BoardFixture.h"
#include "board/uNoteList.h"
#include "platform/Dialogs.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;
using platform::TColor32;

// Exercises how the board creates, shows, inserts and replaces pages, and the two parallel lists
// behind them. NoteFileList names the page images in the work area and CacheNoteList the pictures
// in the cache area from which a page is shown again; entry i of both belongs to page i + 1. A
// test calls StartBoard first, which also sets the W and H that the expected positions are
// computed from. Page changes are read back from slot 0's events, and ExpectListsAligned checks
// that the lists and the files still agree.
class Pages : public BoardTest {
 protected:
  TfrmCanvas& StartBoard() {
    TfrmCanvas& b = Start();
    W = b.width();
    H = b.height();
    return b;
  }

  // The page-change records of slot 0, by the page they name.
  static std::vector<std::u16string> PageRecords() {
    // The names come in the order of the moves, and a page visited twice appears twice.
    std::vector<std::u16string> names;
    for (const auto& EM : MasterLists[0])
      if (EM->Kind == TEventKind::ekNoteChange) names.push_back(EM->NoteName);
    return names;
  }

  static std::filesystem::path Work(const std::u16string& name) { return std::filesystem::path(WorkArea) / name; }
  static std::filesystem::path Cache(const std::u16string& name) { return std::filesystem::path(CacheArea) / name; }

  // Both lists hold one entry per page, and every entry has its file.
  static void ExpectListsAligned() {
    // Asserted, so that lists of different length end the helper before the loop reads past the
    // shorter one.
    ASSERT_EQ(NoteFileList.size(), CacheNoteList.size());
    for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
      EXPECT_TRUE(std::filesystem::is_regular_file(Work(NoteFileList[i]))) << i;
      EXPECT_TRUE(std::filesystem::is_regular_file(Cache(CacheNoteList[i]))) << i;
    }
  }

  static std::filesystem::path Picture(const std::string& name, int w, int h, TColor32 left, TColor32 right) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(left));
    // The right half gets its own colour, so a test can tell from a few pixels whether the picture
    // was shrunk or cut.
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w; ++x) image.setPixel(x, y, right);
    const auto file = TempDir() / name;
    // The file extension chooses the format. Quality 100 keeps the colours of a JPEG close to
    // those painted.
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), nullptr, 100));
    return file;
  }

  int W = 0, H = 0;
};

// A prefix, then a time stamp of fifteen digits: two each for year, month, day, hour, minute and
// second, three for the milliseconds. The pattern is anchored, so an empty prefix allows no
// letters at all.
QRegularExpression StampName(const QString& prefix) {
  return QRegularExpression("^" + prefix + "\\d{15}\\.bmp$");
}

TEST_F(Pages, ANewDocumentHasOnePlainPageItsCacheImageAndOnePageRecord) {
  TfrmCanvas& b = StartBoard();
  ASSERT_EQ(NoteFileList.size(), 1u);
  EXPECT_TRUE(StampName("w_").match(QString::fromStdU16String(NoteFileList[0])).hasMatch());
  ExpectListsAligned();
  EXPECT_EQ(b.CurrNote(), 1);
  EXPECT_FALSE(ToolButton(b, "btnPrev")->isEnabled());
  EXPECT_FALSE(ToolButton(b, "btnNext")->isEnabled());
  EXPECT_FALSE(ToolButton(b, "btnNextLR")->isEnabled());

  ASSERT_EQ(MasterLists[0].size(), 1u);
  const TEventMaster& record = *MasterLists[0][0];
  EXPECT_EQ(record.Kind, TEventKind::ekNoteChange);
  // An event names its page without the extension, while the list holds the file name.
  EXPECT_EQ(record.NoteName + u".bmp", NoteFileList[0]);
  EXPECT_EQ(record.EventID, 0);
  EXPECT_EQ(record.StrData, kNoStrData);
  EXPECT_EQ(record.Scale, 1.0f);

  // The page file is the page at the board's size, in the note colour.
  TBitmap32 file;
  ASSERT_TRUE(file.LoadFromFile(Work(NoteFileList[0])));
  EXPECT_EQ(file.Width(), W);
  EXPECT_EQ(file.Height(), H);
  // The note colour is stored as a COLORREF, with red in the lowest byte, and has to be converted
  // before it can be compared with a bitmap pixel.
  EXPECT_EQ(file.PixelS(W / 2, H / 2), platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));

  // The project record: zeros, two stamps of now and one page.
  EXPECT_EQ(ProjectHeader[828], 1);
  EXPECT_NE(ProjectHeader[527], 0);
  EXPECT_NE(ProjectHeader[535], 0);
  EXPECT_FALSE(ProjectState.Named);
}

TEST_F(Pages, AddingOnPageTwoOfFiveInsertsThePageThirdAndRecordsEveryMove) {
  TfrmCanvas& b = StartBoard();
  // Four pages join the first one; each is inserted after the current page and becomes current.
  for (int i = 0; i < 4; ++i) b.LoadNote(1);
  ASSERT_EQ(b.CurrNote(), 5);
  b.btnPrevMouseUp();
  b.btnPrevMouseUp();
  b.btnPrevMouseUp();
  ASSERT_EQ(b.CurrNote(), 2);
  // A copy of the order before the insertion, against which the shifted pages are compared.
  const std::vector<std::u16string> before = NoteFileList;

  b.LoadNote(1);
  EXPECT_EQ(b.CurrNote(), 3);
  ASSERT_EQ(NoteFileList.size(), 6u);
  ExpectListsAligned();
  // The new page follows page 2, so it is page 3 and stands at index 2; the former page 3 moves on
  // to index 3.
  const std::u16string added = NoteFileList[2];
  EXPECT_EQ(std::find(before.begin(), before.end(), added), before.end());
  EXPECT_EQ(CacheNoteList[2], added);  // a page inserted in the middle caches under its own name
  EXPECT_EQ(NoteFileList[1], before[1]);
  EXPECT_EQ(NoteFileList[3], before[2]);
  EXPECT_TRUE(ToolButton(b, "btnPrev")->isEnabled());
  EXPECT_TRUE(ToolButton(b, "btnNext")->isEnabled());

  // Page 1, four new pages, three steps back, the inserted page.
  const std::vector<std::u16string> expected = {
      RecordName(before[0]), RecordName(before[1]), RecordName(before[2]), RecordName(before[3]),
      RecordName(before[4]), RecordName(before[3]), RecordName(before[2]), RecordName(before[1]),
      RecordName(added)};
  EXPECT_EQ(PageRecords(), expected);
  // Nine records, numbered without a gap from zero, so an id equals its position in the list.
  for (std::size_t i = 0; i < MasterLists[0].size(); ++i) EXPECT_EQ(MasterLists[0][i]->EventID, i);
}

TEST_F(Pages, ThePageListShowsEveryPageAndRecordsThePageShownAfterIt) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);
  b.LoadNote(1);
  ASSERT_EQ(b.CurrNote(), 3);
  {
    // This list is built directly and not run as a modal window. The block ends its life before
    // the board opens one of its own.
    TfrmNoteList list(&b);
    ASSERT_EQ(list.lv1->count(), 3);
    EXPECT_EQ(list.lv1->item(0)->text(), QStringLiteral("Note1"));
    EXPECT_EQ(list.lv1->item(2)->text(), QStringLiteral("Note3"));
    EXPECT_FALSE(list.lv1->item(1)->icon().isNull());
    // The signal is sent by hand in place of a double click. ChosenNote counts from one, so item 1
    // gives page 2.
    emit list.lv1->itemDoubleClicked(list.lv1->item(1));
    EXPECT_EQ(list.ChosenNote, 2);
  }
  // Closed without a choice: the same page, recorded once more.
  const std::size_t records = PageRecords().size();
  QString title;
  // The closing action is queued first, because btnPaperListClick does not return while the modal
  // list is open.
  QTimer::singleShot(0, &b, [&] {
    QWidget* list = QApplication::activeModalWidget();
    ASSERT_NE(list, nullptr);
    // The title is copied now, as the window is gone by the time it is compared.
    title = list->windowTitle();
    list->close();
  });
  b.btnPaperListClick();
  EXPECT_EQ(title, QStringLiteral("View note list"));
  EXPECT_EQ(b.CurrNote(), 3);
  ASSERT_EQ(PageRecords().size(), records + 1);
  EXPECT_EQ(PageRecords().back(), RecordName(NoteFileList[2]));
  ExpectListsAligned();
}

TEST_F(Pages, MovingForwardAndBackShowsEachPageFromItsCacheWithWhatWasDrawn) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);  // page 2
  // Painted straight into the page bitmap without an object, so the square can come back only
  // through the page's cached picture.
  PageBitmap(b)->FillRectS(10, 10, 60, 60, 0xFF0000FF);
  b.btnPrevMouseUp();
  EXPECT_NE(PageBitmap(b)->PixelS(30, 30), 0xFF0000FFu);
  b.btnNextMouseUp();
  EXPECT_EQ(PageBitmap(b)->PixelS(30, 30), 0xFF0000FFu);
  // The visible surface is checked besides the bitmap, since the page must also be repainted.
  EXPECT_EQ(PagePaintBox(b)->Surface().pixel(30, 30), 0xFF0000FFu);
  const auto records = PageRecords();
  // The first page, the added one, one step back and one forward make four records.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], RecordName(NoteFileList[0]));
  EXPECT_EQ(records[3], RecordName(NoteFileList[1]));

  // Past the ends nothing moves and nothing is recorded.
  b.btnNextMouseUp();
  EXPECT_EQ(b.CurrNote(), 2);
  b.btnPrevMouseUp();
  b.btnPrevMouseUp();
  EXPECT_EQ(b.CurrNote(), 1);
  // Of the two steps back only the first one moved, which adds one record to the four.
  EXPECT_EQ(PageRecords().size(), 5u);

  // While a stroke is drawn, the page stays.
  DrawingFlags[4] = true;
  b.btnNextMouseUp();
  EXPECT_EQ(b.CurrNote(), 1);
  // The flag is global and would keep later tests from turning pages.
  DrawingFlags[4] = false;
}

TEST_F(Pages, LeavingAZoomedPageCachesItAtFullSizeAndRecordsTheZoom) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);
  // The zoom is set up by hand: the scale, then a bitmap of twice the size, then the objects and
  // the canvas drawn to match.
  b.PageView().SetBGScale(2.0);
  PageBitmap(b)->SetSize(2 * W, 2 * H);
  b.PageView().CreateSmoothObjects();
  b.UpdateCanvas(true, false);
  b.btnPrevMouseUp();
  EXPECT_EQ(b.BGScale(), 1.0);
  TBitmap32 left;
  // Index 1 is the page just left. Its picture must be back at the board's size although it was
  // shown at double size.
  ASSERT_TRUE(left.LoadFromFile(Cache(CacheNoteList[1])));
  EXPECT_EQ(left.Width(), W);
  EXPECT_EQ(left.Height(), H);
  EXPECT_EQ(PageBitmap(b)->Width(), W);
  bool zoomRecord = false;
  // The loop gathers over all events, looking for a zoom record that returns to scale 1.
  for (const auto& EM : MasterLists[0]) zoomRecord |= EM->Kind == TEventKind::ekZoom && EM->Scale == 1.0f;
  EXPECT_TRUE(zoomRecord);
}

// Kind is the number passed to LoadNote and Prefix the start of the file name expected for it.
struct TPaperCase {
  int Kind;
  const char* Prefix;
};

TEST_F(Pages, EveryPaperKindMakesItsPageFromItsTemplate) {
  TfrmCanvas& b = StartBoard();
  const TPaperCase cases[] = {{2, "d_"}, {3, ""}, {4, ""}, {5, ""}, {6, ""}};
  const TColor32 note = platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
  for (const TPaperCase& c : cases) {
    b.LoadNote(c.Kind);
    const std::u16string name = NoteFileList[b.CurrNote() - 1];
    EXPECT_TRUE(StampName(c.Prefix).match(QString::fromStdU16String(name)).hasMatch()) << c.Kind;
    TBitmap32 file;
    ASSERT_TRUE(file.LoadFromFile(Work(name)));
    ASSERT_EQ(file.Width(), W);
    // The template covers the page: barely a pixel keeps the note colour.
    int plain = 0;
    // Every fifth pixel in both directions is sampled, which is enough to tell a template from a
    // plain page.
    for (int y = 0; y < H; y += 5)
      for (int x = 0; x < W; x += 5) plain += file.PixelS(x, y) == note;
    EXPECT_LT(plain, 10) << c.Kind;
  }
  ExpectListsAligned();
  // The first page and the five papers make six records.
  EXPECT_EQ(PageRecords().size(), 6u);
}

// How many pixels of the page lean to red and to green.
std::pair<int, int> RedAndGreen(const TBitmap32& page) {
  int red = 0, green = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) {
      const TColor32 p = page.PixelS(x, y);
      const int r = platform::RedOf(p), g = platform::GreenOf(p), b = platform::BlueOf(p);
      // A margin keeps greys out: (200,150,140) counts as red, (128,128,128) as neither. Green
      // needs less distance from blue than from red.
      red += r > g + 40 && r > b + 40;
      green += g > r + 40 && g > b + 20;
    }
  return {red, green};
}

TEST_F(Pages, ManuscriptPaperFollowsTheLanguage) {
  TfrmCanvas& b = StartBoard();
  // The language is set before the page is made, because the template is chosen at that moment.
  LanguageID = 1041;
  b.LoadNote(5);
  TBitmap32 japanese;
  ASSERT_TRUE(japanese.LoadFromFile(Work(NoteFileList[b.CurrNote() - 1])));
  LanguageID = 1042;
  b.LoadNote(5);
  TBitmap32 korean;
  ASSERT_TRUE(korean.LoadFromFile(Work(NoteFileList[b.CurrNote() - 1])));
  const auto [jr, jg] = RedAndGreen(japanese);
  const auto [kr, kg] = RedAndGreen(korean);
  // One colour must outnumber the other ten to one. max(..., 1) still demands more than ten pixels
  // when the other colour is absent.
  EXPECT_GT(jr, 10 * std::max(jg, 1));
  EXPECT_GT(kg, 10 * std::max(kr, 1));
}

TEST_F(Pages, OnlyPlainAndBlackboardPagesCanBeMovedAsAWhole) {
  TfrmCanvas& b = StartBoard();
  // The hint is compared in English below, so the language is fixed first.
  LanguageID = 1033;
  ToolButton(b, "btnSelect")->Tag = 2;
  b.LoadNote(6);  // graph paper: the select buttons fall back to selecting objects
  EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, 1);
  EXPECT_EQ(ToolButton(b, "btnSelectLR")->Tag, 1);
  EXPECT_EQ(ToolButton(b, "btnSelect")->Hint(), "Select Object");
  // Set again, because the graph paper has just changed it to 1 and the blackboard page must be
  // seen to leave it alone.
  ToolButton(b, "btnSelect")->Tag = 2;
  b.LoadNote(2);
  EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, 2);
}

TEST(PageNames, PagesMadeWithinOneMillisecondGetNamesOfTheirOwn) {
  // This test runs without the board fixture, so it prepares the globals and the folders itself.
  ResetGlobals();
  ASSERT_TRUE(InitTempPath());
  CreateWorkAreas();
  // A fixed time makes the names predictable; its 998 milliseconds leave one step before the
  // second changes.
  const QDateTime now(QDate(2024, 3, 9), QTime(14, 5, 7, 998));
  const std::u16string first = FreeImageName(u"w_", now);
  EXPECT_EQ(first, u"w_240309140507998.bmp");
  // Being in the list marks the name as taken, so the next call for the same time moves on by one
  // millisecond.
  NoteFileList.push_back(first);
  const std::u16string second = FreeImageName(u"w_", now);
  EXPECT_EQ(second, u"w_240309140507999.bmp");
  // A file already standing in the cache folder counts as taken, and the
  // stamp rolls over into the next second.
  WriteFile(std::filesystem::path(CacheArea) / "w_240309140507999.bmp", "x");
  EXPECT_EQ(FreeImageName(u"w_", now), u"w_240309140508000.bmp");
  EXPECT_EQ(RecordName(u"w_240309140507998.bmp"), u"w_240309140507998");
  // Long names are cut to 21 characters. A stamped name such as the one above has 17, two for the
  // prefix and fifteen digits, and stays whole.
  EXPECT_EQ(RecordName(u"a_very_long_page_name_of_many_letters.bmp").size(), 21u);
  // The list is global, so the made-up name must not reach the next test.
  NoteFileList.clear();
}

TEST_F(Pages, ShowingAPageOutsideTheCacheListChangesNothing) {
  TfrmCanvas& b = StartBoard();
  PageBitmap(b)->FillRectS(0, 0, 20, 20, 0xFF123456);
  // With a single page, 5 lies past the end and 0 before the start. Both must leave the marked
  // bitmap as it is.
  SetCurrNote(b, 5);
  LoadCurrNote(b);
  SetCurrNote(b, 0);
  LoadCurrNote(b);
  EXPECT_EQ(PageBitmap(b)->PixelS(5, 5), 0xFF123456u);
  // The page number is global state and is set back to a page that exists.
  SetCurrNote(b, 1);
}

TEST_F(Pages, APhotoBecomesTheBackgroundShrunkToFitAndAPngAtItsOwnSize) {
  TfrmCanvas& b = StartBoard();
  // Four times the board's width: shrunk to the board's width, centred with white above and below.
  const auto jpeg = Picture("wide.jpg", 4 * W, H / 2, 0xFFFF0000, 0xFF0000FF);
  // Kept as a plain pointer, because the detail's owner moves into DetailLists below, where the
  // object itself stays alive.
  TEventDetail* line = nullptr;
  {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekLine;
    EM->NoteName = RecordName(NoteFileList[0]);
    auto D = std::make_unique<TEventDetail>();
    D->NoteWidth = static_cast<uint16_t>(W);
    D->NoteHeight = static_cast<uint16_t>(H);
    line = D.get();
    MasterLists[0].push_back(std::move(EM));
    MasterLists[0].back()->EventID = 1;
    // The detail and its master belong together through the same id. Id 1 follows the first page's
    // record, which has 0.
    D->EventID = 1;
    DetailLists[0].push_back(std::move(D));
  }
  const std::u16string plainName = NoteFileList[0];
  ChangeBackground(b, jpeg.u16string());

  // The page keeps its picture under a picture page's name, its objects are
  // erased, and its records follow the new name.
  const std::u16string name = NoteFileList[0];
  EXPECT_TRUE(StampName("p_").match(QString::fromStdU16String(name)).hasMatch());
  EXPECT_FALSE(std::filesystem::exists(Work(plainName)));
  EXPECT_TRUE(line->Deleted);
  // The check includes the page record made before the change, so the whole history of the page
  // follows its new name.
  for (const auto& EM : MasterLists[0]) EXPECT_EQ(EM->NoteName, RecordName(name));
  ExpectListsAligned();
  TBitmap32 page;
  ASSERT_TRUE(page.LoadFromFile(Work(name)));
  const int fitted = H / 8;  // (4W x H/2) shrunk to W wide
  // The fitted picture is H / 8 high and centred; three pixels above its top edge the page must be
  // white.
  EXPECT_EQ(page.PixelS(W / 2, (H - fitted) / 2 - 3), 0xFFFFFFFFu);
  // JPEG does not keep colours exactly, hence a threshold here and exact values for the PNG below.
  EXPECT_GT(platform::RedOf(page.PixelS(W / 4, H / 2)), 200);
  EXPECT_GT(platform::BlueOf(page.PixelS(3 * W / 4, H / 2)), 200);
  EXPECT_EQ(PageBitmap(b)->PixelS(W / 4, H / 2), page.PixelS(W / 4, H / 2));

  // A PNG twice the board's width is cut, not shrunk: the middle of it fills the page.
  const auto png = Picture("wide.png", 2 * W, H / 2, 0xFFFF0000, 0xFF0000FF);
  ChangeBackground(b, png.u16string());
  ASSERT_TRUE(page.LoadFromFile(Work(NoteFileList[0])));
  // The colours meet at x = W in the picture, which is 2W wide. Cut around its middle, that border
  // falls on W / 2 of the page.
  EXPECT_EQ(page.PixelS(W / 2 - 3, H / 2), 0xFFFF0000u);
  EXPECT_EQ(page.PixelS(W / 2 + 3, H / 2), 0xFF0000FFu);
  EXPECT_EQ(page.PixelS(0, H / 2), 0xFFFF0000u);
  EXPECT_EQ(page.PixelS(W / 2, H / 4 - 3), 0xFFFFFFFFu);
}

TEST_F(Pages, APicturePageKeepsItsPictureWhenThePageLookChanges) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);
  ChangeBackground(b, Picture("photo.png", W, H, 0xFF00FF00, 0xFF00FF00).u16string());
  // The names are read after the background change, which gave page 2 a new one.
  const std::u16string picturePage = NoteFileList[1], plainPage = NoteFileList[0];

  AppInfo.NoteColor = 12;  // blue
  // The page files are redrawn first, because the cache is then built from them.
  b.Pages().RefreshPlainPages();
  b.Pages().RebuildNoteCache(false);
  TBitmap32 picture, plain;
  ASSERT_TRUE(picture.LoadFromFile(Work(picturePage)));
  ASSERT_TRUE(plain.LoadFromFile(Work(plainPage)));
  EXPECT_EQ(picture.PixelS(W / 2, H / 2), 0xFF00FF00u);
  EXPECT_EQ(plain.PixelS(W / 2, H / 2), 0xFF0000FFu);
}

TEST_F(Pages, AnUnreadablePictureLeavesThePageAndItsObjectsAlone) {
  TfrmCanvas& b = StartBoard();
  const auto broken = TempDir() / "broken.jpg";
  WriteFile(broken, "not a picture");
  const std::u16string name = NoteFileList[0];
  // One file exists but holds no picture, the other does not exist. Neither may rename the page or
  // remove its file.
  ChangeBackground(b, broken.u16string());
  ChangeBackground(b, (TempDir() / "missing.png").u16string());
  EXPECT_EQ(NoteFileList[0], name);
  EXPECT_TRUE(std::filesystem::exists(Work(name)));
}

TEST_F(Pages, TheCacheIsRebuiltFromThePageFilesTheObjectsAndTheLogo) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);
  // A filled rectangle on page 1, drawn nowhere yet.
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekFillRect;
  // An id well above those of the two page records, so that it matches only its own detail.
  EM->EventID = 50;
  EM->NoteName = RecordName(NoteFileList[0]);
  auto D = std::make_unique<TEventDetail>();
  D->EventID = 50;
  // A corner and a size: the rectangle covers (20,20) to (60,60), and the pixel (40,40) tested
  // below is its middle.
  D->BoundRF = D->OriginRF = {20, 20, 40, 40};
  // A COLORREF has red in its lowest byte, so this is the red that appears as 0xFFFF0000 in the
  // bitmap.
  D->PenColor = 0x000000FF;
  D->Transparent = 255;
  D->NoteWidth = static_cast<uint16_t>(W);
  D->NoteHeight = static_cast<uint16_t>(H);
  MasterLists[0].push_back(std::move(EM));
  DetailLists[0].push_back(std::move(D));

  std::vector<int> progress;
  b.Pages().RebuildNoteCache(true, [&](int page) { progress.push_back(page); });
  // The callback receives each page number as it is reached, and a final 0.
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 0}));
  // After a rebuild the cached pictures carry the same names as the page files.
  EXPECT_EQ(CacheNoteList, NoteFileList);
  ExpectListsAligned();
  TBitmap32 first, second;
  ASSERT_TRUE(first.LoadFromFile(Cache(CacheNoteList[0])));
  ASSERT_TRUE(second.LoadFromFile(Cache(CacheNoteList[1])));
  EXPECT_EQ(first.PixelS(40, 40), 0xFFFF0000u);
  // The object is drawn only on the page its event names, so page 2 stays without it.
  EXPECT_NE(second.PixelS(40, 40), 0xFFFF0000u);
}

TEST_F(Pages, PicturesChosenInTheDialogBecomeNewPages) {
  TfrmCanvas& b = StartBoard();
  const auto photo = Picture("chosen.png", W / 2, H / 2, 0xFF00FFFF, 0xFF00FFFF);
  // Both answers are queued before the call: the file dialog comes first, then the question about
  // the pictures.
  platform::TDialogScript::AnswerFileDialog(photo.u16string());
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  b.LoadImage();
  ASSERT_EQ(NoteFileList.size(), 2u);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_TRUE(StampName("p_").match(QString::fromStdU16String(NoteFileList[1])).hasMatch());
  // The picture is half the board's size and centred, so the middle of the page shows it.
  EXPECT_EQ(PageBitmap(b)->PixelS(W / 2, H / 2), 0xFF00FFFFu);
  ExpectListsAligned();

  // Cancelled dialogs change nothing.
  b.LoadImage();
  // The call before this ran without a queued answer. This one chooses a file and then cancels the
  // question, so both ways out are covered.
  platform::TDialogScript::AnswerFileDialog(photo.u16string());
  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  b.LoadImage();
  EXPECT_EQ(NoteFileList.size(), 2u);

  // Several pictures at once become one page each, in the dialog's order.
  const auto other = Picture("other.png", W / 2, H / 2, 0xFF00FF00, 0xFF00FF00);
  // Several chosen files come back in one string, separated by line breaks.
  platform::TDialogScript::AnswerFileDialog(photo.u16string() + u"\n" + other.u16string());
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  b.LoadImage();
  ASSERT_EQ(NoteFileList.size(), 4u);
  EXPECT_EQ(b.CurrNote(), 4);
  // The last picture of the selection is the page shown, so the middle is green.
  EXPECT_EQ(PageBitmap(b)->PixelS(W / 2, H / 2), 0xFF00FF00u);
  ExpectListsAligned();
}

TEST_F(Pages, OpeningAProjectEmptiesTheDocumentAndLeavesThePagesToTheLoader) {
  TfrmCanvas& b = StartBoard();
  b.LoadNote(1);
  b.PrepareNew(u"/home/teacher/lesson.vlp");
  // Unlike a new document, no first page is made here, and both lists stay empty until pages are
  // loaded.
  EXPECT_TRUE(NoteFileList.empty());
  EXPECT_TRUE(CacheNoteList.empty());
  EXPECT_TRUE(MasterLists[0].empty());
  EXPECT_TRUE(ProjectState.Named);
  EXPECT_EQ(ProjectState.FileName, u"/home/teacher/lesson.vlp");
  // The page files go along with the lists, so pages of the previous document cannot mix with the
  // loaded ones.
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(WorkArea)));
}

}  // namespace
}  // namespace veltra::test
