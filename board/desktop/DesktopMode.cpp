#include "board/canvas/FloatWindows.h"
#include "board/desktop/DesktopMode.h"

#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"

#include "board/layout/Layout.h"
#include "board/spot/SpotCommands.h"
#include "board/uPreviewVideo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

#include <filesystem>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/desktop/DesktopReplay.h"
#include "board/desktop/uWinMode.h"
#include "board/pictures/Pictures.h"
#include "board/uFloatMain.h"
#include "board/uGallery.h"
#include "board/uMenu.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "board/render/PageView.h"
#include "board/pages/Pages.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/WindowOrder.h"
#include "shared/uLang.h"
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

// The picture encoded in memory and written whole or not at all: a full
// disk leaves no cut page file behind.
bool WriteWhole(const QImage& picture, const std::filesystem::path& file, const char* format) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format)) return false;
  }
  QSaveFile out(QString::fromStdU16String(file.u16string()));
  // The flush is checked itself: a commit does not hear of a buffered
  // write that failed.
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit();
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

// What the teacher is told when a capture made no page.
std::u16string FaultText(TCaptureFault fault) {
  if (fault == TCaptureFault::NoPicture) return Lang(u"Messages", 323);
  QString text = QString::fromStdU16String(Lang(u"Messages", 324));
  text.replace(QStringLiteral("%s"), QString::fromStdU16String(WorkArea));
  return text.toStdU16String();
}

void FinishCapture(TfrmCanvas& Board, int savedLeft) {
  // The page shown before, to be given back when no page is made.
  platform::TBitmap32 shown, shownBack;
  if (Board.PageView().MemBMP) shown.Assign(*Board.PageView().MemBMP);
  if (Board.PageView().BackBmp) shownBack.Assign(*Board.PageView().BackBmp);

  TCaptureFault fault = TCaptureFault::None;
  const std::u16string Name = DesktopCapture(Board, &fault);
  const std::filesystem::path file = std::filesystem::path(WorkArea) / std::filesystem::path(Name);
  bool made = !Name.empty() && IsGoodPageFile(file);
  // The strokes drawn over the desktop go onto the page, or there is no
  // page: one without them would lose what the teacher wrote.
  if (made && !WinMasterList.empty() && Board.PageView().MemBMP) {
    platform::TBitmap32 page, back;
    made = page.LoadFromFile(file);
    if (made) {
      back.Assign(page);
      ReplayDesktopDrawing(page, back,
                           TDesktopDrawing{WinMasterList, WinDetailList, WinFreePenList, WinEraserPointList});
      made = ReplaceFile(page, file) && Board.PageView().MemBMP->LoadFromFile(file);
    }
    if (made) {
      ::veltra::DrawLogo(*Board.PageView().MemBMP, AppInfo);
    } else {
      WriteTrace(u"DoCapture: cannot write the page " + Name);
      fault = TCaptureFault::NotWritten;
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  }
  // 6.
  if (made) Board.show();
  if (Board.ToolPosition() == TToolPosition::fpFloating) {
    if (Board.Floats().FloatMain) Board.Floats().FloatMain->move(savedLeft, Board.Floats().FloatMain->y());
  } else if (Board.ToolPosition() != TToolPosition::fpMulti && Board.ToolPosition() != TToolPosition::fpNone) {
    Board.move(savedLeft, Board.y());
  }
  if (!made) {
    // No page: the teacher hears why and stays in the desktop mode with
    // what was drawn over the desktop, to try again or go back.
    WriteTrace(u"DoCapture: the screen could not be taken; no page was made");
    if (Board.PageView().MemBMP && !shown.Empty()) Board.PageView().MemBMP->Assign(shown);
    if (Board.PageView().BackBmp && !shownBack.Empty()) Board.PageView().BackBmp->Assign(shownBack);
    Board.DisplayMsg(FaultText(fault == TCaptureFault::None ? TCaptureFault::NotWritten : fault),
                     platform::MB_ICONERROR, platform::MB_OK);
    if (frmWinMode && Board.ClassState() == TClassState::csWinMode) {
      frmWinMode->ReturnAfterFailedCapture();
      return;
    }
    Board.show();
    Board.SetClassState(TClassState::csNoteDraw);
    Board.btnFigureClick();
    return;
  }
  WinMasterList.clear();
  WinDetailList.clear();
  WinFreePenList.clear();
  WinEraserPointList.clear();
  if (static_cast<std::size_t>(Board.CurrNote()) == NoteFileList.size())
    NoteFileList.push_back(Name);
  else
    Board.Pages().InsertNote(Name);
  Board.Pages().SetCurrNote(Board.CurrNote() + 1);
  Board.Pages().AppendPageRecord(TEventKind::ekNoteChange);
  Board.UndoRedoClear();
  // The new page has its cache image at once, so that both page lists
  // always have an entry for every page.
  Board.Pages().MemBmpToCache(Board.CurrNote());
  Board.PageView().EnsureBackBmp();
  Board.SetModified();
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
  link.Choose = [board](std::u16string_view Msg, const std::vector<std::u16string>& Buttons) {
    if (!board) return 2;
    return platform::MessageBox(board, Msg, u"Veltra",
                                platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL | platform::MB_TOPMOST,
                                Buttons);
  };
  link.Tell = [board](std::u16string_view Msg) {
    if (board) board->DisplayMsg(std::u16string(Msg), platform::MB_ICONERROR, platform::MB_OK);
  };
  link.InsertPicture = [board](const std::u16string& File) {
    if (!board) return;
    if (board->AddImageFile(-1, -1, File)) board->DesktopMode().SelCaptured = true;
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
  if (Board.Pictures().frmGallery && Board.Pictures().frmGallery->isVisible()) {
    GalleryWasVisible = true;
    Board.Pictures().frmGallery->close();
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
      if (Board.Floats().FloatMain) {
        savedLeft = Board.Floats().FloatMain->x();
        Board.Floats().FloatMain->move(-10000, Board.Floats().FloatMain->y());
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

std::u16string DesktopCapture(TfrmCanvas& Board, TCaptureFault* fault) {
  TCaptureFault unused = TCaptureFault::None;
  TCaptureFault& why = fault ? *fault : unused;
  why = TCaptureFault::NotWritten;
  try {
    // 1.
    if (Board.BGScale() != 1.0) Board.ZoomBackTo100();
    Board.Pages().MemBmpToCache(Board.CurrNote());
    if (!Board.PageView().MemBMP || Board.PageView().MemBMP->Empty()) return {};
    const int w = Board.PageView().MemBMP->Width(), h = Board.PageView().MemBMP->Height();
    // 2.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
      why = TCaptureFault::NoPicture;
      return {};
    }
    QImage shot = screen->grabWindow(0, 0, 0, w, h).toImage().convertToFormat(QImage::Format_ARGB32);
    if (shot.isNull()) {
      why = TCaptureFault::NoPicture;
      return {};
    }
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
    if (!WriteWhole(shot, file, "BMP") || !IsGoodPageFile(file) ||
        !Board.PageView().MemBMP->LoadFromFile(file)) {
      std::error_code ec;
      std::filesystem::remove(file, ec);
      return {};
    }
    // 4.
    if (!Board.PageView().BackBmp) Board.PageView().BackBmp = std::make_unique<platform::TBitmap32>();
    Board.PageView().BackBmp->Assign(*Board.PageView().MemBMP);
    // 6.
    ::veltra::DrawLogo(*Board.PageView().MemBMP, AppInfo);
    why = TCaptureFault::None;
    return Name;
  } catch (const std::exception& e) {
    WriteTrace(u"DesktopCapture: " + QString::fromUtf8(e.what()).toStdU16String());
    return {};
  }
}

// ---------------------------------------------------------------- the stay

TDesktopMode::TDesktopMode(TfrmCanvas& Board) : Board(Board) {}

void TDesktopMode::EnterDesktopMode() {
  const int kind = Board.Widgets().btnSwapMode->Tag == 2 ? 2 : 1;
  if (Board.BGScale() != 1.0) {
    if (Board.Hooks.SetZoom)
      Board.Hooks.SetZoom(4);
    else
      Board.ZoomBackTo100();
  }
  // The window that brings the board back comes first.
  if (!OpenDesktopWindow(Board, kind)) {
    WriteTrace(u"EnterDesktopMode: the desktop-mode window could not be made");
    return;
  }
  Board.Layout().StoreClassState(TClassState::csWinMode);
  Board.hide();
  if (Board.Floats().FloatMain) Board.Floats().FloatMain->hide();
  if (frmMenu) frmMenu->Close();
  if (frmPreviewVideo && frmPreviewVideo->isVisible()) {
    frmPreviewVideo->hide();
    ViewPreviewVideo = true;
  }
  if (Board.ToolPosition() == TToolPosition::fpFloating) Board.CloseFloatingSubWindows();
  if (Board.Pictures().frmGallery && Board.Pictures().frmGallery->isVisible()) {
    GalleryWasVisible = true;
    Board.Pictures().frmGallery->close();
  }
  Board.SpotCommands().CloseSpotAndWarp();
  if (frmWinMode) platform::RaiseWindow(frmWinMode);
  SendDriverNotice(kind == 2 ? 1 : 0);
}

void TDesktopMode::ReturnToNoteDraw() {
  // A change of the screens while the board was away is taken first; the
  // return then goes on as any other.
  const bool screenChanged =
      Board.Layout().BoardBoundsOnScreen().size() != QSize(Board.OldFormWidth, Board.OldFormHeight);
  CloseDesktopWindow();
  try {
    if (Board.BGScale() != 1.0) {
      if (Board.Hooks.SetZoom)
        Board.Hooks.SetZoom(4);
      else
        Board.ZoomBackTo100();
    }
    Board.show();
    if (screenChanged) Board.Layout().AdaptToScreenSize();
    // The programs the teacher used meanwhile may stand above the board's
    // old place; without a window manager only a raise brings it back in
    // front of them, with its own windows above it, and the keys to it.
    platform::RaiseWindowGroup(&Board);
    Board.activateWindow();
    switch (Board.ToolPosition()) {
      case TToolPosition::fpFloating:
        if (Board.Floats().FloatMain) {
          Board.Floats().FloatMain->show();
          platform::RaiseWindow(Board.Floats().FloatMain.get());
        }
        break;
      default:
        break;
    }
    if (Board.ToolPosition() == TToolPosition::fpFloating) Board.move(SavedBoardPos.X, SavedBoardPos.Y);
    if (GalleryWasVisible) {
      GalleryWasVisible = false;
      if (Board.Pictures().frmGallery) {
        Board.Pictures().frmGallery->show();
        platform::RaiseWindow(Board.Pictures().frmGallery.get());
      }
    }
    if (SelCaptured) {
      Board.SetEventKind(TEventKind::ekSelect);
      if (Board.PageView().MemBMP && !MasterLists[0].empty())
        AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(),
                     MasterLists[0].back().get());
      SelCaptured = false;
    } else {
      Board.ChangePenKind(1);
      Board.Widgets().btnFigure->Tag = 1;
    }
    QCoreApplication::processEvents();
    Board.UpdateCanvas(true, true);
    if (frmPreviewVideo && ViewPreviewVideo) {
      frmPreviewVideo->show();
      ViewPreviewVideo = false;
    }
    SendDriverNotice(0);
  } catch (const std::exception& e) {
    // The board stays up whatever a step could not do.
    WriteTrace(u"ReturnToNoteDraw: " + QString::fromUtf8(e.what()).toStdU16String());
  }
}

void TDesktopMode::SendDriverNotice(std::int64_t LParam) {
  if (Board.DriverHandle != 0)
    platform::SendMessage(Board.DriverHandle, WM_OMNEL_BOARD, Board.Handle(), LParam);
}

}  // namespace veltra
