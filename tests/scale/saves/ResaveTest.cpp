// Saving a project again: the pages and record files unchanged since the
// last save are taken from the file as it stands, everything else is
// written anew, and the result holds exactly what a save from nothing
// would; a file that another program changed since is not trusted; the
// twins are the text a general XML writer makes of the records; the
// progress window names the page written.
#include <utime.h>

#include <QDomDocument>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamWriter>
#include <limits>
#include <random>
#include <set>

#include "board/canvas/PaintBox.h"
#include "board/files/FilesFixture.h"
#include "board/files/TwinWriter.h"
#include "board/uFloatMain.h"
#include "lessonsafety/archive/LessonDrawings.h"
#include "scale/saves/JpegLayout.h"
#include "shared/uProgress.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Every member of an archive with its bytes; the save time in the header
// record is cleared, as it is the one thing two saves never share.
std::map<std::string, std::string> Contents(const fs::path& archive) {
  std::map<std::string, std::string> all;
  const platform::TZipListing listing = platform::ListMembers(archive);
  // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
  // After a failed read the loop goes on, and the member is entered with whatever bytes came back.
  EXPECT_TRUE(listing.Ok()) << listing.Error;
  for (const auto& m : listing.Members) {
    const platform::TZipData data = platform::ReadMember(archive, m.Name, std::uint64_t{1} << 30);
    EXPECT_TRUE(data.Ok()) << m.Name << ": " << data.Error;
    std::string bytes(data.Bytes.begin(), data.Bytes.end());
    // This clears the eight bytes 528 to 535. A shorter record is left as it is, so the fill
    // cannot run past its end.
    if (m.Name == "VLP.dat" && bytes.size() >= 536) std::fill(bytes.begin() + 528, bytes.begin() + 536, '\0');
    all[m.Name] = std::move(bytes);
  }
  return all;
}

// Names of the members that differ between two archives, or that one lacks.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
  // The union of both name sets is walked, so a member found on one side only is reported too. The
  // set also makes the result sorted and free of repeats.
  std::set<std::string> names;
  for (const auto& [n, _] : a) names.insert(n);
  for (const auto& [n, _] : b) names.insert(n);
  std::vector<std::string> differ;
  for (const std::string& n : names)
    if (!a.contains(n) || !b.contains(n) || a.at(n) != b.at(n)) differ.push_back(n);
  return differ;
}

// The archive holds a page's picture under the page's own name with the extension changed:
// w_240102120010001.bmp becomes w_240102120010001.jpg.
std::string JpegMember(const std::u16string& page) {
  fs::path p(page);
  p.replace_extension(".jpg");
  return p.string();
}

// A page picture of its own for every page, so that no two encode alike.
void WritePagePicture(const fs::path& file, int number, int w, int h, QColor ink = Qt::darkBlue) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(ink, 4));
  painter.setFont(QFont("Sans", 40));
  painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString::number(number));
  painter.end();
  // The format is passed by name, so the file's extension plays no part. The painter has been
  // ended first, as it must be finished with the image before the image is saved. A failed ASSERT
  // leaves only this function, and the caller goes on.
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

// The fixture's drawing, for the tables of edits below.
struct TLessonAccess : FilesTest {
  using FilesTest::Draw;
};
// The edits in the tables are lambdas outside the fixture, where its protected members are out of
// reach. TLessonAccess republishes Draw, and this function passes the call on. No fixture object
// is involved, so Draw has to be static.
void FilesTest_Draw(int slot, std::size_t page, int offset) { TLessonAccess::Draw(slot, page, offset); }

class Resave : public FilesTest {
 protected:
  // A board with `pages` pages, each with a picture of its own and a line
  // and a stroke on it.
  TfrmCanvas& StartLesson(int pages) {
    // The board starts with its first page already in NoteFileList, so the loop adds pages from
    // index 1 on. Adding 10000 keeps the number five digits wide: page index 1 gives
    // w_240102120010001.bmp.
    TfrmCanvas& b = StartBoard();
    for (int p = 1; p < pages; ++p) {
      const std::u16string name =
          QString::fromStdString("w_2401021200" + std::to_string(10000 + p) + ".bmp").toStdU16String();
      // The two lists run in parallel, so a page is added to both at the same index. The edits
      // below keep to this as well.
      NoteFileList.push_back(name);
      CacheNoteList.push_back(name);
    }
    for (int p = 0; p < pages; ++p) {
      // The number drawn is the index plus one, so no two pages start with the same picture.
      WritePagePicture(fs::path(WorkArea) / fs::path(NoteFileList[static_cast<std::size_t>(p)]), p + 1, W, H);
      Draw(0, static_cast<std::size_t>(p), 3 * p);
    }
    // SetCurrNote counts pages from 1, while the page argument of Draw and the list indexes count
    // from 0.
    SetCurrNote(b, 1);
    LoadCurrNote(b, false);
    // The lists were filled directly, so the flag is set here by hand and the lesson counts as
    // unsaved whatever the steps above left in it.
    ProjectState.Modified = true;
    return b;
  }
};

// One edit made between two saves of the same file. The indexes in Untouched refer to the page
// order before the edit: PageRemoved takes out index 4 and still lists 5.
struct TEditCase {
  const char* Name;
  std::function<void(TfrmCanvas&, int w, int h)> Edit;
  std::vector<int> Untouched;  // 0-based pages whose pictures the edit leaves alone
};

void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.Name; }

class ResaveAfterEdit : public Resave, public ::testing::WithParamInterface<TEditCase> {};

// The edited lesson is saved twice, over its earlier file and to a new place where there is
// nothing to reuse. Equal contents show that reuse changed nothing, and the list of kept members
// shows that reuse took place.
TEST_P(ResaveAfterEdit, HoldsWhatASaveFromNothingHoldsAndKeepsTheUntouchedPages) {
  constexpr int kPages = 6;
  TfrmCanvas& b = StartLesson(kPages);
  const fs::path file = Out("lesson.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  EXPECT_TRUE(MembersKeptByLastSave().empty()) << "the first save has nothing to take over";
  // The names are copied before the edit, which may insert, remove, swap or rename pages.
  const std::vector<std::u16string> before = NoteFileList;

  GetParam().Edit(b, W, H);
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  // The list describes the latest save only, so it is copied before the save to the fresh folder
  // replaces it.
  const std::vector<std::string> kept = MembersKeptByLastSave();

  // The same document saved from nothing, under the same name elsewhere.
  const fs::path fresh = FreshDir("fresh") / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(fresh.u16string(), 0));
  EXPECT_TRUE(MembersKeptByLastSave().empty());

  const auto resaved = Contents(file), full = Contents(fresh);
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // names of the members that differ.
  EXPECT_EQ(Differences(resaved, full), std::vector<std::string>{});
  // Two archives that both failed to list would compare as equal, so one member that must exist is
  // looked for.
  ASSERT_TRUE(resaved.contains("Notes.inx"));
  std::vector<std::string> expectKept;
  for (int p : GetParam().Untouched) expectKept.push_back(JpegMember(before.at(static_cast<std::size_t>(p))));
  std::sort(expectKept.begin(), expectKept.end());
  std::vector<std::string> keptPages;
  // Only pictures are checked here. Which record files may be kept depends on the writer, and a
  // later test covers that.
  for (const std::string& m : kept)
    if (m.ends_with(".jpg")) keptPages.push_back(m);
  std::sort(keptPages.begin(), keptPages.end());
  // Both lists are sorted, as the order of saving is not at issue. Equality works in both
  // directions: a changed picture that was kept fails, and so does an untouched one that was
  // written again.
  EXPECT_EQ(keptPages, expectKept);

  // And it opens as that document.
  const TDocumentSnapshot saved = Snapshot();
  // The snapshot above must be taken first, because PrepareNew clears the document that it is
  // compared with.
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  EXPECT_EQ(Snapshot().Records, saved.Records);
  EXPECT_EQ(NoteFileList.size(), saved.Notes.size());
}

// The stroke edits touch records only, so all six pictures must be kept. BackgroundRepainted draws
// the same numbers in another ink under unchanged file names, so none may be kept: a match by name
// alone would fail there.
INSTANTIATE_TEST_SUITE_P(
    Edits, ResaveAfterEdit,
    ::testing::Values(
        TEditCase{"StrokeAdded", [](TfrmCanvas&, int, int) { FilesTest_Draw(0, 3, 40); }, {0, 1, 2, 3, 4, 5}},
        TEditCase{"StrokeDeleted",
                  [](TfrmCanvas&, int, int) { DetailLists[0].at(5)->Deleted = true; },
                  {0, 1, 2, 3, 4, 5}},
        TEditCase{"StrokeMoved",
                  [](TfrmCanvas&, int, int) {
                    TEventDetail& D = *DetailLists[0].at(2);
                    // The stroke's current place moves, its box and its mP points, while OriginRF
                    // and oP keep the place where it was drawn.
                    D.BoundRF.X += 25;
                    D.BoundRF.Y += 10;
                    // The list holds the points of all the slot's strokes one after another, so
                    // those of this stroke are picked out by EventID.
                    for (TFreePenPoints& p : FreePenLists[0])
                      if (p.EventID == D.EventID) p.mP.X += 25;
                  },
                  {0, 1, 2, 3, 4, 5}},
        TEditCase{"PictureChanged",
                  [](TfrmCanvas& b, int w, int h) {
                    const fs::path picture = FreshDir("picture") / "photo.png";
                    QImage photo(w / 2, h / 2, QImage::Format_RGB32);
                    photo.fill(QColor(30, 140, 220));
                    ASSERT_TRUE(photo.save(QString::fromStdString(picture.string()), "PNG"));
                    // Page 3 counted from 1 is index 2, the one index absent from the kept pages.
                    SetCurrNote(b, 3);
                    LoadCurrNote(b, false);
                    ChangeBackground(b, picture.u16string());
                    // The new background gives the page a file name beginning with p_. Without
                    // this check a background that failed to change would show up only as a
                    // puzzling list of kept pictures.
                    ASSERT_EQ(NoteFileList.at(2).substr(0, 2), u"p_");
                  },
                  {0, 1, 3, 4, 5}},
        TEditCase{"PageAdded",
                  [](TfrmCanvas&, int w, int h) {
                    const std::u16string name = u"w_240102120099999.bmp";
                    // The number 99 is drawn on no other page, so the picture matches none already
                    // in the file.
                    WritePagePicture(fs::path(WorkArea) / fs::path(name), 99, w, h);
                    // The pages from index 2 on move up by one but keep their file names. Their
                    // pictures must be kept although their positions changed.
                    NoteFileList.insert(NoteFileList.begin() + 2, name);
                    CacheNoteList.insert(CacheNoteList.begin() + 2, name);
                  },
                  {0, 1, 2, 3, 4, 5}},
        TEditCase{"PageRemoved",
                  [](TfrmCanvas&, int, int) {
                    // The name is copied before the erase, since the picture has to be deleted
                    // from the work area afterwards.
                    const std::u16string gone = NoteFileList.at(4);
                    NoteFileList.erase(NoteFileList.begin() + 4);
                    CacheNoteList.erase(CacheNoteList.begin() + 4);
                    fs::remove(fs::path(WorkArea) / fs::path(gone));
                  },
                  {0, 1, 2, 3, 5}},
        TEditCase{"PagesReordered",
                  [](TfrmCanvas&, int, int) {
                    // Only the order changes. Picture members are named after the page file and
                    // not after its position, so the swapped pages keep theirs too.
                    std::swap(NoteFileList.at(1), NoteFileList.at(4));
                    std::swap(CacheNoteList.at(1), CacheNoteList.at(4));
                  },
                  {0, 1, 2, 3, 4, 5}},
        TEditCase{"BackgroundRepainted",
                  [](TfrmCanvas&, int w, int h) {
                    // A new page look repaints every plain page under its own name.
                    for (std::size_t p = 0; p < NoteFileList.size(); ++p)
                      WritePagePicture(fs::path(WorkArea) / fs::path(NoteFileList[p]), static_cast<int>(p) + 1, w, h,
                                       Qt::darkRed);
                  },
                  {}}),
    [](const ::testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });

// The record files and twins of the writers an edit leaves alone are taken
// from the file as it stands; the drawing writer's changed ones are written,
// and the file holds what a save from nothing holds.
TEST_F(Resave, TakesTheRecordFilesOfTheWritersWhoDidNotDrawFromTheFile) {
  TfrmCanvas& b = StartLesson(4);
  // With these two strokes, slots 3 and 7 have records besides those of slot 0, which StartLesson
  // drew.
  FilesTest_Draw(3, 1, 10);
  FilesTest_Draw(7, 2, 20);
  const fs::path file = Out("lesson.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  // The first save supplies both the names to look for and their bytes, from which empty members
  // can be told.
  const auto first = Contents(file);

  // Only slot 3 draws between the saves, so the files of slots 0 and 7 are the ones that must be
  // taken over.
  FilesTest_Draw(3, 2, 50);
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  // The begin and end iterators come from two separate calls, so both calls must return a
  // reference to the same list.
  const std::set<std::string> kept(MembersKeptByLastSave().begin(), MembersKeptByLastSave().end());
  for (const auto& [name, bytes] : first) {
    const bool otherWriter = name.ends_with("_0.dat") || name.ends_with("_0.xml") || name.ends_with("_7.dat") ||
                             name.ends_with("_7.xml");
    // Keeping is not demanded of a member without any bytes.
    if (otherWriter && !bytes.empty()) {
      EXPECT_TRUE(kept.contains(name)) << name << " was written again";
    }
  }
  // A new free-pen stroke adds to the master, detail and point lists of its slot, so all three
  // record files and their twins have to be written again.
  for (const char* changed : {"EM_3.dat", "EM_3.xml", "ED_3.dat", "ED_3.xml", "FreePts_3.dat", "FreePts_3.xml"})
    EXPECT_FALSE(kept.contains(changed)) << changed << " changed, yet was taken from the file";

  const fs::path fresh = FreshDir("fresh") / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(fresh.u16string(), 0));
  EXPECT_EQ(Differences(Contents(file), Contents(fresh)), std::vector<std::string>{});
  const TDocumentSnapshot saved = Snapshot();
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  EXPECT_EQ(Snapshot().Records, saved.Records);
}

// Change runs on the saved file between the two saves, behind the board's back.
struct TOutsideChange {
  const char* Name;
  std::function<void(const fs::path& file)> Change;
};
void PrintTo(const TOutsideChange& c, std::ostream* os) { *os << c.Name; }

class ResaveOverChangedFile : public Resave, public ::testing::WithParamInterface<TOutsideChange> {};

// The second save must spot the outside change and reuse nothing, even where the contents are
// still good. The comparison with a fresh save then shows that nothing of the altered file came
// through.
TEST_P(ResaveOverChangedFile, TakesNothingFromIt) {
  TfrmCanvas& b = StartLesson(4);
  const fs::path file = Out("lesson.vlp");
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  GetParam().Change(file);
  FilesTest_Draw(0, 1, 30);
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  EXPECT_EQ(MembersKeptByLastSave(), std::vector<std::string>{});
  const fs::path fresh = FreshDir("fresh") / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(fresh.u16string(), 0));
  EXPECT_EQ(Differences(Contents(file), Contents(fresh)), std::vector<std::string>{});
}

// In the Removed case there is no earlier file at all, and the save has to create it anew instead
// of failing.
INSTANTIATE_TEST_SUITE_P(
    Changes, ResaveOverChangedFile,
    ::testing::Values(
        TOutsideChange{"WrittenAgainWithTheSameBytes",
                       [](const fs::path& f) {
                         const std::string bytes = ReadFile(f);
                         // Size and contents are the same as before, so comparing either would not
                         // reveal the write. The save has to go by something else, such as the
                         // file's times.
                         WriteFile(f, bytes);
                       }},
        TOutsideChange{"ReplacedByAnotherProject",
                       [](const fs::path& f) {
                         const fs::path other = THandProject::Of("4.3.0.23").Pack("other.vlp");
                         // The rename puts the other project in place of the lesson under the same
                         // path, so the path alone proves nothing about what the file holds.
                         fs::rename(other, f);
                       }},
        TOutsideChange{"OnlyItsTimeSet",
                       [](const fs::path& f) {
                         struct utimbuf times {};
                         times.actime = times.modtime = 1'000'000'000;
                         // Only the times are changed, to a moment in the past, so a check for a
                         // newer file would miss it. The ASSERT leaves only the lambda.
                         ASSERT_EQ(utime(f.c_str(), &times), 0);
                       }},
        TOutsideChange{"Removed", [](const fs::path& f) { fs::remove(f); }}),
    [](const ::testing::TestParamInfo<TOutsideChange>& info) { return std::string(info.param.Name); });

// The twins are what a general XML writer with indentation writes of the
// same records, texts with markup and line ends and numbers of every kind
// included.
TEST(TwinText, IsWhatAGeneralXmlWriterWrites) {
  std::vector<TFreePenInfo> points;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-1e6f, 1e6f);
  // Halfway cases (0.3711090087890625 at 15 digits) among the random ones.
  const std::vector<float> specials = {0.0f, -0.0f, 0.5f, 0.1f, 1e-7f, 3.4e38f, -2.5f, 1234567.0f, 1.0f / 3.0f,
                                       0.3711090087890625f, -0.1287994384765625f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(), 1e-40f};
  // The first 15 records carry the special values, in order as MediaPos and in reverse as Press:
  // record 0 has 0.0 and 1e-40. The records after them use random values.
  const int n = static_cast<int>(specials.size());
  for (int i = 0; i < 40000; ++i) {
    TFreePenInfo r;
    // The 40000 records stay below 65536, so no number wraps in the 16-bit field.
    r.EventID = static_cast<uint16_t>(i);
    r.MediaPos = i < n ? specials[static_cast<std::size_t>(i)] : any(random);
    r.MouseAction = static_cast<TMouseBtn>(i % 4);
    // Dividing by a million brings the random values to between -1 and 1, so small fractions are
    // covered as well as the large values of MediaPos.
    r.Press = i < n ? specials[static_cast<std::size_t>(n - 1 - i)] : any(random) / 1e6f;
    // X runs from -50000 to 69997 and so crosses zero, while Y goes down to -39999. Both signs and
    // several lengths of whole number are written.
    r.oP = {i * 3 - 50000, -i};
    r.mP = {i, 2 * i};
    points.push_back(r);
  }
  const QString texts[] = {QStringLiteral("plain"), QStringLiteral("a<b>&\"c\" 'd'"),
                           QStringLiteral("line\nend\r\ttab"), QStringLiteral("Über façade 漢字")};

  QByteArray expected;
  {
    QXmlStreamWriter xml(&expected);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("EventDetail_3");
    // All the texts go under one attribute name. The result is compared as text and not parsed, so
    // the repetition does no harm here.
    for (const QString& t : texts) xml.writeAttribute("Text", t);
    for (const TFreePenInfo& r : points) {
      xml.writeStartElement("FreePenInfo_3");
      xml.writeAttribute("EventID", QString::number(r.EventID));
      // Widening a float to double is exact, and the rounding happens at 15 significant digits.
      // 0.3711090087890625 has 16 digits ending in 5, which is exactly halfway, so the twin must
      // settle such ties as Qt does.
      xml.writeAttribute("MediaPos", QString::number(static_cast<double>(r.MediaPos), 'g', 15));
      xml.writeAttribute("MouseAction", QString::number(static_cast<int>(r.MouseAction)));
      xml.writeAttribute("Press", QString::number(static_cast<double>(r.Press), 'g', 15));
      xml.writeAttribute("oP.X", QString::number(r.oP.X));
      xml.writeAttribute("oP.Y", QString::number(r.oP.Y));
      xml.writeAttribute("mP.X", QString::number(r.mP.X));
      xml.writeAttribute("mP.Y", QString::number(r.mP.Y));
      xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
  }
  TTwinWriter twin(QStringLiteral("EventDetail_3"), QStringLiteral("FreePenInfo_3"));
  // The attributes belong to the root's opening tag, which comes before the children in the text,
  // so they are given first.
  for (const QString& t : texts) twin.RootAttribute(QStringLiteral("Text"), t);
  // The lambda writes one record. FreePen has to give the same eight attributes in the same order
  // and number format as the loop above.
  twin.AppendChildren(TwinChildren(QStringLiteral("FreePenInfo_3"), std::span<const TFreePenInfo>(points),
                                   [](TTwinWriter& w, const TFreePenInfo& r) { w.FreePen(r); }));
  const std::string ours = twin.Finish();
  const std::string theirs = expected.toStdString();
  // The mismatch serves only the message, which shows 80 characters from the first difference. The
  // verdict is the plain comparison, which also catches one text being the start of the other.
  // EXPECT_TRUE is used because EXPECT_EQ would print both texts, which run to megabytes.
  const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  EXPECT_TRUE(ours == theirs) << "first difference at " << (differ.first - ours.begin()) << ": ours \""
                              << std::string(differ.first, std::min(ours.end(), differ.first + 80)) << "\", theirs \""
                              << std::string(differ.second, std::min(theirs.end(), differ.second + 80)) << "\"";

  // Written to a file, the runs follow one another as they are, with the
  // same text.
  TTwinWriter saved(QStringLiteral("EventDetail_3"), QStringLiteral("FreePenInfo_3"));
  // A second writer is filled in the same way, so that Save is tested on its own and not on a
  // writer that has already been finished.
  for (const QString& t : texts) saved.RootAttribute(QStringLiteral("Text"), t);
  saved.AppendChildren(TwinChildren(QStringLiteral("FreePenInfo_3"), std::span<const TFreePenInfo>(points),
                                    [](TTwinWriter& w, const TFreePenInfo& r) { w.FreePen(r); }));
  const fs::path file = FreshDir("twin") / "FreePts_3.xml";
  saved.Save(file);
  EXPECT_TRUE(ReadFile(file) == theirs) << "the saved twin differs from the writer's text";

  // A twin without children closes its root at once, as the writer does.
  QByteArray empty;
  {
    QXmlStreamWriter xml(&empty);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("EventDetailSub_0");
    xml.writeEndElement();
    xml.writeEndDocument();
  }
  TTwinWriter none(QStringLiteral("EventDetailSub_0"), QStringLiteral("EDSubInfo_0"));
  // An empty span must leave the writer as if nothing had been appended. Otherwise the root would
  // be opened and closed by two tags instead of one.
  none.AppendChildren(TwinChildren(QStringLiteral("EDSubInfo_0"), std::span<const TFreePenInfo>(),
                                   [](TTwinWriter& w, const TFreePenInfo& r) { w.FreePen(r); }));
  EXPECT_EQ(none.Finish(), empty.toStdString());
  TTwinWriter noneSaved(QStringLiteral("EventDetailSub_0"), QStringLiteral("EDSubInfo_0"));
  // Here AppendChildren is not called at all. The path is that of the long twin saved above, so
  // the comparison also shows that Save replaces the old contents and leaves no remainder.
  noneSaved.Save(file);
  EXPECT_EQ(ReadFile(file), empty.toStdString());
}

// ---------------------------------------------------------------- the window

constexpr QPoint kMenuPlace{600, 380};

// A widget counts as visible as soon as it is shown, which can be before its window is on the
// screen. windowHandle() is null until a native window exists, so the tests run from left to
// right.
bool Exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

class SaveWindow : public Resave {
 protected:
  // Both pointers are dereferenced unchecked, so a lesson must have been started first.
  TfrmFloatMain& Menu() { return *FloatMainOf(*board); }

  // Opens the menu with a right click and picks the item with the mouse, as a user would. If the
  // item opens a file dialog, the answer must have been set beforehand. A failed ASSERT ends only
  // this helper, so the tests check the outcome themselves.
  void ChooseFromMenu(QAction* item) {
    TfrmFloatMain& m = Menu();
    QTest::mouseClick(m.imgMain, Qt::RightButton, Qt::NoModifier, m.imgMain->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Exposed(m.mnuMenu); })) << "the menu did not open";
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    const QRect r = m.mnuMenu->actionGeometry(item);
    // The rectangle is empty when the item is not shown in this menu, and a click at its centre
    // would then hit something else.
    ASSERT_FALSE(r.isEmpty());
    // The pointer moves onto the item first, so that the menu has it as the current one when the
    // click arrives.
    QTest::mouseMove(m.mnuMenu, r.center());
    QTest::mouseClick(m.mnuMenu, Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }

  void DrawStroke(QPoint from, QPoint to) {
    QWidget* pb = PagePaintBox(*board);
    QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
    // The offset is multiplied before it is divided: over 120 pixels, step 3 gives 30, whereas 3 /
    // 12 in whole numbers would be 0. Step 12 lands exactly on the end point.
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(pb, from + (to - from) * i / 12);
    QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }

  // What the progress window's status line showed while it was on the screen.
  struct TWatch {
    QTimer timer;
    std::vector<QString> shown;
    TWatch() {
      // The timer fires only while events are processed, so it sees the window only if the save
      // lets events run. The lambda holds this, so the object must stay where it was built.
      QObject::connect(&timer, &QTimer::timeout, [this] {
        if (frmProgress && frmProgress->isVisible() && frmProgress->lblStatus->isVisible()) {
          // A line wider than its label is cut on the screen: marked so.
          QLabel* label = frmProgress->lblStatus;
          // The mark also keeps a cut line from matching the page pattern below, which ends at the
          // file name. A page number that was not fully readable therefore does not count.
          const QString text = label->text() + (label->width() < label->sizeHint().width() ? " [cut]" : "");
          // A text that stays the same over many ticks is stored once.
          if (shown.empty() || shown.back() != text) shown.push_back(text);
        }
      });
      timer.start(2);
    }
  };
};

TEST_F(SaveWindow, SavingFromTheMenuShowsThePageWrittenAndTheFileOpensWithEveryPage) {
  constexpr int kPages = 60;
  TfrmCanvas& b = StartLesson(kPages);
  // The menu is reached through the floating window, so the tools must be in that position.
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  std::vector<std::u16string> pages;
  for (const std::u16string& note : NoteFileList) pages.push_back(RecordName(note));
  lesson::TDrawing drawing;
  drawing.StrokesPerPage = 40;
  drawing.NoteWidth = static_cast<uint16_t>(W);
  drawing.NoteHeight = static_cast<uint16_t>(H);
  lesson::DrawLesson(BoardDocument(), pages, drawing);
  Menu().move(kMenuPlace);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && Exposed(&Menu()); }));

  // With 60 pages, "Saving.. 7 / 60 - lesson.vlp" matches and yields 7. The total and the file
  // name must be right too, as the pattern covers the whole line.
  const QRegularExpression pageLine(QStringLiteral("^Saving\\.\\. (\\d+) / %1 - lesson\\.vlp$").arg(kPages));
  const auto pagesShown = [&](const std::vector<QString>& shown) {
    std::set<int> numbers;
    for (const QString& t : shown)
      if (const auto m = pageLine.match(t); m.hasMatch()) numbers.insert(m.captured(1).toInt());
    return numbers;
  };

  const fs::path file = Out("lesson.vlp");
  {
    // The watch must exist before the menu is used, because the save runs during that call. It
    // stops at the end of the block, so the second save is watched afresh.
    TWatch watch;
    platform::TDialogScript::AnswerFileDialog(file.u16string());
    ChooseFromMenu(Menu().mnuSaveas);
    ASSERT_TRUE(fs::exists(file));
    const std::set<int> numbers = pagesShown(watch.shown);
    // An empty set has no first or last element, so this has to stop the test before they are read
    // below.
    ASSERT_FALSE(numbers.empty()) << "the status line never named a page; it showed "
                                  << (watch.shown.empty() ? std::string("nothing") : watch.shown.back().toStdString());
    // Only the range is checked. Polling can miss pages that are written between two ticks, so a
    // full run from 1 to 60 cannot be demanded.
    EXPECT_GE(*numbers.begin(), 1);
    EXPECT_LE(*numbers.rbegin(), kPages);
  }
  EXPECT_FALSE(ProjectState.Modified);

  // The teacher writes on the first page and saves again from the menu.
  DrawStroke({W / 8, H / 4}, {7 * W / 8, H / 4 + 30});
  // If the mouse stroke had not reached the page, the second save would have nothing new to write
  // and would prove little.
  ASSERT_TRUE(ProjectState.Modified);
  {
    TWatch watch;
    // The project already has its file, so no dialog answer is set for this save.
    ChooseFromMenu(Menu().mnuSave);
    EXPECT_FALSE(pagesShown(watch.shown).empty());
  }
  EXPECT_FALSE(ProjectState.Modified);
  const std::vector<std::string>& kept = MembersKeptByLastSave();
  // The stroke went into the records and not into the page's picture, so all 60 pictures are taken
  // over, that of the first page included.
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& m) { return m.ends_with(".jpg"); }), kPages)
      << "every page picture was left as it was";
  const TDocumentSnapshot drawn = Snapshot();

  ChooseFromMenu(Menu().mnuNew);
  // A single page shows that the lesson was really cleared, so the pages counted after opening
  // come from the file.
  ASSERT_EQ(NoteFileList.size(), 1u);
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuOpen);
  ASSERT_EQ(NoteFileList.size(), static_cast<std::size_t>(kPages));
  EXPECT_TRUE(Snapshot().Records == drawn.Records);
  for (std::size_t p = 0; p < pages.size(); ++p) ASSERT_EQ(RecordName(NoteFileList[p]), pages[p]);
}

TEST_F(SaveWindow, PagePicturesAreSavedAsBaselineJpegsWithFittedTablesAndTheStandardPixels) {
  constexpr int kPages = 3;
  TfrmCanvas& b = StartLesson(kPages);
  Menu().move(kMenuPlace);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && Exposed(&Menu()); }));
  // The teacher writes on the first page, so that its picture is new.
  DrawStroke({W / 8, H / 3}, {7 * W / 8, H / 3 + 40});
  // The names are copied now, since New replaces the list before the reopened pages are compared.
  const std::vector<std::u16string> pages = NoteFileList;
  // What each page picture decodes to when coded with the standard tables.
  std::vector<QImage> expected;
  for (const std::u16string& page : pages) {
    QImage source(QString::fromStdU16String((fs::path(WorkArea) / fs::path(page)).u16string()));
    ASSERT_FALSE(source.isNull());
    // JPEG stores no alpha, so it is dropped before coding.
    if (source.hasAlphaChannel()) source = source.convertToFormat(QImage::Format_RGB32);
    // The expected pixels have been through the coding themselves. Comparing with the source would
    // fail on the ordinary loss of JPEG, whatever tables were used.
    expected.push_back(Decoded(StandardJpeg(source)));
  }

  const fs::path file = Out("lesson.vlp");
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuSaveas);
  // The file may exist before the save is complete, so the wait is also for the modified flag to
  // clear.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(file) && !ProjectState.Modified; }, 30000));

  // The standard tables do not depend on the picture, so those of the first page serve for
  // comparison with all.
  const std::string standardTables = LayoutOf(StandardJpeg(expected[0])).HuffmanTables();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string member = JpegMember(pages[p]);
    const platform::TZipData data = platform::ReadMember(file, member, std::uint64_t{1} << 30);
    ASSERT_TRUE(data.Ok()) << member << ": " << data.Error;
    const std::string bytes(data.Bytes.begin(), data.Bytes.end());
    const TJpegLayout layout = LayoutOf(bytes);
    ASSERT_TRUE(layout.Valid) << member;
    EXPECT_TRUE(layout.Baseline()) << member;
    EXPECT_NE(layout.HuffmanTables(), standardTables) << member << " has the standard tables";
    EXPECT_EQ(FirstDifference(Decoded(bytes), expected[p]), -1) << member;
  }

  // The file opens again from the menu with the pictures as saved.
  ChooseFromMenu(Menu().mnuNew);
  ASSERT_EQ(NoteFileList.size(), 1u);
  platform::TDialogScript::AnswerFileDialog(file.u16string());
  ChooseFromMenu(Menu().mnuOpen);
  ASSERT_EQ(NoteFileList.size(), pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    QImage opened(QString::fromStdU16String((fs::path(WorkArea) / fs::path(NoteFileList[p])).u16string()));
    ASSERT_FALSE(opened.isNull()) << p;
    // The reopened pictures must equal the decoded ones exactly, so opening may not add a further
    // loss of its own.
    EXPECT_EQ(FirstDifference(opened.convertToFormat(QImage::Format_RGB32), expected[p]), -1) << "page " << p;
  }
}

}  // namespace
}  // namespace veltra::test
