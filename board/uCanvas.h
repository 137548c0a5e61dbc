// TfrmCanvas: the board window. It owns the document (per pointer slot the
// event lists, the selection, clipboard, undo and redo lists and the page
// lists), the memory bitmaps, the tool bars and the board's timers, and it is
// the window every tool window, dialog and peer process talks to (class name
// "TfrmCanvas"). Its implementation is split by concern under board/canvas/.
#pragma once

#include "board/canvas/PageRender.h"
#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "shared/PngImageButton.h"
#include "shared/uEvent_43.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"
#include "shared/uTypes.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace veltra {

class TfrmSplash;
class TfrmFloatColor;
class TfrmFloatPen;
class TfrmFloatFigure;
class TfrmFloatEraser;
class TfrmFloatNote;
class TfrmFloatRec;
class TfrmFloatZoom;
class TfrmFloatMain;
class TPaintBox;

constexpr int kPointerSlots = 10;

// Message numbers the board answers besides the system ones.
constexpr std::uint32_t WM_CLOSE_BOARD = platform::WM_USER + 1002;  // 2026: the desktop-mode window closed
constexpr std::uint32_t WM_PLAYER_CLOSED = platform::WM_USER + 103;
constexpr std::uint32_t WM_OMNEL_BOARD = 2024;  // to the pointer driver's window

// Where the board finds what lies outside it; the program uses the defaults,
// tests point them at their own folders.
struct TCanvasEnvironment {
  std::filesystem::path SettingsFolder;  // empty: <documents>/Veltra
  std::filesystem::path ProgramFolder;   // empty: the executable's folder
};

// The language whose texts and fonts stand for a language id.
int SupportedLanguageID(int id);

class TfrmCanvas : public QWidget, public platform::TMessageWindow {
 public:
  // Makes the window and runs FormCreate; the first show runs FormShow.
  explicit TfrmCanvas(std::vector<std::u16string> commandLine, TCanvasEnvironment environment = {});
  ~TfrmCanvas() override;

  // Life of the board window.
  void FormCreate();
  void ChooseLanguage();
  void ApplyLanguage(int id);
  void FormShow();
  void OpenStartupProject();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void ReleaseBoard();
  void mnuCloseClick();

  // Window messages of the whole window.
  void WMActivate(platform::TMessage& message);
  void WMActivateApp(platform::TMessage& message);
  void WMCloseBoard(platform::TMessage& message);
  void WMCopyData(platform::TMessage& message);

  // The board's message box: caption "Veltra"; DlgType 64 information, 32
  // question, 48 warning, 16 error; ButtonType 0 OK, 1 OK/Cancel, 3
  // Yes/No/Cancel, 4 Yes/No; result 1 OK, 2 Cancel, 6 Yes, 7 No.
  int DisplayMsg(const std::u16string& Msg, int DlgType, int ButtonType);

  void mnuKORClick(QAction* item);
  void LoadMenuCaptions();
  void LoadButtonHints();

  // Page scale, memory bitmaps and the copy to the screen.
  void SetBGScale(double scale);
  [[nodiscard]] double BGScale() const { return FBGScale; }
  // Makes MemBMP and BackBmp at the board's size in the note colour and
  // binds the drawing objects to MemBMP.
  void CreateMemBitmaps();
  void CreateMemBmp() { CreateMemBitmaps(); }
  // Binds the slots' graphics objects, smoothing pens and splines to the
  // present MemBMP; after every creation or resize of MemBMP.
  void CreateSmoothObjects();
  // Copies the rectangle (page coordinates at 100 %) of MemBMP to the
  // screen, then the selection frames and the page number over it.
  void RefreshRect(const TRect& rect);
  // The whole surface from MemBMP, with the overlays.
  void pbPaint();
  // Optional full redraw, then the visible area to the screen; Refresh
  // paints it before returning.
  void UpdateCanvas(bool Redraw, bool Refresh);
  void WriteCurrPaper();
  void RemoveCurrPaper();
  void DrawSelectionOutline();

  // Painting of the page and its objects.
  void DrawBS();
  void DrawObject(const TEventMaster& EM, platform::TBitmap32& Bmp, int NoteIndex);
  void DrawBackground(platform::TBitmap32& Bmp, const TEventMaster& EM);
  void DrawBGImage(platform::TBitmap32& Bmp);
  void DrawLogo(platform::TBitmap32& Bmp);
  void DrawObjectDot(platform::TBitmap32& Bmp, int X, int Y, const TEventDetail& ED);
  void DrawToolDot(platform::TBitmap32& Bmp, int X, int Y);
  void DrawLightPenStroke(const TEventDetail& Detail, int Slot);
  // Keeps BackBmp the current page's background (page image and logo) at
  // MemBMP's size; rebuilt when the page, its file, the zoom, the size or
  // the logo changed.
  void EnsureBackBmp();

  // Pages of the document.
  [[nodiscard]] int CurrNote() const { return FCurrNote; }
  void SetCurrNote(int Value);
  // Shows the current page from its cache image; ResetTool makes the pen the tool again.
  void LoadCurrNote(bool ResetTool = true);
  void MemBmpToCache(int iNote);
  void LoadNote(int Kind);
  void InsertNote(const std::u16string& FileName);
  void ChangeBackground(const std::u16string& Filename);
  void LoadImage();
  void btnNextMouseUp();
  void btnPrevMouseUp();
  // Rebuilds every cache image from the page files and the objects;
  // Progress, when given with ShowProgress, hears each page's number as it
  // is made and 0 at the end.
  void RebuildNoteCache(bool ShowProgress, const std::function<void(int)>& Progress = {});
  void RefreshPlainPages();
  // Appends a page record of the kind (ekNoteChange, ekZoom, ...) naming
  // the current page to the master list of slot 0.
  void AppendPageRecord(TEventKind Kind);
  // Back to 100 %: what every page operation does first while zoomed.
  void ZoomBackTo100();

  // Tool bar and window state.
  void SetToolPosition(TToolPosition position);
  TToolPosition ToolPosition() const { return FToolPosition; }
  void SetClassState(TClassState state);
  TClassState ClassState() const { return FClassState; }
  void SetFormFloat();
  void UnSetFormFloat();
  void SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                     std::u16string_view disabled, std::u16string_view pressed);
  void ChangePenWidthRes();

  // Document, files and recording.
  void PrepareNew(const std::u16string& FileName);
  void OpenDoc(const std::u16string& FileName);
  bool ConfirmSave(bool ConfirmClose);
  bool SaveDocAs(const std::u16string& Title);
  bool mnuSaveClick();
  void IgnoreVLTRecording();
  TRecState RecState() const { return FRecState; }
  void StartUpdateCheck();
  void ShowTiffImportWaiting();

  // Tool state read by the page and drawing code; their setters, with the
  // buttons they dress, belong to the tool bar.
  TEventKind FEventKind = TEventKind::ekFree;
  TColor FPenColor = 0;  // Windows colour value
  TPenTransparency FPenTrans = TPenTransparency::ptNormal;
  [[nodiscard]] TEventKind EventKind() const { return FEventKind; }
  [[nodiscard]] TColor PenColor() const { return FPenColor; }
  [[nodiscard]] TPenTransparency PenTrans() const { return FPenTrans; }

  // Fields of the form.
  bool FirstShow = true;
  bool bMouseDrawing = false;
  std::array<int, kPointerSlots> VTouchIndex{};
  int trNum = -1;
  int OldFormWidth = 0, OldFormHeight = 0;
  int FreeEraserSize = 30;
  double FBGScale = 1.0;
  std::unique_ptr<platform::TBitmap32> MemBMP;
  std::unique_ptr<platform::TBitmap32> BackBmp;
  std::unique_ptr<TSpline> BoardSpline;
  int FCurrNote = 0;
  // The page bitmap at 100 %: (0, 0, width, height) of MemBMP when a page is shown.
  TRect ZoomBaseRect;
  // The four corners of the group frame of a selection of several objects.
  std::array<TPoint, 4> oSelsObjPts{}, mSelsObjPts{};
  // Draws the selection frames over pb; set by the selection code.
  std::function<void()> OnDrawSelectionFrames;
  // Per pointer slot the live drawing objects, bound to MemBMP.
  std::array<std::unique_ptr<platform::TGPGraphics>, kPointerSlots> SlotGraphics;
  std::array<std::unique_ptr<TSmoothPen>, kPointerSlots> SmoothPens;
  std::array<std::unique_ptr<TSpline>, kPointerSlots> Splines;
  std::unique_ptr<platform::TGPGraphics> BoardGraphics;
  std::array<TGPPoint, kPointerSlots> ObjectStartPoints{}, ObjectEndPoints{};
  TPoint PrevErasePoint;
  platform::TTimer tmrGesture;
  std::unique_ptr<platform::TTimer> tmrPlayer1;
  std::unique_ptr<platform::TTimer> tmrPlayer2;
  std::u16string PrevDefaultPrinter;

  // The floating tool windows, made at the first show and owned here.
  std::unique_ptr<TfrmFloatColor> FloatColor;
  std::unique_ptr<TfrmFloatPen> FloatPen;
  std::unique_ptr<TfrmFloatFigure> FloatFigure;
  std::unique_ptr<TfrmFloatEraser> FloatEraser;
  std::unique_ptr<TfrmFloatNote> FloatNote;
  std::unique_ptr<TfrmFloatRec> FloatRec;
  std::unique_ptr<TfrmFloatZoom> FloatZoom;
  std::unique_ptr<TfrmFloatMain> FloatMain;

  // Widgets of the form.
  QScrollArea* ScrollBox1;
  TPaintBox* pb;  // the page on the screen: shows MemBMP and the overlays
  QWidget* pnlHorizontal;
  QWidget* pnlVertical;
  QLabel* img1;
  QLabel* img2;
  QLabel* Image1;
  QLabel* Image2;
  std::array<QLabel*, 8> BarImages{};  // Image3..Image6, Image8..Image11

  QMenu* mnuMain;
  QAction* mnuNew;
  QAction* mnuOpen;
  QAction* mnuSave;
  QAction* mnuSaveas;
  QAction* mnuSaveNote;
  QAction* mnuPrintNote;
  QAction* mnuTools;
  QAction* mnuSpotlight;
  QAction* mnuVk;
  QAction* mnuWarpScreen;
  QAction* mnuPosition;
  QAction* mnuLeft;
  QAction* mnuRight;
  QAction* mnuTop;
  QAction* mnuBottom;
  QAction* mnuFloating;
  QAction* mnuSwapMode;
  QAction* mnuConfig;
  QAction* mnuClose;
  QAction* N6;
  QAction* N8;
  QAction* mnuSendFile;
  QAction* mnuMultiUser;
  QAction* mnuMultiUser2;
  QAction* mnuMultiUser3;
  QAction* mnuMultiUser4;
  QAction* mnuLanguage;
  QAction* mnuGesture;
  std::vector<QAction*> LanguageItems;  // data() holds the language id

  QMenu* mnuPopup;
  QAction* mnuCut;
  QAction* mnuCopy;
  QAction* mnuPaste;
  QAction* mnuDelete;
  QAction* mnuSelectAll;
  QAction* mnuBtF;
  QAction* mnuStB;
  QAction* mnuBF;
  QAction* mnuSB;
  QAction* mnuReset;
  QAction* mnuGroup;
  QAction* mnuUngroup;

  // Tool buttons: every tool stands on the horizontal bar and, as its "LR"
  // twin, on the vertical bar.
  TPngImageButton *btnPaper, *btnPaperLR;
  TPngImageButton *btnSwapMode, *btnSwapModeLR;
  TPngImageButton *btnEraser, *btnEraserLR;
  TPngImageButton *btnPrev, *btnPrevLR;
  TPngImageButton *btnNext, *btnNextLR;
  TPngImageButton *btnPaperList, *btnPaperListLR;
  TPngImageButton *btnUndo, *btnUndoLR;
  TPngImageButton *btnRedo, *btnRedoLR;
  TPngImageButton *btnRec, *btnRecLR;
  TPngImageButton *btnStop, *btnStopLR;
  TPngImageButton *btnViewVideo, *btnViewVideoLR;
  TPngImageButton *btnWidth, *btnWidthLR;
  TPngImageButton *btnPenTrans, *btnPenTransLR;
  TPngImageButton *btnSelect, *btnSelectLR;
  TPngImageButton *btnZoom, *btnZoomLR;
  TPngImageButton *btnColor, *btnColorLR;
  TPngImageButton *btnFigure, *btnFigureLR;
  std::array<TPngImageButton*, 4> btnFigureUserUp{};   // btnFigureUser1Up .. btnFigureUser4Up
  std::array<TPngImageButton*, 4> btnEraserUser{};     // btnEraserUser1 .. 4
  std::array<TPngImageButton*, 4> btnRectEraserUser{}; // btnRectEraserUser1 .. 4

  const TCanvasEnvironment& Environment() const { return FEnvironment; }
  const std::filesystem::path& SettingsDir() const { return FSettingsFolder; }
  const std::filesystem::path& ProgramDir() const { return FProgramFolder; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateWidgets();
  void CreateMenus();
  void CreateToolButtons();
  void FormShowSteps(std::unique_ptr<TfrmSplash>& splash);
  void CloseFloatingSubWindows();
  void BindScreenEncoder();
  void ListCaptureDevices();

  // Where the page number was drawn on pb (empty when not shown).
  QRect FCurrPaperRect;
  std::unique_ptr<TObjectPainter> FObjectPainter;
  std::unique_ptr<TPageImageCache> FPageImageCache;
  // What BackBmp was built from.
  struct TBackKey {
    std::filesystem::path File;
    std::filesystem::file_time_type Time{};
    std::uintmax_t Size = 0;
    int Width = 0, Height = 0;
    double Scale = 0;
    std::u16string LogoFile;
    int LogoPos = 0, LogoTrans = 0;
    std::filesystem::file_time_type LogoTime{};
    bool operator==(const TBackKey&) const = default;
  };
  TBackKey FBackKey;
  [[nodiscard]] std::filesystem::path CurrentPageFile() const;
  [[nodiscard]] TBackKey BackKeyFor(const std::filesystem::path& pageFile) const;
  bool SyncPaintBox();
  TObjectPainter& ObjectPainter();

  std::vector<std::u16string> FCommandLine;
  TCanvasEnvironment FEnvironment;
  std::filesystem::path FSettingsFolder;
  std::filesystem::path FProgramFolder;
  TToolPosition FToolPosition = TToolPosition::fpNone;
  TClassState FClassState = TClassState::csNoteDraw;
  TRecState FRecState = TRecState::rcNone;
  bool FReleased = false;
};

inline TfrmCanvas* frmCanvas = nullptr;

}  // namespace veltra
