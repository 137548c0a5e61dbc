// Opening a project of the versions 4.1.18 and 4.2: the board asks, converts
// it into a current project beside the old file and opens that. The old
// projects here are written record by record from the old layouts: events
// whose numbers are out of order, points that name them, bitmap pages whose
// names carry the old stamps, a captured picture. A damaged or hostile old
// project is refused with a message, the open document kept and nothing
// written beside the old file.
#include <QBuffer>
#include <QImage>
#include <map>
#include <set>

#include "../export/window/ExportBoard.h"
#include "board/canvas/PaintBox.h"
#include "board/files/DocumentFiles.h"
#include "board/files/ProjectUpgrade.h"
#include "platform/Archive.h"
#include "shared/RecordLayout.h"
#include "shared/uEvent.h"
#include "shared/uEvent_43.h"
#include "shared/uProjectHeader.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Flat colours change little when a page is stored again as JPEG, so the window test can recognise
// page 1 within a tolerance of 24.
constexpr QRgb kPage1 = qRgb(250, 240, 200);
constexpr QRgb kPage2 = qRgb(20, 60, 30);
constexpr QRgb kCapture = qRgb(40, 90, 220);
constexpr TColor kInk = 0x000000FF;  // red in the low byte

// Joins the encoded records with no header or separator between them. The length is therefore a
// whole multiple of the record size, a rule the torn file case breaks with a single extra byte. An
// empty list gives an empty file.
template <typename Info>
std::string Records(const std::vector<Info>& records) {
  std::string bytes;
  for (const Info& r : records) {
    const auto raw = rec::EncodeRecord(r);
    bytes.append(raw.begin(), raw.end());
  }
  return bytes;
}

// Encodes a flat picture in memory; the format name chooses the encoder, so the members of the old
// project are real bitmap files.
std::string Picture(QRgb color, int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// The moment is derived from the old number, so every event has its own: 57 lies at 85.5 and 12 at
// 18. In the sample the file order thus agrees neither with the numbers nor with the moments, and
// a converter that sorted by either would be noticed.
TDrawInfo Event(TDrawTool kind, int32_t id, std::string page) {
  TDrawInfo e;
  e.Kind = kind;
  e.EventID = id;
  e.MediaPos = 1.5 * id;
  e.NoteWidth = 1024;
  e.NoteHeight = 768;
  e.BGScale = 1;
  e.BGName = std::move(page);
  return e;
}

// ParentNum ties the point to an event by its old number, not by its place in the list. All points
// share one moment, so only their order in the file tells them apart.
TPtsInfo Point(int32_t parent, TMouseAction action, int x, int y) {
  TPtsInfo p;
  p.ParentNum = parent;
  p.MediaPos = 2.25;
  p.MouseAction = action;
  p.Press = 0.5;
  p.PenWidth = 5;
  p.oPX = p.mPX = x;
  p.oPY = p.mPY = y;
  p.tmpPX = 7;
  return p;
}

// An old project: two pages ("20…" and "d_20…"), a pen stroke across page 1
// (old number 57), a scroll (12), a captured picture (33) and a line (90),
// the points listed under the old numbers.
struct TOldProject {
  // File contents by member name. An entry for MainEvt.evt or Pts.evt takes the place of the
  // records built from Events and Points, and the content "<absent>" leaves a member out of the
  // archive. The damaged cases use both.
  std::map<std::string, std::string> Members;
  std::vector<TDrawInfo> Events;
  std::vector<TPtsInfo> Points;

  // Returned by value, so that a test can spoil its own copy. The events and points stay decoded
  // until Pack() and can be edited as structures.
  static TOldProject Sample(const std::string& version = "4.2.5.1") {
    TOldProject p;
    TProjectHeader h;
    h.Version = version;
    h.NoteCount = 2;
    h.LogoPos = 3;
    h.BGTrans = 40;
    const auto header = EncodeProjectHeader(h);
    p.Members["VLP.dat"] = std::string(header.begin(), header.end());
    // The index lists one page to a line, each ended by a carriage return and line feed, and its
    // order is the order of the pages.
    p.Members["Notes.inx"] = "20240101120000000.bmp\r\nd_20240101120000001.bmp\r\n";
    p.Members["20240101120000000.bmp"] = Picture(kPage1, 1024, 768, "BMP");
    p.Members["d_20240101120000001.bmp"] = Picture(kPage2, 1024, 768, "BMP");
    p.Members["SelCap_20CAP.bmp"] = Picture(kCapture, 40, 30, "BMP");

    TDrawInfo stroke = Event(TDrawTool::ntFree, 57, "20240101120000000.bmp");
    stroke.PenColor = kInk;
    stroke.PenWidth = 0x10006;  // only the low 16 bits are a width
    stroke.Trans = true;
    // Chosen to show the rounding: 100.5 and 99.5 both go to the even 100, 200.4 to 200 and 10.6
    // to 11.
    stroke.OriginRF = stroke.BoundRF = {100.5f, 99.5f, 200.4f, 10.6f};
    stroke.msP = stroke.osP = {100, 100};
    TDrawInfo scroll = Event(TDrawTool::ntScroll, 12, "20240101120000000.bmp");
    // Again a number wider than 16 bits: 0x10005 must come out as 5.
    scroll.VScroll = 0x10005;
    TDrawInfo capture = Event(TDrawTool::ntImage, 33, "d_20240101120000001.bmp");
    capture.ImageName = "SelCap_20CAP.bmp";
    capture.OriginRF = capture.BoundRF = {10, 20, 40, 30};
    TDrawInfo line = Event(TDrawTool::ntLine, 90, "d_20240101120000001.bmp");
    // A deleted object is part of the project too; the converted detail must still carry the flag.
    line.Deleted = true;
    // This order decides the new numbers: 57, 12, 33 and 90 become 0, 1, 2 and 3.
    p.Events = {stroke, scroll, capture, line};
    p.Points = {Point(57, TMouseAction::makDown, 100, 100), Point(57, TMouseAction::makMove, 200, 100),
                Point(57, TMouseAction::makMove, 300, 105), Point(57, TMouseAction::makUp, 300, 105),
                Point(4242, TMouseAction::makDown, 5, 5)};  // a point of no event
    return p;
  }

  // Writes the members into a folder of their own and packs that folder as the project file. The
  // archive goes elsewhere, so the lesson folder holds nothing but the project.
  fs::path Pack(const fs::path& folder, const std::string& name) {
    const fs::path members = FreshDir("old-members");
    // Works on a copy, so that adding the record files leaves Members as the test set it.
    std::map<std::string, std::string> all = Members;
    // Encodes the events only if the test has not supplied the raw file itself. With no events the
    // member is still written, but empty, which is different from its being absent.
    if (!all.count("MainEvt.evt")) all["MainEvt.evt"] = Records(Events);
    if (!all.count("Pts.evt")) all["Pts.evt"] = Records(Points);
    for (const auto& [member, bytes] : all)
      if (bytes != "<absent>") WriteFile(members / member, bytes);
    const fs::path archive = folder / name;
    const platform::TZipResult r = platform::PackFolder(members, archive, DocumentZipOptions());
    EXPECT_TRUE(r.Ok()) << r.Error;
    return archive;
  }
};

// The members of an archive, read whole.
std::map<std::string, std::string> Unpacked(const fs::path& archive) {
  // Extracts into a new folder and reads back what lies directly in it; the map then compares by
  // name whatever the order in the archive. The checks are EXPECTs because a fatal assertion needs
  // a function that returns nothing.
  const fs::path folder = FreshDir("unpacked");
  platform::TZipReader reader(archive, ProjectReadOptions());
  EXPECT_TRUE(reader.IsOpen()) << reader.Error();
  EXPECT_TRUE(reader.ExtractAll(folder).Ok());
  std::map<std::string, std::string> members;
  for (const auto& entry : fs::directory_iterator(folder))
    members[entry.path().filename().string()] = ReadFile(entry.path());
  return members;
}

// The reverse of Records(). A length that is no multiple of the record size fails the test, and
// the loop bound keeps the decoder to whole records, so a torn tail is never read.
template <typename Info>
std::vector<Info> Decoded(const std::string& bytes) {
  std::vector<Info> list;
  EXPECT_EQ(bytes.size() % Info::kSize, 0u);
  for (std::size_t at = 0; at + Info::kSize <= bytes.size(); at += Info::kSize)
    list.push_back(rec::DecodeRecord<Info>(std::span<const uint8_t, Info::kSize>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, Info::kSize)));
  return list;
}

// ---------------------------------------------------------------- rules

TEST(UpgradeRules, PageNamesKindsAndRectangles) {
  // A leading "20" is dropped, also when it follows "d_", while another prefix such as "w_" leaves
  // the name alone. The short names test the ends: "d_1" has only one character to lose and
  // becomes "d_", and "2" is not the full stamp and stays.
  for (const auto& [old, now] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"20ABC.bmp", u"ABC.bmp"}, {u"d_20ABC.bmp", u"d_ABC.bmp"}, {u"w_3.bmp", u"w_3.bmp"},
           {u"d_1", u"d_"}, {u"2", u"2"}})
    EXPECT_EQ(UpgradedPageName(old), now) << platform::Utf16ToUtf8(old);

  // Two old kinds fall together here: a background and a change of page both become ekNoteChange.
  EXPECT_EQ(UpgradedKind(TDrawTool::ntBackground), TEventKind::ekNoteChange);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntNoteChange), TEventKind::ekNoteChange);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntImage), TEventKind::ekImage);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntRotate), TEventKind::ekRotate);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntDelAll), TEventKind::ekDelAll);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntScroll), TEventKind::ekScroll);
  EXPECT_EQ(UpgradedKind(TDrawTool::ntPaste), TEventKind::ekPaste);
  // The kind comes from a file and may be any number; these two have no counterpart and become
  // ekNone.
  EXPECT_EQ(UpgradedKind(static_cast<TDrawTool>(29)), TEventKind::ekNone);
  EXPECT_EQ(UpgradedKind(static_cast<TDrawTool>(255)), TEventKind::ekNone);

  // Halves to even; sizes kept to 16 bits; no number, no crash.
  EXPECT_EQ(UpgradedRect({0.5f, 1.5f, 2.5f, 65537.4f}), (TMyRect{0, 2, 2, 1}));
  // The same rounding below zero: -2.5 goes to the even -2. In the case above, 65537.4 rounds to
  // 65537, and its low 16 bits leave a size of 1.
  EXPECT_EQ(UpgradedRect({-2.5f, 3.49f, 10.51f, 0}), (TMyRect{-2, 3, 11, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A coordinate that is not a number becomes 0, and one too large for 32 bits stops at the
  // largest value. Converting such floats to an integer directly would be undefined in C++.
  EXPECT_EQ(UpgradedRect({nan, 1e30f, -1e30f, nan}).X, 0);
  EXPECT_EQ(UpgradedRect({nan, 1e30f, -1e30f, nan}).Y, std::numeric_limits<int32_t>::max());
}

// ---------------------------------------------------------------- the converter

class Converter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old project and the result share this folder. The other two are separate, so whatever is
    // found here was left beside the old file.
    folder = FreshDir("lessons");
    source = FreshDir("upgrade-source");
    work = FreshDir("upgrade-work");
  }
  fs::path Run(const fs::path& old) const {
    // Calls the converter directly, with no window or question. The version and the date are
    // fixed, so the texts written to the XML members can be compared literally.
    return TProjectUpgrade{old, source, work, u"4.6.1.3", platform::ActiveCodePage(), QDate(2026, 12, 13)}.Run();
  }
  fs::path folder, source, work;
};

TEST_F(Converter, WritesTheCurrentRecordsBesideTheOldFileWhichStaysAsItWas) {
  TOldProject old = TOldProject::Sample();
  const fs::path file = old.Pack(folder, "lesson.vlp");
  // Kept as bytes, so that any rewriting of the old file shows, even one that leaves its contents
  // equal.
  const std::string before = ReadFile(file);
  const fs::path made = Run(file);
  EXPECT_EQ(made, folder / "upgrade_lesson.vlp");
  EXPECT_EQ(ReadFile(file), before);

  auto m = Unpacked(made);
  std::set<std::string> names;
  for (const auto& [name, bytes] : m) names.insert(name);
  // Compared as a whole set, so a leftover such as MainEvt.evt or an old bitmap fails the test
  // just as a missing member does.
  EXPECT_EQ(names, (std::set<std::string>{"CAP.jpg", "ED_0.dat", "ED_0.xml", "EM_0.dat", "EM_0.xml",
                                          "FreePts_0.dat", "FreePts_0.xml", "ModifyEvent_0.dat",
                                          "ModifyEvent_0.xml", "Notes.inx", "StrData.dat", "VLP.dat", "VLP.xml",
                                          "240101120000000.jpg", "d_240101120000001.jpg"}));

  const auto masters = Decoded<TEMInfo>(m["EM_0.dat"]);
  ASSERT_EQ(masters.size(), 4u);
  const std::vector<TEventKind> kinds{TEventKind::ekFree, TEventKind::ekScroll, TEventKind::ekImage,
                                      TEventKind::ekLine};
  // The old numbers are gone and the position in the file counts. The moment is narrowed from
  // double to float, so the expected value is narrowed in the same way before comparing.
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(masters[k].EventID, k) << "numbered in file order";
    EXPECT_EQ(masters[k].Kind, kinds[k]);
    EXPECT_FLOAT_EQ(masters[k].MediaPos, static_cast<float>(old.Events[k].MediaPos));
  }
  // Events name their page without the extension, while Notes.inx keeps it.
  EXPECT_EQ(masters[0].NoteName, "240101120000000");
  EXPECT_EQ(masters[2].NoteName, "d_240101120000001");
  EXPECT_EQ(masters[1].VScroll, 5);
  // StrData is an index into the lines of StrData.dat. 0xFFFF stands for an event without a text;
  // the capture has 0, the first line, which holds its picture's new name.
  EXPECT_EQ(masters[0].StrData, 0xFFFF);
  EXPECT_EQ(masters[2].StrData, 0);
  EXPECT_EQ(m["StrData.dat"], "CAP.jpg\r\n");
  EXPECT_EQ(m["Notes.inx"], "240101120000000.jpg\r\nd_240101120000001.jpg\r\n");

  // No detail for the scroll; the others carry the old geometry.
  const auto details = Decoded<TEDInfo>(m["ED_0.dat"]);
  ASSERT_EQ(details.size(), 3u);
  // The details keep the event numbers of the masters, so the scroll leaves a gap at 1. A detail
  // must be matched by EventID and not by its position in the list.
  EXPECT_EQ(details[0].EventID, 0);
  EXPECT_EQ(details[1].EventID, 2);
  EXPECT_EQ(details[2].EventID, 3);
  EXPECT_EQ(details[0].BoundRF, (TMyRect{100, 100, 200, 11}));
  // The low 16 bits of 0x10006.
  EXPECT_EQ(details[0].PenWidth, 6);
  EXPECT_EQ(details[0].PenColor, kInk);
  // The old yes or no for transparency becomes a level: 127 for the stroke that had it set, 255
  // for the capture that did not.
  EXPECT_EQ(details[0].Transparent, 127);
  EXPECT_EQ(details[1].Transparent, 255);
  EXPECT_TRUE(details[2].Deleted);
  EXPECT_EQ(details[0].NoteWidth, 1024);

  // The stroke's points follow it to its new number; the stray one goes.
  const auto points = Decoded<TFreePenInfo>(m["FreePts_0.dat"]);
  // Five points went in. The one naming event 4242 has no event to follow and is dropped, and the
  // four of old number 57 now name event 0 in their former order.
  ASSERT_EQ(points.size(), 4u);
  for (const TFreePenInfo& p : points) EXPECT_EQ(p.EventID, 0);
  EXPECT_EQ(points[0].MouseAction, TMouseBtn::mobDown);
  EXPECT_EQ(points[3].MouseAction, TMouseBtn::mobUp);
  EXPECT_EQ(points[2].mP, (TMyPoint{300, 105}));
  EXPECT_FLOAT_EQ(points[0].Press, 0.5f);

  // An old project has no list of modifications, yet both members are written: an empty data file
  // and an XML file with an empty root.
  EXPECT_TRUE(m["ModifyEvent_0.dat"].empty());
  EXPECT_NE(m["ModifyEvent_0.xml"].find("<ModifyEvent_0/>"), std::string::npos);
  // The class name is the old project's file name, and the date is the one handed to the
  // converter.
  EXPECT_NE(m["EM_0.xml"].find("<EventMaster_0 ClassName=\"lesson.vlp\" makedate=\"2026/12/13\">"),
            std::string::npos);
  EXPECT_NE(m["ED_0.xml"].find("<EDInfo EventID=\"2\""), std::string::npos);
  EXPECT_NE(m["FreePts_0.xml"].find("<EventDetail_>"), std::string::npos);
  EXPECT_NE(m["VLP.xml"].find("Version=\"4.6.1.3\""), std::string::npos);

  // The decoder takes a span of fixed length, so VLP.dat must hold at least kSize bytes here; the
  // span does not check the string's length.
  const TProjectHeader h = DecodeProjectHeader(
      std::span<const uint8_t, TProjectHeader::kSize>(reinterpret_cast<const uint8_t*>(m["VLP.dat"].data()),
                                                      TProjectHeader::kSize));
  // The version is replaced by the one given to the converter, while the page count and the
  // background setting are carried over from the old header.
  EXPECT_EQ(h.Version, "4.6.1.3");
  EXPECT_EQ(h.NoteCount, 2);
  EXPECT_EQ(h.BGTrans, 40);
  QImage capture;
  // Decoding it as JPEG shows that the picture was encoded again and not just renamed; its size
  // stays that of the bitmap.
  ASSERT_TRUE(capture.loadFromData(QByteArray::fromStdString(m["CAP.jpg"]), "JPEG"));
  EXPECT_EQ(capture.size(), QSize(40, 30));
}

TEST_F(Converter, AProjectWithoutEventsKeepsItsPagesAndListsButHasNoEventFiles) {
  TOldProject old = TOldProject::Sample();
  // Both record files are still packed, each with no bytes. That is a valid empty project, unlike
  // one in which the point file is absent.
  old.Events.clear();
  old.Points.clear();
  auto m = Unpacked(Run(old.Pack(folder, "empty.vlp")));
  // Only the master and detail lists disappear. The point list and the text list are written even
  // when they have nothing to hold.
  EXPECT_FALSE(m.count("EM_0.dat"));
  EXPECT_FALSE(m.count("ED_0.dat"));
  for (const char* name : {"StrData.dat", "FreePts_0.dat", "Notes.inx", "VLP.dat", "VLP.xml", "ModifyEvent_0.dat",
                           "ModifyEvent_0.xml"})
    EXPECT_TRUE(m.count(name)) << name;
}

TEST_F(Converter, AnEarlierUpgradeBesideTheOldFileIsKept) {
  const fs::path file = TOldProject::Sample().Pack(folder, "lesson.vlp");
  // Occupies the name the converter would choose first. It must then go on to a numbered name and
  // leave this file's bytes alone.
  WriteFile(folder / "upgrade_lesson.vlp", "the teacher's own work");
  EXPECT_EQ(Run(file), folder / "upgrade_lesson (2).vlp");
  EXPECT_EQ(ReadFile(folder / "upgrade_lesson.vlp"), "the teacher's own work");
}

// The board's version check refuses a short header before it asks; the
// converter refuses one on its own too, and leaves nothing beside the file.
TEST_F(Converter, AShortHeaderIsRefusedWithNothingWrittenBesideTheOldFile) {
  TOldProject old = TOldProject::Sample();
  // Cuts the header short of a full record, while the rest of the project stays usable.
  old.Members["VLP.dat"].resize(900);
  const fs::path file = old.Pack(folder, "short.vlp");
  EXPECT_THROW((void)Run(file), EProjectUpgrade);
  // Counts the entries of the folder; the single one is the old project itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- from the window

class UpgradeFromTheWindow : public ExportBoardTest {
 protected:
  // Open… from the board's menu with the file chosen and the upgrade
  // question answered.
  void OpenFromMenu(TfrmCanvas& b, const fs::path& file, int answer) {
    // The answers are queued before the menu is clicked, since the dialogs take them as they come
    // up: first the file, then the question. Waiting for two shown dialogs makes sure that the
    // question was reached. A failed wait leaves only this helper, and the test continues.
    platform::TDialogScript::Begin();
    platform::TDialogScript::AnswerFileDialog(file.u16string());
    platform::TDialogScript::AnswerMessageBox(answer);
    ClickBoardMenu(b, MenuItem(b, "mnuOpen"));
    ASSERT_TRUE(WaitUntil([&] { return platform::TDialogScript::Shown().size() >= 2; }, 30000));
  }
  // The board with a drawn, named document.
  TfrmCanvas& BoardWithDocument() {
    // Gives the window something to lose: one drawn object and a file name of its own. The refusal
    // tests compare against exactly this state afterwards.
    TfrmCanvas& b = StartBoard();
    QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QTest::mouseMove(PagePaintBox(b), QPoint(600, 450));
    QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, QPoint(600, 450));
    EXPECT_TRUE(b.SaveDoc((out / "current.vlp").u16string(), 0));
    return b;
  }
  // GoogleTest builds a new fixture for each test, so this initializer gives each one its own
  // folder.
  fs::path lessons = FreshDir("lessons");
};

TEST_F(UpgradeFromTheWindow, YesOpensTheConvertedLessonAndASaveGoesBesideTheOldFile) {
  TfrmCanvas& b = BoardWithDocument();
  // The other old version; the converter tests above run on the sample's default, 4.2.5.1.
  TOldProject old = TOldProject::Sample("4.1.18.3");
  const fs::path file = old.Pack(lessons, "term1.vlp");
  const std::string before = ReadFile(file);
  OpenFromMenu(b, file, platform::IDYES);

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << "only the question";
  // rfind with position 0 matches only at the start, so the question must begin with the file's
  // name.
  EXPECT_EQ(boxes[0].Text.rfind(u"term1.vlp - ", 0), 0u);
  // The open document is the converted file, so a later save goes there and not to the old
  // project.
  EXPECT_EQ(ProjectState.FileName, (lessons / "upgrade_term1.vlp").u16string());
  ASSERT_EQ(MasterLists[0].size(), 4u);
  EXPECT_EQ(MasterLists[0][0]->Kind, TEventKind::ekFree);
  EXPECT_EQ(MasterLists[0][2]->Kind, TEventKind::ekImage);
  ASSERT_EQ(NoteFileList.size(), 2u);
  // The archive holds this page as a .jpg, but the list of the opened document names it .bmp.
  EXPECT_EQ(NoteFileList[0], u"240101120000000.bmp");
  EXPECT_EQ(StrDataList, (std::vector<std::u16string>{u"CAP.jpg"}));

  // What the teacher sees: page 1 in its colour with the red stroke on it.
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b); }, 20000));
  const QImage shown = PagePaintBox(b)->grab().toImage();
  // The points are given in window coordinates and mapped into the paint box, whose picture was
  // grabbed. This one lies well away from the stroke, which runs near y = 100.
  const QPoint paper = PagePaintBox(b)->mapFrom(&b, QPoint(700, 600));
  EXPECT_TRUE(Near(shown.pixelColor(paper), QColor(kPage1), 24)) << "the page picture";
  bool inked = false;
  // At x = 200 the stroke passes through y = 100. A few rows around it are searched, and a strong
  // red is enough, so a small shift or a softened edge does not matter.
  for (int y = 95; y <= 110 && !inked; ++y) {
    const QColor c = shown.pixelColor(PagePaintBox(b)->mapFrom(&b, QPoint(200, y)));
    inked = c.red() > 150 && c.green() < 150 && c.blue() < 150;
  }
  EXPECT_TRUE(inked) << "the pen stroke across the page";

  // A save writes the converted lesson where it was opened from.
  EXPECT_TRUE(b.SaveDoc(ProjectState.FileName, 0));
  EXPECT_EQ(ReadFile(file), before) << "the old project is never written";
  EXPECT_TRUE(fs::exists(lessons / "upgrade_term1.vlp"));
  // The version is read from the file on disk, so the save must have produced a current project
  // and not merely have kept the name.
  EXPECT_EQ(ReadProjectVersion(lessons / "upgrade_term1.vlp").Class, TProjectClass::pcCurrent);
}

// One way to damage the sample. Name becomes part of the test's name, so it may hold only letters,
// digits and underscores; Spoil changes the project before it is packed.
struct TBadOld {
  const char* Name;
  std::function<void(TOldProject&)> Spoil;
};

void PrintTo(const TBadOld& c, std::ostream* os) { *os << c.Name; }

// The window fixture is an ordinary one, so the parameter comes in through WithParamInterface as a
// second base.
class UpgradeRefused : public UpgradeFromTheWindow, public ::testing::WithParamInterface<TBadOld> {};

TEST_P(UpgradeRefused, SaysSoKeepsTheOpenDocumentAndWritesNothingBesideTheOldFile) {
  TfrmCanvas& b = BoardWithDocument();
  // Copies taken before the attempt, because the globals themselves are what a failed upgrade
  // could change.
  const std::vector<std::u16string> notes = NoteFileList;
  const std::size_t objects = MasterLists[0].size();
  TOldProject old = TOldProject::Sample();
  GetParam().Spoil(old);
  const fs::path file = old.Pack(lessons, "old.vlp");
  OpenFromMenu(b, file, platform::IDYES);

  const auto boxes = Boxes();
  // The first box is the question, answered with yes, and the second is the refusal.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].Text.find(u"cannot be upgraded"), std::u16string::npos);
  EXPECT_EQ(ProjectState.FileName, (out / "current.vlp").u16string());
  EXPECT_EQ(NoteFileList, notes);
  EXPECT_EQ(MasterLists[0].size(), objects);
  // The listing must hold the old project alone: neither a finished upgrade nor a partly written
  // one may remain.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(lessons)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"old.vlp"}));
}

// Each entry spoils one thing in an otherwise valid sample, so the refusal can be traced to it.
// The indexes follow the sample's order: Events[0] is the stroke, Events[1] the scroll and
// Events[2] the capture. Repeating the scroll, which needs no picture or points, leaves the number
// of events as the only fault.
INSTANTIATE_TEST_SUITE_P(
    Damaged, UpgradeRefused,
    ::testing::Values(
        TBadOld{"MoreEventsThanNumbers",
                [](TOldProject& p) { p.Events.assign(kMaxUpgradedEvents + 1, p.Events[1]); }},
        TBadOld{"NoPointFile", [](TOldProject& p) { p.Members["Pts.evt"] = "<absent>"; }},
        TBadOld{"TornEventFile", [](TOldProject& p) { p.Members["MainEvt.evt"] = Records(p.Events) + "x"; }},
        TBadOld{"PageIsNoPicture", [](TOldProject& p) { p.Members["20240101120000000.bmp"] = "not a bitmap"; }},
        TBadOld{"CaptureMissing", [](TOldProject& p) { p.Members["SelCap_20CAP.bmp"] = "<absent>"; }},
        TBadOld{"PictureOutsideTheProject", [](TOldProject& p) { p.Events[2].ImageName = "../../etc/passwd"; }},
        TBadOld{"PageOutsideTheProject",
                [](TOldProject& p) { p.Members["Notes.inx"] = "../20240101120000000.bmp\r\n"; }},
        TBadOld{"PageOfAnObjectOutside", [](TOldProject& p) { p.Events[0].BGName = "a/b.bmp"; }},
        TBadOld{"TwoPagesBecomeOne",
                [](TOldProject& p) {
                  // The two names differ in the old project but meet after renaming: the first
                  // loses its leading "20" and the second has none to lose, so both would be
                  // 240101120000000. Both pages exist and are good pictures, so only the clash is
                  // left to refuse.
                  p.Members["240101120000000.bmp"] = p.Members["20240101120000000.bmp"];
                  p.Members["Notes.inx"] = "20240101120000000.bmp\r\n240101120000000.bmp\r\n";
                }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
