// Opening a project whose pages are stored as JPEG: the pages of the
// board's size stay in their stored form until they are shown, and yet the
// board shows, caches and saves exactly what it did when every page was
// turned into a bitmap file at open.
#include <QImageReader>

#include "board/canvas/PageRender.h"
#include "board/files/FilesFixture.h"
#include "board/render/PixelDifferences.h"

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
    EXPECT_EQ(Differences(*Load(fs::path(CacheArea) / fs::path(CacheNoteList[i])), *expected), 0);
    b.SetCurrNote(static_cast<int>(i) + 1);
    b.LoadCurrNote(false);
    EXPECT_EQ(Differences(*b.MemBMP, *expected), 0) << "the page shown";
    b.DrawBS();
    EXPECT_EQ(Differences(*b.MemBMP, *expected), 0) << "the page drawn again from its file";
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

TEST_F(OpenStoredPages, APageWhosePictureCannotBeDecodedShowsBlankNotThePageBefore) {
  TfrmCanvas& b = StartBoard();
  // Whatever the board showed before the open.
  b.MemBMP->Clear(0xFF102030);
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
  ASSERT_EQ(b.MemBMP->Width(), W);
  ASSERT_EQ(b.MemBMP->Height(), H);
  const QRgb blank = platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
  EXPECT_EQ(b.MemBMP->Image().pixel(W / 2, H / 2), blank);
  EXPECT_EQ(b.MemBMP->Image().pixel(3, 3), blank);
}

}  // namespace
}  // namespace veltra::test
