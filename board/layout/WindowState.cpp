// The board's window state: drawing on pages or handing the screen to the
// desktop mode (TDesktopMode) and coming back, and the board's answer to a change of the
// screens: the board takes the new size and its pages and everything drawn
// on them are scaled to it.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/desktop/DesktopMode.h"
#include "board/layout/Layout.h"
#include "board/uCanvas.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "board/canvas/FormWidgets.h"
#include "shared/uMath.h"
#include "shared/uTrace.h"

namespace veltra {

using platform::TBitmap32;

namespace {

// How one page and everything drawn on it changes with the screen.
struct TPageScale {
  bool Scaled = false;  // false: the page and its objects stay as they are
  double Fx = 1, Fy = 1;
  int NewWidth = 0, NewHeight = 0;
};

// A page of the old board's size takes the new board's size; a long page
// (the old width, taller) keeps its length in screens. A page of any other
// size, or one whose picture cannot be read, is left alone, and so is
// everything on it.
TPageScale ScaleOfPage(const std::u16string& entry, int oldW, int oldH, int newW, int newH) {
  TPageScale s;
  if (!IsPlainFileName(entry) || oldW <= 0 || oldH <= 0) return s;
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(entry);
  const QSize size = QImageReader(QString::fromStdU16String(file.u16string())).size();
  if (!size.isValid()) {
    WriteTrace(u"AdaptToScreenSize: cannot read the page " + entry + u"; it keeps its size");
    return s;
  }
  if (size.width() != oldW || size.height() < oldH) return s;
  s.Scaled = true;
  s.NewWidth = newW;
  s.Fx = static_cast<double>(newW) / oldW;
  if (size.height() == oldH) {
    s.NewHeight = newH;
    s.Fy = static_cast<double>(newH) / oldH;
  } else {
    s.NewHeight = Round32(static_cast<double>(size.height()) * newH / oldH);
    s.Fy = static_cast<double>(s.NewHeight) / size.height();
  }
  return s;
}

int32_t Scale32(int32_t v, double f) {
  return Round32(v * f);
}

uint16_t Scale16(uint32_t v, double f) {
  return static_cast<uint16_t>(std::clamp<int64_t>(Round(v * f), 0, 0xFFFF));
}

void ScalePoint(TMyPoint& p, const TPageScale& s) {
  p.X = Scale32(p.X, s.Fx);
  p.Y = Scale32(p.Y, s.Fy);
}

void ScaleRect(TMyRect& r, const TPageScale& s) {
  r.X = Scale32(r.X, s.Fx);
  r.Y = Scale32(r.Y, s.Fy);
  r.Width = Scale16(r.Width, s.Fx);
  r.Height = Scale16(r.Height, s.Fy);
}

// The object's coordinates and the page size they refer to change alike,
// so a record whose size was not the board's stays where it was drawn.
void ScaleDetail(TEventDetail& D, const TPageScale& s) {
  for (TMyPoint* p : {&D.osP, &D.oeP, &D.msP, &D.meP}) ScalePoint(*p, s);
  for (TMyRect* r : {&D.OriginRF, &D.BoundRF}) ScaleRect(*r, s);
  for (TGPPointF& p : D.mRPts) {
    p.X = static_cast<float>(Round(p.X * s.Fx));
    p.Y = static_cast<float>(Round(p.Y * s.Fy));
  }
  D.NoteWidth = Scale16(D.NoteWidth, s.Fx);
  D.NoteHeight = Scale16(D.NoteHeight, s.Fy);
}

// An eraser's square boxes grow with the larger factor, so that no sliver
// of what was rubbed out shows again.
double EraserFactor(const TPageScale& s) {
  return std::max(s.Fx, s.Fy);
}

// Scales every object, eraser stroke, erasure and snapshot by the factors
// of the page it lies on. Objects hidden by undo or an eraser are scaled
// too: they may come back, and must then fit their erasures and snapshots.
void ScaleDocument(const std::vector<TPageScale>& pages) {
  std::unordered_map<std::u16string, std::size_t> pageOf;
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) pageOf.try_emplace(RecordName(NoteFileList[i]), i);
  auto scaleOf = [&](const TEventMaster& EM) -> const TPageScale* {
    const auto it = pageOf.find(EM.NoteName);
    if (it == pageOf.end() || it->second >= pages.size() || !pages[it->second].Scaled) return nullptr;
    return &pages[it->second];
  };

  std::set<const TEventDetail*> scaledDetails;
  std::set<std::pair<int, uint16_t>> scaledStrokes;
  // The page of each object by its slot and EventID, for its snapshots.
  std::map<std::pair<int, uint16_t>, const TPageScale*> objectPage;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (const auto& EM : MasterLists[slot]) {
      if (!EM || EM->TouchIndex >= kSlotCount) continue;
      const bool object = IsObjectKind(EM->Kind);
      const bool eraser = EM->Kind == TEventKind::ekFreeEraser;
      if (!object && !eraser) continue;
      TEventDetail* D = FindEventDetail(EM.get());
      const TPageScale* s = scaleOf(*EM);
      if (!D || !s || !scaledDetails.insert(D).second) continue;
      const int owner = EM->TouchIndex;
      ScaleDetail(*D, *s);
      TDocumentEdits::Object(D);
      if (object) {
        objectPage.try_emplace({owner, D->EventID}, s);
        if (EM->Kind != TEventKind::ekFree && EM->Kind != TEventKind::ekBrush) continue;
        if (!scaledStrokes.insert({owner, D->EventID}).second) continue;
        for (TFreePenPoints& P : FreePenLists[owner])
          if (P.EventID == D->EventID) {
            ScalePoint(P.oP, *s);
            ScalePoint(P.mP, *s);
          }
        continue;
      }
      // A free-eraser stroke: its points, its size and what it cut from
      // each object it crossed, all on the eraser's page.
      D->PenWidth =
          static_cast<int16_t>(std::clamp<int64_t>(Round(D->PenWidth * EraserFactor(*s)), 0, 0x7FFF));
      for (const auto& Q : ErasePointsLists[owner])
        if (Q && Q->EventID == D->EventID) ScalePoint(Q->oP, *s);
      for (const auto& Sub : DetailSubLists[owner])
        if (Sub && Sub->EraseID == D->EventID) {
          ScaleRect(Sub->BoundRF, *s);
          Sub->Size = Scale16(Sub->Size, EraserFactor(*s));
        }
    }
  }
  // Snapshots hold an object's frame and points at one moment: they follow
  // the object.
  for (int slot = 0; slot < kSlotCount; ++slot)
    for (const auto& ME : ModifyEventLists[slot]) {
      if (!ME) continue;
      const auto it = objectPage.find({ME->TouchIndex, ME->DetailID});
      if (it == objectPage.end()) continue;
      ScaleRect(ME->BoundRF, *it->second);
      ScalePoint(ME->msP, *it->second);
      ScalePoint(ME->meP, *it->second);
    }
}

// Rewrites each page picture, and its cache picture, at the page's new size.
void ScalePagePictures(const std::vector<TPageScale>& pages) {
  std::set<std::u16string> done;
  for (std::size_t i = 0; i < pages.size() && i < NoteFileList.size(); ++i) {
    const TPageScale& s = pages[i];
    const std::u16string& entry = NoteFileList[i];
    if (!s.Scaled || !done.insert(entry).second) continue;
    TBitmap32 picture, scaled;
    scaled.SetSize(s.NewWidth, s.NewHeight);
    const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(entry);
    if (!picture.LoadFromFile(file)) {
      WriteTrace(u"AdaptToScreenSize: cannot read the page " + entry);
      continue;
    }
    picture.StretchDrawTo(scaled, 0, 0, s.NewWidth, s.NewHeight);
    if (!scaled.SaveToFile(file)) WriteTrace(u"AdaptToScreenSize: cannot write the page " + entry);
    if (i >= CacheNoteList.size() || !IsPlainFileName(CacheNoteList[i])) continue;
    const auto cache = std::filesystem::path(CacheArea) / std::filesystem::path(CacheNoteList[i]);
    // A page not drawn since the open is drawn at its new size when asked for.
    std::error_code missing;
    if (!std::filesystem::exists(cache, missing)) continue;
    TBitmap32 cached;
    if (!cached.LoadFromFile(cache)) {
      WriteTrace(u"AdaptToScreenSize: cannot read the cache image " + CacheNoteList[i]);
      continue;
    }
    cached.StretchDrawTo(scaled, 0, 0, s.NewWidth, s.NewHeight);
    if (!scaled.SaveToFile(cache))
      WriteTrace(u"AdaptToScreenSize: cannot write the cache image " + CacheNoteList[i]);
  }
}

}  // namespace

// ---------------------------------------------------------------- window state

void TLayout::SetWindowMode(int Kind) {
  for (TPngImageButton* b : {Board.Widgets().btnSwapMode, Board.Widgets().btnSwapModeLR}) {
    if (Kind == 2)
      Board.SetButtonSkin(b, u"WINMODEInteligent", u"WINMODEInteligent_Over", u"", u"WINMODEInteligent_Down");
    else
      Board.SetButtonSkin(b, u"WinMode", u"WinMode_Over", u"", u"WinMode_Down");
    b->Tag = Kind;
  }
  Board.LoadButtonHints();
  btnSwapModeClick();
}

void TLayout::btnSwapModeClick() {
  if (FClassState == TClassState::csNoteDraw) {
    if (FToolPosition == TToolPosition::fpFloating) SavedBoardPos = TPoint{Board.x(), Board.y()};
    SetClassState(TClassState::csWinMode);
  } else if (FClassState == TClassState::csWinMode) {
    SetClassState(TClassState::csNoteDraw);
  }
}

void TLayout::SetClassState(TClassState state) {
  // A new document writes csNoteDraw while the board draws: only a real
  // change of state moves windows.
  const TClassState previous = FClassState;
  if (state == previous) return;
  if (state == TClassState::csWinMode) {
    // The board steps aside only for a desktop-mode window that is there
    // to bring it back.
    Board.DesktopMode().EnterDesktopMode();
  } else if (state == TClassState::csNoteDraw) {
    FClassState = state;
    Board.DesktopMode().ReturnToNoteDraw();
  } else {
    FClassState = state;
  }
}

// ---------------------------------------------------------------- screens

void TLayout::WMDisplayChange(platform::TMessage&) {
  switch (FClassState) {
    case TClassState::csWinMode:
    case TClassState::csWinDraw:
      // The board follows on its return.
      FitDesktopWindow(Board);
      break;
    case TClassState::csNoteDraw:
      // Only a new size is worth rewriting every page; the bars still
      // follow the desktop.
      if (BoardBoundsOnScreen() == Board.geometry() && Board.width() == Board.OldFormWidth &&
          Board.height() == Board.OldFormHeight)
        PlaceToolBar();
      else
        AdaptToScreenSize();
      break;
    default:
      break;
  }
}

void TLayout::AdaptToScreenSize() {
  // Whatever happens, the cursor comes back and the board's size is what
  // the next change is measured from.
  struct TDone {
    TfrmCanvas& Board;
    explicit TDone(TfrmCanvas& board) : Board(board) { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TDone() {
      Board.OldFormWidth = Board.width();
      Board.OldFormHeight = Board.height();
      QGuiApplication::restoreOverrideCursor();
    }
  } done(Board);

  // 1.
  if (Board.CurrNote() >= 1) Board.Pages().MemBmpToCache(Board.CurrNote());
  // 2.
  const int oldW = Board.OldFormWidth, oldH = Board.OldFormHeight;
  Board.setGeometry(BoardBoundsOnScreen());
  const int newW = Board.width(), newH = Board.height();
  // 3. - 5.
  std::vector<TPageScale> pages;
  pages.reserve(NoteFileList.size());
  for (const std::u16string& entry : NoteFileList)
    pages.push_back(ScaleOfPage(entry, oldW, oldH, newW, newH));
  ScaleDocument(pages);
  ScalePagePictures(pages);
  Board.PageView().ForgetPageImages();
  // 6.
  if (!Board.PageView().MemBMP || CacheNoteList.empty()) Board.PageView().CreateMemBitmaps();
  Board.Pages().LoadCurrNote(false);
  Board.PageView().CreateSmoothObjects();
  // 7.
  PlaceToolBar();
  // 8.
  Board.PageView().EnsureBackBmp();
  Board.UpdateCanvas(true, true);
}

}  // namespace veltra
