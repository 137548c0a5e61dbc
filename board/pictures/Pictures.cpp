// Pictures as objects: a picture file placed on the current page as an image
// object, from the picture tool's press, the picture dialog and the clip-art
// gallery, and the gallery's place beside the board.
#include "board/canvas/FloatWindows.h"
#include "board/pictures/Pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

#include "board/canvas/Coordinates.h"
#include "board/canvas/PageNames.h"
#include "board/canvas/PaintBox.h"
#include "board/pictures/PictureMath.h"
#include "board/layout/Layout.h"
#include "board/input/PenInput.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uGallery.h"
#include "board/render/PageView.h"
#include "platform/Archive.h"
#include "shared/uLang.h"
#include "shared/uMath.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

// Goes through UTF-16, so a file name outside the local 8-bit encoding comes through whole.
QString ToQString(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// The dot stays in the result: "cat.Bmp" gives ".BMP", and a name without an extension gives an
// empty string.
std::u16string UpperExtension(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.extension().u16string()).toUpper().toStdU16String();
}

// An unreadable file and an empty one both give an empty array. AddImageFile takes that as a
// failure, and KeepInWorkFolder, called with bytes that are not empty, cannot mistake such a file
// for a match.
QByteArray FileBytes(const std::filesystem::path& path) {
  QFile file(ToQString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Where the picture's bytes are kept in the work folder: the name itself when
// it is free or already holds these bytes, else the stem with "_1", "_2", ...
// until such a name is found; empty when none is. Another picture of that name
// is never written over.
std::u16string KeepInWorkFolder(const std::filesystem::path& folder, const std::u16string& name,
                                const QByteArray& bytes) {
  // With "cat.png" the names tried are "cat.png", "cat_1.png", "cat_2.png" and so on up to
  // "cat_9999.png".
  const std::filesystem::path plain(name);
  const std::u16string stem = plain.stem().u16string(), ext = plain.extension().u16string();
  for (int i = 0; i < 10000; ++i) {
    const std::u16string candidate = i == 0 ? name : stem + u"_" + QString::number(i).toStdU16String() + ext;
    const std::filesystem::path target = folder / std::filesystem::path(candidate);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link counts as a taken name even when its
    // target is gone, and is not reused as a stored copy.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec)) &&
          FileBytes(target) == bytes)
        return candidate;
      continue;
    }
    QFile file(ToQString(target));
    // NewOnly: a file that appeared meanwhile is not replaced either.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
    // A short write, as on a full disk, removes the partial file, so that no cut-off picture stays
    // behind under a name the document could use.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
      file.close();
      file.remove();
      return {};
    }
    return candidate;
  }
  return {};
}

}  // namespace

TPictures::TPictures(TfrmCanvas& Board) : Board(Board) {}

// Defined here, where uGallery.h is included: the header only declares TfrmGallery, and unique_ptr
// needs the complete type to delete it.
TPictures::~TPictures() = default;

// The board's calls by the names its other windows and its page know.
bool TfrmCanvas::AddImageFile(int X, int Y, const std::u16string& Filename) {
  return FPictures->AddImageFile(X, Y, Filename);
}

bool TfrmCanvas::pbDragOver(QDragMoveEvent* event) {
  return FPictures->pbDragOver(event);
}

bool TfrmCanvas::pbDragDrop(QDropEvent* event) {
  return FPictures->pbDragDrop(event);
}

// The checks that can refuse, and the copy into the work folder, come before the first push_back.
// A false return therefore leaves the string, master and detail lists without a half-made picture.
bool TPictures::AddImageFile(int X, int Y, const std::u16string& Filename) {
  // Whatever happens, the navigator shows the page as it is and the press
  // that placed the picture draws nothing more.
  struct TFinish {
    // The work sits in the destructor so that the early returns are covered as well as the
    // successful end.
    TfrmCanvas& Board;
    ~TFinish() {
      if (Board.Hooks.UpdateNavigator) Board.Hooks.UpdateNavigator();
      DrawingFlags[0] = false;
    }
  } finish{Board};

  // CurrNote counts from 1 and NoteFileList from 0, so 1 up to the list's size is valid. This
  // refusal shows no message, unlike the ones below.
  if (!Board.PageView().MemBMP || Board.CurrNote() < 1 ||
      static_cast<std::size_t>(Board.CurrNote()) > NoteFileList.size())
    return false;
  const int FW = std::max(1, Board.width()), FH = std::max(1, Board.height());
  const std::filesystem::path source(Filename);

  QImageReader reader(ToQString(source));
  // The size comes from the picture's header where the format states it, so an oversized picture
  // is refused before memory is spent on decoding it. An invalid size passes here and is checked
  // after the decoding.
  const QSize stated = reader.size();
  const std::int64_t budget = platform::PagePixelBudget(FW, FH);
  // The product is taken in 64 bits: 65536 x 65536 would overflow an int.
  const auto tooLarge = [&](QSize size) { return std::int64_t{size.width()} * size.height() > budget; };
  if (stated.isValid() && tooLarge(stated)) {
    Board.DisplayMsg(Lang(u"Messages", 186), 64, 0);
    return false;
  }
  const QImage picture = reader.read();
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    WriteTrace(u"AddImageFile: cannot read " + Filename + u": " + reader.errorString().toStdU16String());
    Board.DisplayMsg(Lang(u"Messages", 185), 64, 0);
    return false;
  }
  if (tooLarge(picture.size())) {
    Board.DisplayMsg(Lang(u"Messages", 186), 64, 0);
    return false;
  }
  // The new name's index will be the list's present size. It has to stay below kNoStrData and is
  // stored in 16 bits.
  if (StrDataList.size() >= kNoStrData) {
    Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return false;
  }
  // One id serves both the master and the detail record and ties them together.
  const std::optional<uint16_t> id = NextEventID(0);
  if (!id) {
    Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return false;
  }

  // The copy the document keeps: bitmaps as PNG, the other kinds as they are.
  std::u16string name = source.filename().u16string();
  QByteArray bytes;
  // "photo.bmp" is stored as "photo.png", encoded from the decoded picture. The new name is set
  // first, so the search for a free name runs on the .png name.
  if (UpperExtension(source) == u".BMP") {
    name = std::filesystem::path(name).replace_extension(".png").u16string();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  } else {
    bytes = FileBytes(source);
  }
  // Empty bytes mean the source could not be read or encoded; they skip the work folder and end in
  // the same refusal as a failed copy.
  const std::u16string kept = bytes.isEmpty() ? std::u16string() : KeepInWorkFolder(WorkArea, name, bytes);
  if (kept.empty()) {
    WriteTrace(u"AddImageFile: cannot keep " + Filename + u" in the work folder");
    Board.DisplayMsg(Lang(u"Messages", 185), 64, 0);
    return false;
  }

  // Fitted to the board, keeping the picture's aspect, and zoomed as the page is.
  const QSize placed = pic::SizeOnPage(
      picture.size(), QSize(FW, FH),
      QSize(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()), Board.BGScale() != 1.0);
  const int W = placed.width(), H = placed.height();

  int x = X, y = Y;
  // Only the pair -1, -1 asks for centring; a single -1 is an ordinary coordinate.
  if (X == -1 && Y == -1) {
    const platform::TScreenMetrics m = Board.Screen();
    const bool dual = AppInfo.UseDual && m.MonitorCount > 1;
    const int SW = dual ? m.DesktopWidth : m.Width, SH = dual ? m.DesktopHeight : m.Height;
    // An 800 x 600 picture on a 1920 x 1080 screen lands at 560, 240. One larger than the screen
    // gets a negative corner and overhangs equally on both sides.
    x = (SW - W) / 2;
    y = (SH - H) / 2;
  }

  // The name goes in first, because StrData below is taken as the list's last index.
  StrDataList.push_back(kept);
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = TEventKind::ekImage;
  EM->NoteName = RecordName(NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1]);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = static_cast<uint16_t>(StrDataList.size() - 1);
  EM->EventID = *id;
  // Scale and scroll positions record how the page was shown when the picture was placed; without
  // a scroll box both positions are 0.
  EM->Scale = static_cast<float>(Board.BGScale());
  EM->VScroll = Board.Widgets().ScrollBox1
                    ? static_cast<uint16_t>(Board.Widgets().ScrollBox1->verticalScrollBar()->value())
                    : 0;
  EM->HScroll = Board.Widgets().ScrollBox1
                    ? static_cast<uint16_t>(Board.Widgets().ScrollBox1->horizontalScrollBar()->value())
                    : 0;
  EM->TouchIndex = 0;

  auto D = std::make_unique<TEventDetail>();
  D->EventID = *id;
  // The sides are capped before the cast to 16 bits, where 65536 would wrap to 0.
  D->OriginRF = D->BoundRF =
      TMyRect{x, y, static_cast<uint16_t>(std::min(W, 65535)), static_cast<uint16_t>(std::min(H, 65535))};
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fr = static_cast<float>(x + W), fb = static_cast<float>(y + H);
  // The corners run clockwise from the top left.
  D->mRPts = {TGPPointF{fx, fy}, TGPPointF{fr, fy}, TGPPointF{fr, fb}, TGPPointF{fx, fb}};
  D->Transparent = 255;
  D->NoteWidth = static_cast<uint16_t>(Board.PageView().MemBMP->Width());
  D->NoteHeight = static_cast<uint16_t>(Board.PageView().MemBMP->Height());
  MasterLists[0].push_back(std::move(EM));
  DetailLists[0].push_back(std::move(D));

  Board.SetModified();
  Board.UpdateCanvas(true, true);
  return true;
}

// Each file goes through a made-up press of the picture tool at -1, -1, which reaches PlaceClipArt
// by the hook set in WireGallery and so centres the picture.
void TPictures::PlacePictureFiles(const std::vector<std::u16string>& Files) {
  // Records from this index on are the new ones. A file that was refused adds none, so the
  // selection below simply lacks it.
  const std::size_t before = MasterLists[0].size();
  for (const std::u16string& file : Files) {
    Board.SetEventKind(TEventKind::ekImage);
    // Must be set before the press, since PlaceClipArt reads the file name from here.
    strClipArt = file;
    Board.pbMouseDown(Qt::LeftButton, Qt::NoModifier, -1, -1);
    // No release follows the made-up press, so the drawing state is cleared by hand before the
    // next file.
    DrawingFlags[0] = false;
    Board.PenInput().bMouseDrawing = false;
  }
  Board.SetEventKind(TEventKind::ekSelect);
  for (std::size_t i = before; i < MasterLists[0].size(); ++i)
    if (MasterLists[0][i]->Kind == TEventKind::ekImage)
      AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(),
                   MasterLists[0][i].get());
  Board.UpdateCanvas(true, true);
}

// The window is made once and kept, while its list is refreshed at each opening.
void TPictures::OpenClipart() {
  if (!frmGallery) frmGallery = std::make_unique<TfrmGallery>(Board);
  // Beside a left toolbar the gallery starts 5 pixels past the bar's width and keeps its height on
  // the screen.
  if (Board.ToolPosition() == TToolPosition::fpLeft)
    frmGallery->move(Board.Layout().ToolBarRect(TToolPosition::fpLeft).width() + 5, frmGallery->y());
  frmGallery->UpdateList();
  frmGallery->show();
  frmGallery->raise();
  Board.btnFigureClick();
  if (Board.ToolPosition() == TToolPosition::fpFloating) {
    if (Board.Floats().FloatNote) Board.Floats().FloatNote->close();
    // The gallery stands above the floating menu until it closes.
    Board.SetFormFloat();
  }
  frmGallery->activateWindow();
}

void TPictures::WireGallery() {
  // Only the press has a handler; the other two stay empty. The handlers capture this object, so
  // it must outlive their use by the board.
  Board.Hooks.Tools[TEventKind::ekImage] = {
      [this](int X, int Y, Qt::MouseButton, Qt::KeyboardModifiers) { PlaceClipArt(X, Y); }, {}, {}};
  Board.Hooks.OpenClipart = [this] { OpenClipart(); };
  // Without this Qt delivers no drag or drop events to the page widget.
  Board.Widgets().pb->setAcceptDrops(true);
}

namespace {

// Only a picture of the gallery's list is taken: the drag's source is that
// list, or, where the toolkit does not say, list items while it shows.
bool FromGalleryList(const QDropEvent* event, const TfrmGallery* gallery) {
  if (!gallery) return false;
  if (event->source()) return event->source() == gallery->lv1;
  return gallery->isVisible() && event->mimeData() &&
         event->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
}

}  // namespace

bool TPictures::pbDragOver(QDragMoveEvent* event) {
  if (!FromGalleryList(event, frmGallery.get())) return false;
  event->acceptProposedAction();
  return true;
}

// True means the event was the gallery's, even when nothing was placed, so the result does not
// tell whether a picture was added.
bool TPictures::pbDragDrop(QDropEvent* event) {
  if (!FromGalleryList(event, frmGallery.get())) return false;
  event->acceptProposedAction();
  // The file is the gallery's current item; the drag's own data is not read for it.
  const std::filesystem::path file = frmGallery->CurrentItemFile();
  if (file.empty() || isDrawing() || !Board.PageView().MemBMP) return true;
  // The drop point becomes the picture's top-left corner, not its centre.
  const QPoint at = event->position().toPoint();
  const std::size_t before = MasterLists[0].size();
  if (!AddImageFile(at.x(), at.y(), file.u16string())) return true;
  Board.SetEventKind(TEventKind::ekSelect);
  // The earlier selection is dropped so that the new picture alone ends up selected.
  Board.ClearSelObjs();
  for (std::size_t i = before; i < MasterLists[0].size(); ++i)
    if (MasterLists[0][i]->Kind == TEventKind::ekImage)
      AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(),
                   MasterLists[0][i].get());
  if (Board.Hooks.UpdateNavigator) Board.Hooks.UpdateNavigator();
  Board.UpdateCanvas(true, true);
  return true;
}

}  // namespace veltra
