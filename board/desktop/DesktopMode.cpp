#include "board/desktop/DesktopMode.h"

#include "board/uCanvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <filesystem>

#include "board/canvas/PageNames.h"
#include "board/desktop/DesktopReplay.h"
#include "board/desktop/uWinMode.h"
#include "board/uFloatMain.h"
#include "board/uGallery.h"
#include "board/uMenu.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "platform/Messages.h"
#include "platform/WindowOrder.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

bool gCaptureRunning = false;

// The time the hidden windows get to leave the screen before it is taken.
constexpr int kClearScreenMs = 500;

bool IsGoodPageFile(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 && !ec;
}

QRect WindowBounds(TfrmCanvas& Board) {
  const platform::TScreenMetrics s = Board.Screen();
  const bool dual = s.MonitorCount > 1 && AppInfo.UseDual;
  return QRect(0, 0, dual ? s.DesktopWidth : s.Width, s.Height);
}

// The page file written beside itself first, so that a failed write leaves
// the screenshot as it was.
bool ReplaceFile(const platform::TBitmap32& page, const std::filesystem::path& file) {
  std::filesystem::path temp = file;
  temp += u".new.bmp";
  if (!page.SaveToFile(temp)) return false;
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

void FinishCapture(TfrmCanvas& Board, int savedLeft) {
  const std::u16string Name = DesktopCapture(Board);
  // 6.
  Board.show();
  if (Board.ToolPosition() == TToolPosition::fpFloating) {
    if (Board.FloatMain) Board.FloatMain->move(savedLeft, Board.FloatMain->y());
  } else if (Board.ToolPosition() != TToolPosition::fpMulti && Board.ToolPosition() != TToolPosition::fpNone) {
    Board.move(savedLeft, Board.y());
  }
  // 7.
  const std::filesystem::path file = std::filesystem::path(WorkArea) / std::filesystem::path(Name);
  if (!Name.empty() && IsGoodPageFile(file)) {
    if (!WinMasterList.empty() && Board.MemBMP) {
      platform::TBitmap32 page, back;
      if (page.LoadFromFile(file)) {
        back.Assign(page);
        ReplayDesktopDrawing(page, back,
                             TDesktopDrawing{WinMasterList, WinDetailList, WinFreePenList, WinEraserPointList});
        if (!ReplaceFile(page, file)) WriteTrace(u"DoCapture: cannot write the page " + Name);
        if (Board.MemBMP->LoadFromFile(file)) Board.DrawLogo(*Board.MemBMP);
      }
    }
    WinMasterList.clear();
    WinDetailList.clear();
    WinFreePenList.clear();
    WinEraserPointList.clear();
    if (static_cast<std::size_t>(Board.CurrNote()) == NoteFileList.size())
      NoteFileList.push_back(Name);
    else
      Board.InsertNote(Name);
    Board.SetCurrNote(Board.CurrNote() + 1);
    Board.AppendPageRecord(TEventKind::ekNoteChange);
    Board.UndoRedoClear();
    // The new page has its cache image at once, so that both page lists
    // always have an entry for every page.
    Board.MemBmpToCache(Board.CurrNote());
    Board.EnsureBackBmp();
    Board.SetModified();
  } else {
    WriteTrace(u"DoCapture: the screen could not be taken; no page was made");
  }
  // 8.
  Board.SetClassState(TClassState::csNoteDraw);
  Board.btnFigureClick();
}

}  // namespace

TfrmWinMode* OpenDesktopWindow(TfrmCanvas& Board, int Tag) {
  CloseDesktopWindow();
  TWinModeBoard link;
  QPointer<TfrmCanvas> board(&Board);
  link.DoCapture = [board] {
    if (board) DoCapture(*board, false);
  };
  link.BackToBoard = [board] {
    if (board) board->SetClassState(TClassState::csNoteDraw);
  };
  link.Ask = [board](std::u16string_view Msg, int Buttons) {
    return board ? board->DisplayMsg(std::u16string(Msg), 32, Buttons) : 2;
  };
  link.InsertPicture = [board](const std::u16string& File) {
    if (!board) return;
    if (board->AddImageFile(-1, -1, File)) board->SelCaptured = true;
  };
  link.CloseProgram = [board] {
    if (board) platform::SendMessage(board->Handle(), platform::WM_USER + 1002, 0, 0);
  };
  link.Screen = [board] { return board ? board->Screen() : platform::CurrentScreenMetrics(); };
  link.UseDual = [] { return AppInfo.UseDual; };
  link.PenColor = [board] { return board ? board->PenColor() : PenColors[0]; };
  link.SetPenColor = [board](TColor c) {
    if (board) board->SetPenColor(c);
  };
  link.ChangePenWidthRes = [board] {
    if (board) board->ChangePenWidthRes();
  };
  link.ConfirmAllEraser = [] { return AppInfo.ConfirmAllEraser; };
  auto* window = new TfrmWinMode(std::move(link), Tag);
  // The window goes with the board at the latest.
  QObject::connect(&Board, &QObject::destroyed, window, [window] { delete window; });
  window->setGeometry(WindowBounds(Board));
  window->FormSetting();
  window->tmrTopMost->start();
  window->show();
  platform::RaiseWindow(window);
  return window;
}

void CloseDesktopWindow() {
  if (!frmWinMode) return;
  TfrmWinMode* window = frmWinMode;
  frmWinMode = nullptr;
  window->CloseByBoard();
  window->deleteLater();
}

void FitDesktopWindow(TfrmCanvas& Board) {
  if (!frmWinMode) return;
  frmWinMode->setGeometry(WindowBounds(Board));
  frmWinMode->show();
  platform::RaiseWindow(frmWinMode);
  frmWinMode->AlignBtns();
}

bool CaptureRunning() {
  return gCaptureRunning;
}

void DoCapture(TfrmCanvas& Board, bool) {
  if (gCaptureRunning) return;
  gCaptureRunning = true;
  // 1.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // 2.
  if (frmMenu) frmMenu->Close();
  Board.hide();
  if (frmWinMode) frmWinMode->CloseByBoard();
  if (Board.frmGallery && Board.frmGallery->isVisible()) {
    GalleryWasVisible = true;
    Board.frmGallery->close();
  }
  if (frmSpot && frmSpot->isVisible()) {
    SpotWasOpen = true;
    frmSpot->Close();
  }
  if (frmWarp && frmWarp->isVisible()) {
    WarpWasOpen = true;
    frmWarp->Close();
  }
  // 3.
  int savedLeft = 0;
  switch (Board.ToolPosition()) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      savedLeft = Board.x();
      Board.move(-10000, Board.y());
      break;
    case TToolPosition::fpFloating:
      if (Board.FloatMain) {
        savedLeft = Board.FloatMain->x();
        Board.FloatMain->move(-10000, Board.FloatMain->y());
      }
      break;
    default:
      break;
  }
  // 4. The rest once the screen is clear; the board keeps its events
  // meanwhile.
  QPointer<TfrmCanvas> board(&Board);
  QTimer::singleShot(kClearScreenMs, &Board, [board, savedLeft] {
    struct TDone {
      ~TDone() {
        gCaptureRunning = false;
        QGuiApplication::restoreOverrideCursor();
      }
    } done;
    if (board) FinishCapture(*board, savedLeft);
  });
}

std::u16string DesktopCapture(TfrmCanvas& Board) {
  try {
    // 1.
    if (Board.BGScale() != 1.0) Board.ZoomBackTo100();
    Board.MemBmpToCache(Board.CurrNote());
    if (!Board.MemBMP || Board.MemBMP->Empty()) return {};
    const int w = Board.MemBMP->Width(), h = Board.MemBMP->Height();
    // 2.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    QImage shot = screen->grabWindow(0, 0, 0, w, h).toImage().convertToFormat(QImage::Format_ARGB32);
    if (shot.isNull()) return {};
    if (shot.size() != QSize(w, h)) {
      QImage full(w, h, QImage::Format_ARGB32);
      full.fill(Qt::black);
      QPainter(&full).drawImage(0, 0, shot);
      shot = full;
    }
    // 3. A translucent dark frame, 15 pixels of it inside each edge.
    {
      QPainter p(&shot);
      p.setPen(QPen(QColor(82, 84, 84, 150), 30, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(0, 0, w, h));
    }
    // 5. (before 4: the page file is what the board's bitmaps are read from)
    const std::u16string Name = FreeImageName(u"");
    const std::filesystem::path file = std::filesystem::path(WorkArea) / std::filesystem::path(Name);
    if (!shot.save(QString::fromStdU16String(file.u16string()), "BMP") || !IsGoodPageFile(file)) {
      std::error_code ec;
      std::filesystem::remove(file, ec);
      return {};
    }
    if (!Board.MemBMP->LoadFromFile(file)) return {};
    // 4.
    if (!Board.BackBmp) Board.BackBmp = std::make_unique<platform::TBitmap32>();
    Board.BackBmp->Assign(*Board.MemBMP);
    // 6.
    Board.DrawLogo(*Board.MemBMP);
    return Name;
  } catch (const std::exception& e) {
    WriteTrace(u"DesktopCapture: " + QString::fromUtf8(e.what()).toStdU16String());
    return {};
  }
}

}  // namespace veltra
