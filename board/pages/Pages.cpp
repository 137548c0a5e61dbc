// The document's pages: a new document, the current page and its buttons,
// new pages from paper, moving between pages, and the page records.
#include "board/canvas/FloatWindows.h"
#include "board/pages/Pages.h"

#include "board/canvas/FormWidgets.h"
#include "board/menus/BoardMenus.h"
#include "board/render/PageView.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/uNoteList.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstring>
#include <stdexcept>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "board/uFloatMain.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/Resources.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"

namespace veltra {

using platform::TBitmap32;

namespace {

constexpr std::size_t kProjectDate1 = 520;
constexpr std::size_t kProjectDate2 = 528;
constexpr std::size_t kProjectNoteCount = 828;
constexpr std::size_t kMaxProjectName = 255;
constexpr int kKorean = 1042;
constexpr int kJapanese = 1041;
constexpr int kIconWarning = 48;

std::u16string UnreadablePageText(int page) {
  return u"The picture of page " + QString::number(page).toStdU16String() +
         u" cannot be read: the page shows blank with what was drawn on it.";
}

// The hourglass while a page is made; the cursor comes back however the
// operation ends.
struct TWaitCursor {
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A date-time as the project record stores it: days since 1899-12-30, the
// fraction the time of day.
double DateTimeValue(const QDateTime& t) {
  const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(t.date()));
  return days + t.time().msecsSinceStartOfDay() / 86'400'000.0;
}

void PutDouble(std::span<std::uint8_t> record, std::size_t offset, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void PutInt32(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The paper template of a page kind, looked up beside the program; the
// pictures may come as GIF or PNG.
std::optional<std::filesystem::path> TemplateFile(int Kind) {
  std::u16string_view name;
  switch (Kind) {
    case 2:
      name = u"BlackBoard";
      break;
    case 3:
      name = u"MusicNote";
      break;
    case 4:
      name = u"EnglishNote";
      break;
    case 5:
      name = LanguageID == kJapanese ? u"ManuScript_j" : u"ManuScript_k";
      break;
    case 6:
      name = u"GraphNote";
      break;
    default:
      return std::nullopt;
  }
  for (std::u16string_view ext : {u".gif", u".png"})
    if (auto file = platform::FindResourceFile(u"Paper/" + std::u16string(name) + std::u16string(ext)))
      return file;
  return std::nullopt;
}

std::u16string_view PagePrefix(int Kind) {
  if (Kind == 1) return u"w_";
  if (Kind == 2) return u"d_";
  return u"";
}

void SetEnabled(std::initializer_list<TPngImageButton*> buttons, bool enabled) {
  for (TPngImageButton* b : buttons)
    if (b) b->setEnabled(enabled);
}

}  // namespace

void TfrmCanvas::PrepareNew(const std::u16string& FileName) {
  SetClassState(TClassState::csNoteDraw);
  // Every object, the selection and the page and text lists go, and with
  // them the undo history that pointed at the objects.
  ResetEventLists();
  UndoRedoClear();
  NoteFileList.clear();
  CacheNoteList.clear();
  // The page files and cache images of the last document go with their folders.
  if (!InitTempPath()) throw std::runtime_error("Cannot Create Work Area!");
  CreateWorkAreas();
  FPageView->ForgetPageImages();
  CurrMediaPos = 0;
  FTools->FEventKind = TEventKind::ekFree;
  ChangePenWidthRes();
  FTools->FPenTrans = TPenTransparency::ptNormal;
  FTools->FPenColor = PenColorAt(AppInfo.PenColor);

  const bool onBoardBar = ToolPosition() == TToolPosition::fpBottom || ToolPosition() == TToolPosition::fpTop;
  const bool onFloatMenu = ToolPosition() == TToolPosition::fpLeft ||
                           ToolPosition() == TToolPosition::fpRight ||
                           ToolPosition() == TToolPosition::fpFloating;
  if (FileName.empty()) {
    if (onBoardBar) Menus().mnuSave->setEnabled(true);
    if (onFloatMenu && Floats().FloatMain) Floats().FloatMain->mnuSave->setEnabled(true);
    FPages->SetCurrNote(0);
    FPages->LoadNote(1);
    FPages->SetCurrNote(1);
    ProjectHeader.fill(0);
    const double now = DateTimeValue(QDateTime::currentDateTime());
    PutDouble(ProjectHeader, kProjectDate1, now);
    PutDouble(ProjectHeader, kProjectDate2, now);
    PutInt32(ProjectHeader, kProjectNoteCount, 1);
    ProjectState = TProjectState{};
  } else {
    ProjectState.Named = true;
    ProjectState.FileName = FileName.substr(0, kMaxProjectName);
    ProjectState.Modified = false;
    if (onBoardBar) Menus().mnuSave->setEnabled(false);
    if (onFloatMenu && Floats().FloatMain) Floats().FloatMain->mnuSave->setEnabled(false);
  }
}

TPages::TPages(TfrmCanvas& Board) : Board(Board) {}

// The window's forwards, by the names the tool bars, the floating windows
// and the menus call them.
int TfrmCanvas::CurrNote() const {
  return FPages->CurrNote();
}

void TfrmCanvas::LoadNote(int Kind) {
  FPages->LoadNote(Kind);
}

void TfrmCanvas::LoadImage() {
  FPages->LoadImage();
}

void TfrmCanvas::btnNextMouseUp() {
  FPages->btnNextMouseUp();
}

void TfrmCanvas::btnPrevMouseUp() {
  FPages->btnPrevMouseUp();
}

void TfrmCanvas::btnPaperListClick() {
  FPages->btnPaperListClick();
}

std::filesystem::path TPages::CurrentPageFile() const {
  if (FCurrNote < 1 || static_cast<std::size_t>(FCurrNote) > NoteFileList.size()) return {};
  const std::u16string& entry = NoteFileList[static_cast<std::size_t>(FCurrNote) - 1];
  // The page's record names its image; a page that lost its record is
  // still drawn from its own entry.
  const std::u16string stem = entry.substr(0, entry.rfind(u'.'));
  for (const auto& EM : MasterLists[0]) {
    if (EM && EM->NoteName == stem) {
      const std::u16string name = EM->NoteName + u".bmp";
      if (IsPlainFileName(name)) return std::filesystem::path(WorkArea) / std::filesystem::path(name);
      break;
    }
  }
  if (!IsPlainFileName(entry)) return {};
  return std::filesystem::path(WorkArea) / std::filesystem::path(entry);
}

void TPages::SetCurrNote(int Value) {
  TPageView& view = Board.PageView();
  TFormWidgets& W = Board.Widgets();
  FCurrNote = Value;
  SelectionList.clear();
  const int pages = static_cast<int>(NoteFileList.size());
  bool prev = true, next = true;
  if (Value == 1) {
    prev = false;
    next = pages > 1;
  } else if (Value == pages) {
    next = false;
  }
  SetEnabled({W.btnPrev, W.btnPrevLR}, prev);
  SetEnabled({W.btnNext, W.btnNextLR}, next);
  if (Board.Floats().FloatMain) {
    Board.Floats().FloatMain->btnPrev->SetEnabled(prev);
    Board.Floats().FloatMain->btnNext->SetEnabled(next);
  }

  if (Value > 0) {
    // Only plain and blackboard pages can be moved as a whole, except in Korean.
    const std::u16string name =
        static_cast<std::size_t>(Value) <= NoteFileList.size() ? NoteFileList[Value - 1] : std::u16string();
    const bool expandable = !name.empty() && (LanguageID == kKorean || name[0] == u'd' || name[0] == u'w');
    if (!expandable) {
      for (TPngImageButton* b : {W.btnSelect, W.btnSelectLR}) {
        Board.SetButtonSkin(b, u"Select", u"Select_Over", u"", u"Select_Down");
        b->Tag = 1;
      }
      W.btnSelect->SetHint(QString::fromStdU16String(Lang(u"Hint", 936)));
    }
  }
  if (view.MemBMP) view.ZoomBaseRect = TRect{0, 0, view.MemBMP->Width(), view.MemBMP->Height()};
  if (W.ScrollBox1) W.ScrollBox1->verticalScrollBar()->setValue(0);
}

void TPages::LoadCurrNote(bool ResetTool) {
  TPageView& view = Board.PageView();
  if (CacheNoteList.empty()) return;
  if (FCurrNote < 1 || static_cast<std::size_t>(FCurrNote) > CacheNoteList.size()) return;
  const std::u16string& name = CacheNoteList[static_cast<std::size_t>(FCurrNote) - 1];
  if (!view.MemBMP) view.MemBMP = std::make_unique<TBitmap32>();
  const std::filesystem::path cache = IsPlainFileName(name)
                                          ? std::filesystem::path(CacheArea) / std::filesystem::path(name)
                                          : std::filesystem::path();
  std::error_code ec;
  if (!cache.empty() && !std::filesystem::exists(cache, ec) && view.BGScale() == 1.0 && ShowUncachedPage()) {
    // Shown straight from its page picture; the cache image is written when
    // the page is left or asked for.
  } else if (cache.empty() || !view.MemBMP->LoadFromFile(CacheImageFile(FCurrNote))) {
    WriteTrace(u"LoadCurrNote: cannot read the cache image " + name);
    ShowBlankPage();
  }
  view.ZoomBaseRect = TRect{0, 0, view.MemBMP->Width(), view.MemBMP->Height()};
  view.CreateSmoothObjects();
  view.EnsureBackBmp();
  view.SetBGScale(view.BGScale());
  view.UpdateCanvas(false, false);
  if (ResetTool) Board.Tools().FEventKind = TEventKind::ekFree;
  // The undo history never reaches across a page change.
  Board.UndoRedoClear();
}

bool TPages::ShowUncachedPage() {
  TPageView& view = Board.PageView();
  if (static_cast<std::size_t>(FCurrNote) > NoteFileList.size()) return false;
  const std::filesystem::path file = CurrentPageFile();
  if (file.empty()) return false;
  // The picture decoded here is the one the redraw paints from.
  const platform::TGPImage* image = view.PageImage(file);
  if (!image) {
    ShowBlankPage();
    // The rest of the document is there; the user learns which page lost
    // its picture, once: leaving the page writes its cache image.
    WriteTrace(u"LoadCurrNote: cannot decode the page picture " + file.filename().u16string());
    Board.DisplayMsg(UnreadablePageText(FCurrNote), kIconWarning, 0);
    return true;
  }
  view.MemBMP->SetSize(std::max(1, static_cast<int>(image->GetWidth())),
                       std::max(1, static_cast<int>(image->GetHeight())));
  view.DrawBS();
  return true;
}

void TPages::ShowBlankPage() {
  TPageView& view = Board.PageView();
  // A page whose picture cannot be read shows as a blank page with its
  // objects, never as the page the bitmap held before.
  view.MemBMP->SetSize(std::max(1, Board.width()), std::max(1, Board.height()));
  view.MemBMP->Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
  view.ObjectPainter().DrawObjects(*view.MemBMP, FCurrNote - 1);
  ::veltra::DrawLogo(*view.MemBMP, AppInfo);
}

void TPages::AppendPageRecord(TEventKind Kind) {
  TFormWidgets& W = Board.Widgets();
  TPageView& view = Board.PageView();
  const std::optional<uint16_t> id = NextEventID(0);
  if (!id) {
    Board.DisplayMsg(std::u16string(kSlotFullMessage), 64, 0);
    return;
  }
  auto EM = std::make_unique<TEventMaster>();
  EM->Kind = Kind;
  if (FCurrNote >= 1 && static_cast<std::size_t>(FCurrNote) <= NoteFileList.size())
    EM->NoteName = RecordName(NoteFileList[static_cast<std::size_t>(FCurrNote) - 1]);
  EM->MediaPos = static_cast<float>(CurrMediaPos);
  EM->StrData = kNoStrData;
  EM->EventID = *id;
  EM->Scale = static_cast<float>(view.BGScale());
  EM->VScroll = W.ScrollBox1 ? static_cast<uint16_t>(W.ScrollBox1->verticalScrollBar()->value()) : 0;
  EM->HScroll =
      W.ScrollBox1 ? static_cast<uint16_t>(W.ScrollBox1->horizontalScrollBar()->value()) : 0;
  EM->TouchIndex = 0;
  EM->Group = TGUID{};
  MasterLists[0].push_back(std::move(EM));
}

void TPages::LoadNote(int Kind) {
  TPageView& view = Board.PageView();
  if (Kind < 1 || Kind > 6) return;
  if (Board.RefusedWhileImporting()) return;
  TWaitCursor wait;
  if (view.BGScale() != 1.0) Board.ZoomBackTo100();
  if (FCurrNote != 0) MemBmpToCache(FCurrNote);

  if (!view.MemBMP) view.MemBMP = std::make_unique<TBitmap32>();
  view.MemBMP->SetSize(std::max(1, Board.width()), std::max(1, Board.height()));
  // A missing template leaves the page in the note colour.
  view.MemBMP->Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
  if (Kind == 1) {
    ::veltra::DrawBGImage(*view.MemBMP, AppInfo);
  } else if (const auto file = TemplateFile(Kind)) {
    const platform::TGPBitmap paper(*file);
    platform::TGPGraphics G(*view.MemBMP);
    G.DrawImage(paper, 0, 0, static_cast<float>(view.MemBMP->Width()),
                static_cast<float>(view.MemBMP->Height()));
  }
  view.CreateSmoothObjects();

  const std::u16string name = FreeImageName(PagePrefix(Kind));
  if (FCurrNote == 0 || static_cast<std::size_t>(FCurrNote) == NoteFileList.size()) {
    NoteFileList.push_back(name);
  } else {
    InsertNote(name);
  }
  if (!view.MemBMP->SaveToFile(std::filesystem::path(WorkArea) / std::filesystem::path(name)))
    WriteTrace(u"LoadNote: cannot write the page file " + name);
  ::veltra::DrawLogo(*view.MemBMP, AppInfo);
  // The spotlight and the screen shade belong to the page left behind.
  if (frmSpot) frmSpot->Close();
  if (frmWarp) frmWarp->Close();

  SetCurrNote(FCurrNote + 1);
  // The page file just written holds this very picture: the blank page the
  // eraser uncovers is taken from it here instead of being read back.
  view.TakeBackgroundFromPage();
  AppendPageRecord(TEventKind::ekNoteChange);
  Board.SetModified();
  Board.Tools().FEventKind = TEventKind::ekFree;
  Board.UndoRedoClear();
  // The new page has its cache image at once, so that both page lists
  // always have an entry for every page.
  MemBmpToCache(FCurrNote);
  view.EnsureBackBmp();
  view.SetBGScale(view.BGScale());
  view.RefreshRect(TRect{0, 0, view.MemBMP->Width(), view.MemBMP->Height()});
}

void TPages::InsertNote(const std::u16string& FileName) {
  TPageView& view = Board.PageView();
  const std::size_t at = static_cast<std::size_t>(std::max(FCurrNote, 0));
  NoteFileList.insert(NoteFileList.begin() + static_cast<std::ptrdiff_t>(std::min(at, NoteFileList.size())),
                      FileName);
  CacheNoteList.insert(
      CacheNoteList.begin() + static_cast<std::ptrdiff_t>(std::min(at, CacheNoteList.size())), FileName);
  if (view.MemBMP &&
      !view.MemBMP->SaveToFile(std::filesystem::path(CacheArea) / std::filesystem::path(FileName)))
    WriteTrace(u"InsertNote: cannot write the cache image " + FileName);
}

void TPages::btnNextMouseUp() {
  TPageView& view = Board.PageView();
  if (isDrawing() || Board.ClassState() != TClassState::csNoteDraw) return;
  if (static_cast<std::size_t>(FCurrNote) >= NoteFileList.size()) return;
  if (view.BGScale() != 1.0) Board.ZoomBackTo100();
  MemBmpToCache(FCurrNote);
  SetCurrNote(FCurrNote + 1);
  AppendPageRecord(TEventKind::ekNoteChange);
  LoadCurrNote();
}

void TPages::btnPaperListClick() {
  if (isDrawing()) return;
  if (Board.RefusedWhileImporting()) return;
  Board.SetFormFloat();
  MemBmpToCache(FCurrNote);
  {
    TfrmNoteList list(&Board);
    // Deleting pages while a lesson is recorded would leave the recording
    // pointing at pages that are gone.
    if (Board.RecState() == TRecState::rcRecording || Board.RecState() == TRecState::rcPauseRecording)
      list.btnDel->hide();
    // The list is a working window, not a question: it is shown also under a
    // dialog script, whose answers go to the questions it asks.
    list.exec();
    if (list.ChosenNote >= 1 && static_cast<std::size_t>(list.ChosenNote) <= NoteFileList.size())
      SetCurrNote(list.ChosenNote);
  }
  // The page shown is recorded also when it did not change, so that a replay
  // shows the page the teacher looked at after the list.
  LoadCurrNote(false);
  AppendPageRecord(TEventKind::ekNoteChange);
  SetCurrNote(FCurrNote);
  Board.UnSetFormFloat();
}

void TPages::btnPrevMouseUp() {
  TPageView& view = Board.PageView();
  if (isDrawing() || Board.ClassState() != TClassState::csNoteDraw) return;
  if (FCurrNote <= 1) return;
  if (view.BGScale() != 1.0) Board.ZoomBackTo100();
  MemBmpToCache(FCurrNote);
  SetCurrNote(FCurrNote - 1);
  AppendPageRecord(TEventKind::ekNoteChange);
  LoadCurrNote();
}

}  // namespace veltra
