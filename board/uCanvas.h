// TfrmCanvas: the board window. It owns the document (per pointer slot the
// event lists, the selection and the page lists), the tool bars and the
// board's timers, and an owner per concern (the pages, the page view...);
// it is the window every tool window, dialog and peer process talks to
// (class name "TfrmCanvas"). Its implementation is split by concern under
// board/canvas/ and the owners' folders.
#pragma once

#include "platform/Bitmap32.h"
#include "platform/GdiPlus.h"
#include "platform/Messages.h"
#include "platform/Screens.h"
#include "platform/Timers.h"
#include "shared/uEvent_43.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"
#include "shared/uTypes.h"
#include "board/canvas/InputTypes.h"

#include <QRect>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QAction;
class QDragMoveEvent;
class QDropEvent;

namespace veltra::platform {
struct TZipProgress;
}

namespace veltra {

class TDocumentImport;  // board/import/DocumentImport.h
class TBoardMenus;      // board/menus/BoardMenus.h
struct TFormWidgets;    // board/canvas/FormWidgets.h
class TPngImageButton;
class TfrmSplash;
struct TFloatWindows;   // board/canvas/FloatWindows.h
class TZoom;      // board/zoom/Zoom.h
class TErasers;   // board/erasers/Erasers.h
class TMultiUser;  // board/multiuser/MultiUser.h
class TNoteOutput;  // board/export/NoteOutput.h

constexpr int kPointerSlots = 10;

// Message numbers the board answers besides the system ones.
constexpr std::uint32_t WM_CLOSE_BOARD = platform::WM_USER + 1002;  // 2026: the desktop-mode window closed
constexpr std::uint32_t WM_PLAYER_CLOSED = platform::WM_USER + 103;
constexpr std::uint32_t WM_OMNEL_BOARD = 2024;  // to the pointer driver's window

// Where the board finds what lies outside it; the program uses the defaults,
// tests point them at their own folders.
struct TCanvasEnvironment {
  std::filesystem::path SettingsFolder{};  // empty: <documents>/Veltra
  std::filesystem::path ProgramFolder{};   // empty: the executable's folder
  // Base address of the update server, ending in "/"; empty: the one the
  // build names (none by default, and then no update check runs).
  std::u16string UpdateServer{};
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

  // The board's message box: caption "Veltra" unless another is given;
  // DlgType 64 information, 32 question, 48 warning, 16 error; ButtonType 0
  // OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No; result 1 OK, 2 Cancel, 6
  // Yes, 7 No.
  int DisplayMsg(const std::u16string& Msg, int DlgType, int ButtonType, std::u16string_view Caption = u"Veltra");

  // ---- The board's menus: TBoardMenus (board/menus/BoardMenus.h); the
  // floating menu calls the language items and the keyboard by these ----
  [[nodiscard]] TBoardMenus& Menus() const { return *FMenus; }
  void mnuKORClick(QAction* item);
  void mnuVkClick();
  // The widgets of the form, for the concerns that place, skin or read them.
  [[nodiscard]] TFormWidgets& Widgets() const { return *FWidgets; }
  // The document changed: the project is to be saved again.
  void SetModified();
  void LoadButtonHints();

  // ---- The pages: TPages (board/pages/Pages.h); the page's bitmaps, its
  // painting and the copy to the screen: TPageView (board/render/PageView.h) ----
  [[nodiscard]] class TPages& Pages() const { return *FPages; }
  [[nodiscard]] class TPageView& PageView() const { return *FPageView; }
  // What most windows, the tool bars and the floating windows call.
  [[nodiscard]] int CurrNote() const;
  [[nodiscard]] double BGScale() const;
  void UpdateCanvas(bool Redraw, bool Refresh);
  void LoadNote(int Kind);
  void LoadImage();
  void btnNextMouseUp();
  void btnPrevMouseUp();
  void btnPaperListClick();

 private:
  // First of the owners, so the last to go: the others' teardown may still
  // show the page.
  std::unique_ptr<TPages> FPages;
  std::unique_ptr<TPageView> FPageView;

 public:
  // ---- Window states and tool-bar placement: TLayout (board/layout/Layout.h);
  // the desktop mode's stay: TDesktopMode (board/desktop/DesktopMode.h) ----
  [[nodiscard]] class TLayout& Layout() const { return *FLayout; }
  [[nodiscard]] class TDesktopMode& DesktopMode() const { return *FDesktopMode; }
  void SetToolPosition(TToolPosition position);
  [[nodiscard]] TToolPosition ToolPosition() const;
  void SetClassState(TClassState state);
  [[nodiscard]] TClassState ClassState() const;
  void SetFormFloat();
  void UnSetFormFloat();
  void SetWindowMode(int Kind);
  void btnSwapModeClick();
  void mnuBottomClick();
  void mnuTopClick();
  void mnuLeftClick();
  void mnuRightClick();
  void mnuFloatingClick();
  [[nodiscard]] platform::TScreenMetrics Screen() const;
  // The upload window (board/upload/), shown modally.
  void mnuSendFileClick();
  // The pointer driver's window (0: none).
  std::uintptr_t DriverHandle = 0;
  // ---- The spotlight and the screen shade: TSpotCommands
  // (board/spot/SpotCommands.h); the settings dialog's apply:
  // TSettingsCommand (board/config/SettingsCommand.h) ----
  [[nodiscard]] class TSpotCommands& SpotCommands() const { return *FSpotCommands; }
  [[nodiscard]] class TSettingsCommand& SettingsCommand() const { return *FSettingsCommand; }
  void mnuSpotlightClick();
  void mnuWarpScreenClick();
  void mnuConfigClick();

 private:
  friend class TLayout;
  friend class TDesktopMode;
  friend class TSpotCommands;
  friend class TSettingsCommand;
  friend class TUpdateCheck;
  // First of the window's parts, so the last to go: the others' teardown may
  // still reach a widget.
  std::unique_ptr<TFormWidgets> FWidgets;
  std::unique_ptr<TBoardMenus> FMenus;
  std::unique_ptr<TLayout> FLayout;
  std::unique_ptr<TDesktopMode> FDesktopMode;
  std::unique_ptr<TSpotCommands> FSpotCommands;
  std::unique_ptr<TSettingsCommand> FSettingsCommand;

 public:
  // ---- Multi-user mode: TMultiUser (board/multiuser/MultiUser.h) ----
  [[nodiscard]] TMultiUser& MultiUser() const { return *FMultiUser; }

  // ---- Touch gestures: TGestures (board/gestures/Gestures.h) ----
  [[nodiscard]] class TGestures& Gestures() const { return *FGestures; }
  // The handlers the menu, the pointer driver and the paint box call.
  void mnuGestureClick();
  void WMGesturePoint(platform::TMessage& message);
  void pbGesture(std::int16_t GestureID);
  friend class TGestures;
  std::unique_ptr<TGestures> FGestures;

  // Document, files and recording.
  void PrepareNew(const std::u16string& FileName);
  TRecState RecState() const { return FRecState; }
  // ---- Document import: TDocumentImport (board/import/DocumentImport.h) ----
  [[nodiscard]] TDocumentImport* DocumentImport() const { return FDocumentImport.get(); }
  // While an import adds pages, what would change the pages under it (New,
  // Open, a new page, the page list, a second import) is refused: true,
  // after saying so.
  bool RefusedWhileImporting();

  // Fields of the form.
  bool FirstShow = true;
  int OldFormWidth = 0, OldFormHeight = 0;
  int FreeEraserSize = 30;
  std::unique_ptr<TSpline> BoardSpline;
  std::u16string PrevDefaultPrinter;

  // The floating tool windows (board/canvas/FloatWindows.h), made at the
  // first show.
  [[nodiscard]] TFloatWindows& Floats() const { return *FFloats; }
  std::unique_ptr<TFloatWindows> FFloats;

  const TCanvasEnvironment& Environment() const { return FEnvironment; }
  const std::filesystem::path& SettingsDir() const { return FSettingsFolder; }
  const std::filesystem::path& ProgramDir() const { return FProgramFolder; }

  // ---- Recording control and clock: TRecording (board/recording/Recording.h) ----
  // (the owner's class declared here, its header included by its users only)
  std::unique_ptr<class TRecording> FRecording;
  [[nodiscard]] TRecording& Recording() const { return *FRecording; }
  // The buttons of the floating windows and the close query call these.
  void btnRecClick();
  void btnStopClick();
  void btnViewVideoClick();
  bool ConfirmCloseRecording();
  friend class TRecording;

  // ---- Zoom, scroll and the navigator: TZoom (board/zoom/Zoom.h) ----
  [[nodiscard]] TZoom& Zoom() const { return *FZoom; }
  void SetZoom(unsigned Kind);
  // Back to 100 %: what every page operation does first while zoomed.
  void ZoomBackTo100() { SetZoom(4); }
  bool ApplyZoomSize();
  void ScrollViewTo(int HPos, int VPos);
  void btnZoomClick(TPngImageButton* Sender);

  // ---- Project and contents files: TFiles (board/files/Files.h) ----
  std::unique_ptr<class TFiles> FFiles;
  [[nodiscard]] TFiles& Files() const { return *FFiles; }
  // Many windows, tests and the recording's stop save and open by these.
  bool SaveDoc(const std::u16string& Filename, int iType, bool ReportFailure = true);
  void OpenDoc(const std::u16string& FileName);
  bool ConfirmSave(bool ConfirmClose);
  void mnuNewClick();
  void mnuOpenClick();
  bool mnuSaveClick();
  void mnuSaveasClick();
  // Writes the web replay of the recording into SaveArea.
  void MakeHtml5();
  friend class TFiles;

  // ---- Tool state and the tool bars: TTools (board/tools/Tools.h) ----
  // (The elaborated name declares the owner in the namespace.)
  [[nodiscard]] class TTools& Tools() const;
  // The tool state and its writers, by the names the floating tool windows,
  // the strips and the desktop mode call them.
  [[nodiscard]] TEventKind EventKind() const;
  [[nodiscard]] TColor PenColor() const;
  [[nodiscard]] TPenTransparency PenTrans() const;
  void SetEventKind(TEventKind Value);
  void SetPenColor(TColor Value);
  void SetPenTrans(TPenTransparency Value);
  void ChangePenKind(int Kind);
  void btnFigureClick();
  void ChangeEraser(int Kind);
  void SetSelect(int Kind);
  void ChangePenWidthRes();
  void SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                     std::u16string_view disabled, std::u16string_view pressed);
  // The recording state as the recording code sets it.
  void StoreRecState(TRecState state) { FRecState = state; }
  friend class TTools;
  std::unique_ptr<TTools> FTools;

  // Operations of other features the tool bar and the input engine call.
  TBoardHooks Hooks;

  // ---- Pen input: TPenInput (board/input/PenInput.h): the mouse, touch,
  // the tablet and the pointer driver, and the strokes they draw ----
  [[nodiscard]] class TPenInput& PenInput() const { return *FPenInput; }
  // The paint box's mouse (slot 0), as the paint box, the pictures and the
  // gallery call it; points in paint-box (page-bitmap) coordinates.
  void pbMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void pbMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  void pbMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void pbDblClick() {}
  // A pointer action of a slot as the pointer driver's pens give them:
  // action 50 down, 10 move, 60 up.
  void SingleUserPointer(TPoint Point, int Action, int Slot);
  // Removes the newest event of the slot (not a page change).
  void DeletePrevEvent(int TouchIndex);
  friend class TPenInput;
  std::unique_ptr<TPenInput> FPenInput;

  // ---- Selection and object editing: TSelection (board/selection/Selection.h);
  // the context menu's commands and the clipboard: TObjectCommands
  // (board/selection/ObjectCommands.h) ----
  [[nodiscard]] class TSelection& Selection() const { return *FSelection; }
  [[nodiscard]] class TObjectCommands& ObjectCommands() const { return *FObjectCommands; }
  // What most commands call: the selection emptied, and the page's snapshot.
  void ClearSelObjs();
  void AddModifyEvents(TEventKind Kind);

 private:
  std::unique_ptr<TSelection> FSelection;
  std::unique_ptr<TObjectCommands> FObjectCommands;

 public:
  // ---- Erasers: TErasers (board/erasers/Erasers.h) ----
  [[nodiscard]] TErasers& Erasers() const { return *FErasers; }
  // Erase-all of the current page; with the pictures for a new background.
  void EraseAll();
  void EraseAllAddBG();

  // ---- Undo and redo: TUndo (board/undo/Undo.h) ----
  [[nodiscard]] class TUndo& Undo() const { return *FUndo; }
  // What the pen input and the page commands call.
  void PushUndo(TEventMaster* M);
  void UndoRedoClear();

 private:
  std::unique_ptr<TUndo> FUndo;

 public:
  // ---- Pictures and the clip-art gallery: TPictures (board/pictures/Pictures.h) ----
  [[nodiscard]] class TPictures& Pictures() const { return *FPictures; }
  // A picture file as an image object on the page (also the region the
  // desktop mode captured), and a picture of the gallery dragged over the
  // page and dropped there.
  bool AddImageFile(int X, int Y, const std::u16string& Filename);
  bool pbDragOver(QDragMoveEvent* event);
  bool pbDragDrop(QDropEvent* event);

 private:
  std::unique_ptr<TPictures> FPictures;

 public:
  // ---- Pages out of the board: Save Note and Print Note
  // (board/canvas/NoteOutput.cpp, the feature in board/export/) ----
  void mnuSaveNoteClick();
  void mnuPrintNoteClick();
  // The feature, made at its first use.
  TNoteOutput& NoteOutput();
  struct TNoteOutputDeleter {
    void operator()(TNoteOutput* Output) const;
  };
  std::unique_ptr<TNoteOutput, TNoteOutputDeleter> FNoteOutput;

 private:
  void WireInput();
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateWidgets();
  void CreateToolButtons();
  void FormShowSteps(std::unique_ptr<TfrmSplash>& splash);
  void CloseFloatingSubWindows();

  std::vector<std::u16string> FCommandLine;
  TCanvasEnvironment FEnvironment;
  std::filesystem::path FSettingsFolder;
  std::filesystem::path FProgramFolder;
  TRecState FRecState = TRecState::rcNone;
  bool FReleased = false;
  // The concerns that have an owner of their own. They still reach parts of
  // the window that have none yet.
  friend class TZoom;
  friend class TErasers;
  friend class TMultiUser;
  std::unique_ptr<TZoom> FZoom;
  std::unique_ptr<TErasers> FErasers;
  std::unique_ptr<TMultiUser> FMultiUser;
  // The document import, last of all: it goes first when the window goes,
  // while everything its printer's last message may touch is still there.
  std::unique_ptr<TDocumentImport> FDocumentImport;

 public:
  // ---- update check: TUpdateCheck (board/net/UpdateCheck.h), last of all so
  // that its thread ends before anything it reports to goes ----
  [[nodiscard]] class TUpdateCheck& UpdateCheck() const { return *FUpdateCheck; }
  std::unique_ptr<TUpdateCheck> FUpdateCheck;
};

inline TfrmCanvas* frmCanvas = nullptr;

}  // namespace veltra
