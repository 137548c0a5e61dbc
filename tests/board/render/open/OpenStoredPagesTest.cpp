// Opening a project whose pages are stored as JPEG: the pages of the
// board's size stay in their stored form until they are shown, and yet the
// board shows, caches and saves exactly what it did when every page was
// turned into a bitmap file at open.
#include <QImageReader>
#include <cmath>

#include "board/canvas/PageRender.h"
#include "board/files/FilesFixture.h"
#include "board/render/PixelDifferences.h"
#include "board/uNoteList.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::TBitmap32;

std::string JpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes.toStdString();
}

// A picture that does not compress to one colour: a gradient with grain.
QImage Photo(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x * 7 + y * 13 + seed * 31) % 64) * 4));
  return image;
}

std::unique_ptr<TBitmap32> Load(const fs::path& file) {
  auto bmp = std::make_unique<TBitmap32>();
  EXPECT_TRUE(bmp->LoadFromFile(file)) << file;
  return bmp;
}

std::string ArchiveMember(const fs::path& archive, const std::string& name) {
  const platform::TZipData data = platform::ReadMember(archive, name);
  EXPECT_TRUE(data.Ok()) << name << ": " << data.Error;
  return std::string(data.Bytes.begin(), data.Bytes.end());
}

class OpenStoredPages : public FilesTest {};

TEST_F(OpenStoredPages, PagesShowCacheAndSaveAsWhenTheyWereConvertedAtOpen) {
  TfrmCanvas& b = StartBoard();
  // Page 1 bare, page 2 with a line on it (both of the board's size), page 3
  // of another size (stretched over the board, so converted at open).
  struct TPage {
    std::string Stem;
    QImage Picture;
  };
  const std::vector<TPage> pages = {{"p_240102120000001", Photo(W, H, 1)},
                                    {"p_240102120000002", Photo(W, H, 2)},
                                    {"p_240102120000003", Photo(320, 200, 3)}};
  THandProject p;
  TProjectHeader h;
  h.Version = "4.3.0.23";
  h.NoteCount = static_cast<int>(pages.size());
  const auto header = EncodeProjectHeader(h);
  p.Members["VLP.dat"] = std::string(header.begin(), header.end());
  p.Members["StrData.dat"] = "";
  std::string notes;
  for (const TPage& page : pages) {
    p.Members[page.Stem + ".jpg"] = JpegOf(page.Picture);
    notes += page.Stem + ".jpg\r\n";
  }
  p.Members["Notes.inx"] = notes;
  TEventMaster EM;
  EM.Kind = TEventKind::ekLine;
  EM.NoteName = u"p_240102120000002";
  p.Members["EM_0.dat"] = RecordBytes(ToInfo(EM));
  TEventDetail D;
  D.osP = D.msP = {10, 10};
  D.oeP = D.meP = {300, 150};
  D.OriginRF = D.BoundRF = {10, 10, 290, 140};
  D.NoteWidth = static_cast<uint16_t>(W);
  D.NoteHeight = static_cast<uint16_t>(H);
  D.PenColor = kRed;
  D.PenWidth = 7;
  D.Transparent = 255;
  p.Members["ED_0.dat"] = RecordBytes(ToInfo(D));
  const fs::path archive = p.Pack("stored-pages.vlp");

  b.OpenDoc(archive.u16string());
  ASSERT_EQ(NoteFileList.size(), pages.size());
  ASSERT_EQ(DetailLists[0].size(), 1u);

  // The pages of the board's size are still the stored bytes; the other
  // one became a bitmap file of the board's size.
  const fs::path work(WorkArea);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(NoteFileList[i], fs::path(pages[i].Stem + ".bmp").u16string());
    EXPECT_EQ(ReadFile(work / fs::path(NoteFileList[i])), p.Members[pages[i].Stem + ".jpg"]);
  }
  EXPECT_EQ(QImageReader(QString::fromStdString((work / fs::path(NoteFileList[2])).string())).format(), "bmp");

  // The document as it was before: every page file a bitmap of the
  // decoded picture (the stretched page is already one), its cache drawn
  // from those.
  const fs::path old = FreshDir("converted"), oldCache = FreshDir("converted-cache");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const fs::path file = old / fs::path(NoteFileList[i]);
    if (i < 2) {
      QImageReader reader(QString::fromStdString((work / fs::path(NoteFileList[i])).string()));
      reader.setAutoTransform(false);
      ASSERT_TRUE(reader.read().convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(file.string()), "BMP"));
    } else {
      fs::copy_file(work / fs::path(NoteFileList[i]), file);
    }
  }
  const TPaintSource oldSource{MasterLists,  DetailLists, FreePenLists, ErasePointsLists,
                               DetailSubLists, NoteFileList, StrDataList,  old};
  ASSERT_TRUE(DrawPageCache(oldSource, oldCache, W, H, 0xFFFFFFFF, AppInfo));

  // Each page shown, from its cache image and drawn again from its file,
  // is the page of the converted document.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const auto expected = Load(oldCache / fs::path(NoteFileList[i]));
    EXPECT_EQ(Differences(*Load(CacheImageFile(b, static_cast<int>(i) + 1)), *expected), 0);
    SetCurrNote(b, static_cast<int>(i) + 1);
    LoadCurrNote(b, false);
    EXPECT_EQ(Differences(*PageBitmap(b), *expected), 0) << "the page shown";
    RedrawPage(b);
    EXPECT_EQ(Differences(*PageBitmap(b), *expected), 0) << "the page drawn again from its file";
  }

  // A save writes the page members the converted document wrote.
  const fs::path oldSaved = FreshDir("converted-saved");
  const std::vector<std::u16string> oldMembers = WritePageImages(old, oldSaved, NoteFileList);
  const fs::path saved = Out("saved.vlp");
  ASSERT_TRUE(b.SaveDoc(saved.u16string(), 0));
  ASSERT_EQ(oldMembers.size(), pages.size());
  for (const std::u16string& member : oldMembers) {
    const std::string name = fs::path(member).string();
    EXPECT_EQ(ArchiveMember(saved, name), ReadFile(oldSaved / name)) << name;
  }
  EXPECT_EQ(ArchiveMember(saved, "Notes.inx"), notes);
}

// Files of a folder, none when it is not there.
std::size_t FilesIn(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) ++n;
  return n;
}

// A project of four pages with drawing on three: pages 1 to 3 pictures of
// the board's size (page 2 bare), page 4 a smaller picture stretched over
// the board; lines, pen strokes and a half-transparent filled ellipse.
struct TDrawnProject {
  THandProject Project;
  std::vector<std::string> Stems = {"p_240102120000011", "p_240102120000012", "p_240102120000013",
                                    "p_240102120000014"};
  std::string Notes;

  TDrawnProject(int W, int H) {
    TProjectHeader h;
    h.Version = "4.3.0.23";
    h.NoteCount = static_cast<int>(Stems.size());
    const auto header = EncodeProjectHeader(h);
    Project.Members["VLP.dat"] = std::string(header.begin(), header.end());
    Project.Members["StrData.dat"] = "";
    for (std::size_t i = 0; i < Stems.size(); ++i) {
      Project.Members[Stems[i] + ".jpg"] = JpegOf(i < 3 ? Photo(W, H, static_cast<int>(i)) : Photo(320, 200, 9));
      Notes += Stems[i] + ".jpg\r\n";
    }
    Project.Members["Notes.inx"] = Notes;

    // The objects go through the board's lists into record bytes.
    ResetEventLists();
    auto object = [&](std::size_t page, TEventKind kind, TMyRect bound, int width, uint8_t alpha = 255) -> TEventDetail& {
      TSampleObject o;
      o.Kind = kind;
      o.Page = fs::path(Stems[page]).u16string();
      o.Start = {bound.X, bound.Y};
      o.End = {bound.X + bound.Width, bound.Y + bound.Height};
      o.Bound = bound;
      o.PenWidth = width;
      o.Alpha = alpha;
      o.NoteWidth = static_cast<uint16_t>(W);
      o.NoteHeight = static_cast<uint16_t>(H);
      return AddObject(o);
    };
    for (const std::size_t page : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
      const int k = static_cast<int>(page) * 40;
      object(page, TEventKind::ekLine, {10 + k, 10, 300, 150}, 7);
      const TEventDetail& pen = object(page, TEventKind::ekFree, {40, 60 + k, 260, 90}, 5);
      std::vector<TMyPoint> wave;
      for (int i = 0; i <= 52; ++i)
        wave.push_back({40 + i * 5, 105 + k + static_cast<int>(45 * std::sin(i * 0.35))});
      AddStroke(0, pen.EventID, wave);
      object(page, TEventKind::ekFillEllipse, {W / 2, H / 3, 120, 80}, 3, 127);
    }
    for (const auto& [name, bytes] : Snapshot().Records) Project.Members[name + ".dat"] = bytes;
    ResetEventLists();
  }
};

// The document as the board had it when every page was converted and
// drawn at open: each page file a bitmap of its decoded picture, each
// cache image drawn from those. Returns the cache folder.
fs::path ConvertedDocument(const fs::path& old, const fs::path& oldCache, int W, int H) {
  const fs::path work(WorkArea);
  for (const std::u16string& entry : NoteFileList) {
    const fs::path from = work / fs::path(entry), to = old / fs::path(entry);
    QImageReader reader(QString::fromStdString(from.string()));
    reader.setAutoTransform(false);
    if (reader.format() == "jpeg") {
      EXPECT_TRUE(reader.read()
                      .convertToFormat(QImage::Format_RGB32)
                      .save(QString::fromStdString(to.string()), "BMP"));
    } else
      fs::copy_file(from, to);
  }
  const TPaintSource oldSource{MasterLists,  DetailLists, FreePenLists, ErasePointsLists,
                               DetailSubLists, NoteFileList, StrDataList,  old};
  EXPECT_TRUE(DrawPageCache(oldSource, oldCache, W, H, 0xFFFFFFFF, AppInfo));
  return oldCache;
}

TEST_F(OpenStoredPages, PagesWithDrawingAreDrawnWhenFirstNeededAsTheOpenDrewThem) {
  TfrmCanvas& b = StartBoard();
  const TDrawnProject drawn(W, H);
  const fs::path archive = drawn.Project.Pack("drawn-pages.vlp");

  b.OpenDoc(archive.u16string());
  ASSERT_EQ(NoteFileList.size(), drawn.Stems.size());
  ASSERT_EQ(CacheNoteList, NoteFileList);
  // Nothing was drawn into a cache image at the open, not even the page shown.
  EXPECT_EQ(FilesIn(fs::path(CacheArea)), 0u);
  EXPECT_TRUE(ShownTexts().empty());
  // The pages saved before anything is drawn.
  const fs::path savedAtOnce = Out("saved-at-once.vlp");
  ASSERT_TRUE(b.SaveDoc(savedAtOnce.u16string(), 0));

  const fs::path old = FreshDir("converted");
  const fs::path expected = ConvertedDocument(old, FreshDir("converted-cache"), W, H);
  auto reference = [&](std::size_t i) { return Load(expected / fs::path(NoteFileList[i])); };

  // The page shown at the open, then every page in turn through the page
  // buttons and back: each is the page the open drew, and the full rebuild.
  auto expectShown = [&](std::size_t i, const char* how) {
    SCOPED_TRACE(std::string(how) + ", page " + std::to_string(i + 1));
    ASSERT_EQ(b.CurrNote(), static_cast<int>(i) + 1);
    EXPECT_EQ(Differences(*PageBitmap(b), *reference(i)), 0) << "the page shown";
    RedrawPage(b);
    EXPECT_EQ(Differences(*PageBitmap(b), *reference(i)), 0) << "the page drawn again";
  };
  expectShown(0, "at the open");
  for (std::size_t i = 1; i < NoteFileList.size(); ++i) {
    b.btnNextMouseUp();
    expectShown(i, "forward");
  }
  for (std::size_t i = NoteFileList.size() - 1; i-- > 0;) {
    b.btnPrevMouseUp();
    expectShown(i, "back");
  }

  // The readers of cache images find every page's image, the one the open drew.
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    SCOPED_TRACE("cache image of page " + std::to_string(i + 1));
    EXPECT_EQ(Differences(*Load(CacheImageFile(b, static_cast<int>(i) + 1)), *reference(i)), 0);
  }

  // The pages save as they did right after the open, and as the converted
  // document saved them.
  const fs::path savedAfter = Out("saved-after-paging.vlp");
  ASSERT_TRUE(b.SaveDoc(savedAfter.u16string(), 0));
  const fs::path oldSaved = FreshDir("converted-saved");
  for (const std::u16string& member : WritePageImages(old, oldSaved, NoteFileList)) {
    const std::string name = fs::path(member).string();
    const std::string converted = ReadFile(oldSaved / name);
    EXPECT_EQ(ArchiveMember(savedAtOnce, name), converted) << name;
    EXPECT_EQ(ArchiveMember(savedAfter, name), converted) << name;
  }
  for (const std::string name : {"Notes.inx", "ED_0.dat", "FreePts_0.dat"})
    EXPECT_EQ(ArchiveMember(savedAfter, name), ArchiveMember(savedAtOnce, name)) << name;
}

TEST_F(OpenStoredPages, ThePageListDrawsThePagesNotShownYetAsTheOpenDrewThem) {
  TfrmCanvas& b = StartBoard();
  const TDrawnProject drawn(W, H);
  b.OpenDoc(drawn.Project.Pack("drawn-pages.vlp").u16string());
  ASSERT_EQ(NoteFileList.size(), drawn.Stems.size());
  {
    // The list's thumbnails are the first to ask for pages 2 to 4.
    TfrmNoteList list(&b);
    EXPECT_EQ(list.lv1->count(), static_cast<int>(NoteFileList.size()));
  }
  const std::size_t made = FilesIn(fs::path(CacheArea));
  EXPECT_EQ(made, NoteFileList.size());
  const fs::path expected = ConvertedDocument(FreshDir("converted"), FreshDir("converted-cache"), W, H);
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const fs::path file = fs::path(CacheArea) / fs::path(CacheNoteList[i]);
    ASSERT_TRUE(fs::exists(file));
    const auto reference = Load(expected / fs::path(NoteFileList[i]));
    EXPECT_EQ(Differences(*Load(file), *reference), 0);
    // Asked again, the image is not drawn again.
    const auto written = fs::last_write_time(file);
    EXPECT_EQ(CacheImageFile(b, static_cast<int>(i) + 1), file);
    EXPECT_EQ(fs::last_write_time(file), written);
  }
  // A page moved to after the list shows from its image as it was drawn.
  SetCurrNote(b, 3);
  LoadCurrNote(b, false);
  EXPECT_EQ(Differences(*PageBitmap(b), *Load(expected / fs::path(NoteFileList[2]))), 0);
  EXPECT_EQ(FilesIn(fs::path(CacheArea)), made);
}

TEST_F(OpenStoredPages, APageWhosePictureCannotBeDecodedShowsBlankNotThePageBefore) {
  TfrmCanvas& b = StartBoard();
  // Whatever the board showed before the open.
  PageBitmap(b)->Clear(0xFF102030);
  // The header of a picture of the board's size, then bytes that are not
  // a picture: the open reads only the header.
  std::string broken = JpegOf(Photo(W, H, 4));
  for (std::size_t k = broken.size() / 3; k + 2 < broken.size(); ++k)
    broken[k] = static_cast<char>(0xFF ^ (k * 37));
  THandProject p;
  TProjectHeader h;
  h.Version = "4.3.0.23";
  h.NoteCount = 1;
  const auto header = EncodeProjectHeader(h);
  p.Members["VLP.dat"] = std::string(header.begin(), header.end());
  p.Members["StrData.dat"] = "";
  p.Members["Notes.inx"] = "p_240102120000009.jpg\r\n";
  p.Members["p_240102120000009.jpg"] = broken;
  b.OpenDoc(p.Pack("broken-page.vlp").u16string());
  ASSERT_EQ(NoteFileList.size(), 1u);
  ASSERT_EQ(PageBitmap(b)->Width(), W);
  ASSERT_EQ(PageBitmap(b)->Height(), H);
  const QRgb blank = platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
  EXPECT_EQ(PageBitmap(b)->Image().pixel(W / 2, H / 2), blank);
  EXPECT_EQ(PageBitmap(b)->Image().pixel(3, 3), blank);
  // The user hears which page lost its picture.
  EXPECT_EQ(ShownTexts().size(), 1u);
  EXPECT_TRUE(Contains(ShownTexts(), u"page 1 "));
}

TEST_F(OpenStoredPages, APageThatCannotBeDecodedIsNamedOnceAndTheOthersOpen) {
  TfrmCanvas& b = StartBoard();
  TDrawnProject drawn(W, H);
  // Page 3 (with drawing) keeps the header of its picture, not the rest.
  std::string& picture = drawn.Project.Members[drawn.Stems[2] + ".jpg"];
  for (std::size_t k = picture.size() / 3; k + 2 < picture.size(); ++k) picture[k] = static_cast<char>(0xFF ^ (k * 37));
  b.OpenDoc(drawn.Project.Pack("one-broken.vlp").u16string());
  ASSERT_EQ(NoteFileList.size(), drawn.Stems.size());
  EXPECT_TRUE(ShownTexts().empty()) << "page 1 is shown and reads";

  b.btnNextMouseUp();
  b.btnNextMouseUp();
  ASSERT_EQ(b.CurrNote(), 3);
  ASSERT_EQ(ShownTexts().size(), 1u);
  EXPECT_TRUE(Contains(ShownTexts(), u"page 3 "));
  // Blank in the note colour, with what was drawn on it.
  const QRgb blank = platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
  EXPECT_EQ(PageBitmap(b)->Image().pixel(W - 3, H - 3), blank);
  EXPECT_NE(PageBitmap(b)->Image().pixel(W / 2 + 60, H / 3 + 40), blank);
  // Back to it later: the page left is kept, and nothing is asked again.
  b.btnNextMouseUp();
  b.btnPrevMouseUp();
  EXPECT_EQ(ShownTexts().size(), 1u);
  EXPECT_EQ(PageBitmap(b)->Image().pixel(W - 3, H - 3), blank);
}

}  // namespace
}  // namespace veltra::test
