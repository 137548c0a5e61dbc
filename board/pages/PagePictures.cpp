// Pictures as pages: a picture file becomes the background of the current
// page, and the picture dialog makes pictures new pages.
#include "board/pages/Pages.h"

#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <vector>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/pictures/Pictures.h"
#include "board/render/PageView.h"
#include "board/uCanvas.h"
#include "platform/Bitmap32.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"

namespace veltra {

using platform::TBitmap32;

namespace {

constexpr platform::TColor32 kWhite = 0xFFFFFFFF;

bool IsPngFile(const std::u16string& fileName) {
  return QString::fromStdU16String(std::filesystem::path(fileName).extension().u16string()).toUpper() ==
         ".PNG";
}

// The picture composed on a white page of W x H: shrunk to fit (never
// enlarged) and centred, or, for a PNG, at its own size, centred and cut
// where it is larger. False when the picture cannot be read.
bool ComposePicturePage(const std::u16string& fileName, TBitmap32& page, int W, int H) {
  page.SetSize(W, H);
  page.Clear(kWhite);
  const std::filesystem::path file(fileName);
  if (!IsPngFile(fileName)) {
    TBitmap32 picture;
    if (!picture.LoadFromFile(file)) return false;
    int fw = 0, fh = 0;
    CalcFitSize(picture.Width(), picture.Height(), W, H, fw, fh);
    if (fw <= 0 || fh <= 0) return false;
    picture.StretchDrawTo(page, (W - fw) / 2, (H - fh) / 2, fw, fh);
    return true;
  }
  const platform::TGPBitmap picture(file);
  if (picture.GetLastStatus() != platform::TStatus::Ok) return false;
  const int iw = picture.GetWidth(), ih = picture.GetHeight();
  platform::TGPGraphics G(page);
  G.DrawImage(picture, static_cast<float>((W - iw) / 2), static_cast<float>((H - ih) / 2),
              static_cast<float>(iw), static_cast<float>(ih));
  return true;
}

// The picture kinds the picture dialog offers: those the board's picture
// loader reads here. Windows metafiles have no reader and are not offered.
std::u16string PictureFilter() {
  struct TKind {
    std::u16string_view Description;
    std::vector<QByteArray> Suffixes;
  };
  const TKind kinds[] = {{u"GIF Image", {"gif"}},
                         {u"Portable Network Graphics", {"png"}},
                         {u"JPEG Image File", {"jpg", "jpeg"}},
                         {u"Bitmaps", {"bmp"}}};
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  std::u16string all, each;
  for (const TKind& kind : kinds) {
    std::u16string patterns;
    for (const QByteArray& suffix : kind.Suffixes) {
      if (!readable.contains(suffix)) continue;
      patterns += (patterns.empty() ? u"*." : u";*.") + QString::fromLatin1(suffix).toStdU16String();
    }
    if (patterns.empty()) continue;
    all += (all.empty() ? u"" : u";") + patterns;
    each += u"|" + std::u16string(kind.Description) + u" (" + patterns + u")|" + patterns;
  }
  return u"All (" + all + u")|" + all + each;
}

}  // namespace

void TPages::ChangeBackground(const std::u16string& Filename) {
  TPageView& view = Board.PageView();
  if (FCurrNote < 1 || static_cast<std::size_t>(FCurrNote) > NoteFileList.size() || !view.MemBMP) return;
  if (view.BGScale() != 1.0) Board.ZoomBackTo100();
  TBitmap32 page;
  // An unreadable picture leaves the page and its objects as they are.
  if (!ComposePicturePage(Filename, page, std::max(1, Board.width()), std::max(1, Board.height()))) {
    WriteTrace(u"ChangeBackground: cannot read the picture " + Filename);
    return;
  }

  // The page becomes a picture page with a name of its own, so that a later
  // change of the page look (which repaints the plain pages) keeps the
  // picture. Its objects and page records move to the new name with it.
  const std::size_t index = static_cast<std::size_t>(FCurrNote) - 1;
  const std::u16string oldName = NoteFileList[index];
  const std::u16string newName = FreeImageName(u"p_");
  if (!page.SaveToFile(std::filesystem::path(WorkArea) / std::filesystem::path(newName))) {
    WriteTrace(u"ChangeBackground: cannot write the page file " + newName);
    return;
  }
  if (IsPlainFileName(oldName)) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(WorkArea) / std::filesystem::path(oldName), ec);
  }
  NoteFileList[index] = newName;
  const std::u16string oldRecord = RecordName(oldName), newRecord = RecordName(newName);
  for (auto& list : MasterLists)
    for (auto& EM : list)
      if (EM && EM->NoteName == oldRecord) EM->NoteName = newRecord;

  view.MemBMP->Assign(page);
  ::veltra::DrawLogo(*view.MemBMP, AppInfo);
  MemBmpToCache(FCurrNote);
  view.CreateSmoothObjects();
  view.EnsureBackBmp();
  view.RefreshRect(TRect{0, 0, view.MemBMP->Width(), view.MemBMP->Height()});

  // Every object of the page goes, pictures too; the redraw shows the new page.
  Board.EraseAllAddBG();
}

void TPages::LoadImage() {
  if (Board.RefusedWhileImporting()) return;
  platform::TFileDialogOptions options;
  options.Filter = PictureFilter();
  options.MultiSelect = true;
  Board.SetFormFloat();
  const std::vector<std::u16string> files = platform::FileDialogFiles(&Board, options);
  Board.UnSetFormFloat();
  if (files.empty()) return;
  switch (Board.DisplayMsg(Lang(u"Messages", 152), 32, 3)) {
    case 6:
      for (const std::u16string& file : files) {
        LoadNote(1);
        ChangeBackground(file);
      }
      break;
    case 7:
      Board.Pictures().PlacePictureFiles(files);
      break;
    default:
      break;
  }
}

}  // namespace veltra
