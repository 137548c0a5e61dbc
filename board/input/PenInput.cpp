// TPenInput: the paint box's mouse (slot 0, a pen tablet included), the
// dispatch of pointer actions for one user or for the multi-user areas, the
// removal of a slot's newest event, the selection of a page's objects for
// moving the whole page, and the window's forwards of the mouse handlers.
#include "board/input/PenInput.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>

#include "board/canvas/PageRender.h"
#include "board/canvas/PaintBox.h"
#include "board/erasers/Erasers.h"
#include "board/gestures/Gestures.h"
#include "board/multiuser/MultiUser.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatMain.h"
#include "board/undo/Undo.h"
#include "board/render/PageView.h"
#include "shared/uSmoothPen.h"
#include "shared/uSpline.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

// The test is a range check on the enum's order, both ends included, so a kind placed between
// ekFree and ekEArrow counts as a drawing tool everywhere this is asked.
bool IsDrawingTool(TEventKind k) {
  return k >= TEventKind::ekFree && k <= TEventKind::ekEArrow;
}

}  // namespace

// The handlers bound a slot by kPointerSlots but index arrays sized by kSlots; equal values keep
// every accepted slot inside them.
static_assert(TPenInput::kSlots == kPointerSlots, "a pointer slot for each slot of the event lists");

TPenInput::TPenInput(TfrmCanvas& Board) : Board(Board) {
  // The array starts as zeros, which would read as fingers holding every slot, and the mouse
  // handlers return while any entry differs from -1. Without this fill the mouse would draw
  // nothing.
  VTouchIndex.fill(-1);
}

// Defined here and not in the header because the header only forward-declares the types its
// unique_ptr arrays own, and deleting them needs the complete types.
TPenInput::~TPenInput() = default;

// ---------------------------------------------------------------- wiring

void TPenInput::WireInput() {
  // The three callbacks capture this object, so the paint box must not call them once it is
  // destroyed. The widgets must exist before wiring, as they are used without a null test.
  Board.Widgets().pb->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    pbMouseDown(b, m, x, y);
  };
  Board.Widgets().pb->OnMouseMove = [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) {
    pbMouseMove(b, m, x, y);
  };
  Board.Widgets().pb->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    pbMouseUp(b, m, x, y);
  };
  // Every finger reaches the page as a touch point of its own.
  Board.Widgets().pb->setAttribute(Qt::WA_AcceptTouchEvents, true);
  // The board is the filter object: its eventFilter hands the events of both widgets to
  // FilterPaintBoxEvent.
  Board.Widgets().pb->installEventFilter(&Board);
  Board.Widgets().ScrollBox1->viewport()->installEventFilter(&Board);
  // The tablet's context, open and enabled for the board's whole life.
  const platform::TScreenMetrics screen = Board.Screen();
  TabletPackets.TabletInit(true, screen.Width, screen.Height);
  WirePointerDriver();
}

bool TPenInput::FilterPaintBoxEvent(QEvent* event) {
  // A first pass over the type, before the dispatch below, so that whatever handles a press, touch
  // or drop already finds the page finished. Moves and releases skip it, since their press has
  // done it.
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
      // Input works on the exact page: tiles a zoom left for later come first.
      Board.PageView().FinishPendingTiles();
      break;
    default:
      break;
  }
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return WMTouch(static_cast<QTouchEvent*>(event));
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      TabletPacket(static_cast<QTabletEvent*>(event));
      // Not taken: the toolkit turns it into the mouse event the stroke follows.
      event->ignore();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      // A finger already drew through its touch points; the mouse event made
      // from it must not draw the same stroke again.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointingDevice* device = mouse->pointingDevice();
      const bool fromTouch = device && device->type() == QInputDevice::DeviceType::TouchScreen;
      // Both conditions count: with MultiInputMode off, the mouse event made from a finger goes
      // through and draws as an ordinary slot 0 stroke. Returning true stops the event before the
      // paint box sees it.
      return fromTouch && AppInfo.MultiInputMode;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
      return Board.pbDragOver(static_cast<QDragMoveEvent*>(event));
    case QEvent::Drop:
      return Board.pbDragDrop(static_cast<QDropEvent*>(event));
    default:
      return false;
  }
}

void TPenInput::TabletPacket(QTabletEvent* event) {
  switch (event->type()) {
    case QEvent::TabletPress:
      // The flag spans the contact, from press to release, while the packet queue is told of the
      // same two ends and gets the pressure of each report between them.
      FTabletActive = true;
      TabletPackets.BeginContact(event->pressure());
      break;
    case QEvent::TabletMove:
      // A hovering pen reports too; only a touching one is queued.
      TabletPackets.Report(event->pressure());
      break;
    case QEvent::TabletRelease:
      FTabletActive = false;
      TabletPackets.EndContact();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- mouse

void TPenInput::pbMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  // Needed here as well as in the event filter, because this handler can also be called directly,
  // without an event passing through the filter.
  Board.PageView().FinishPendingTiles();
  if (Board.Gestures().tmrGesture.Enabled()) return;
  // While a finger owns a slot the mouse stays out, as both would otherwise write to the same
  // per-slot strokes; the mouse has slot 0. Move and up make the same test.
  if (std::any_of(VTouchIndex.begin(), VTouchIndex.end(), [](int id) { return id != -1; })) return;
  if (Button == Qt::RightButton) {
    // A right press gives the mouse back its drawing. It is cleared before the call below, because
    // pbMouseUp ends the stroke in slot 0 and resets its drawing flag only while IgnoreMouseInput
    // is false.
    IgnoreMouseInput = false;
    if (DrawingFlags[0]) pbMouseUp(Qt::LeftButton, Shift, X, Y);
  }
  if (Board.ToolPosition() == TToolPosition::fpMulti) {
    // Set even when the mouse is ignored, since pbMouseUp returns at once without it. This branch
    // does not look at the button, and it returns before the popup menu can open.
    bMouseDrawing = true;
    if (!IgnoreMouseInput) MultiUserPointer(TPoint{X, Y}, kActionDown, 0);
    return;
  }
  if (Button == Qt::LeftButton) {
    // The start is stored before any tool runs, as the rubber band is drawn from it to the
    // stroke's last point.
    Strokes[0].Start = TPoint{X, Y};
    DrawingFlags[0] = true;
    bMouseDrawing = true;
    // With a black pen, not-xor inverts what it covers: a white channel of 255 becomes 0 at the
    // first drawing and 255 again at the second. That is how the band is removed without redrawing
    // the page.
    Board.Widgets().pb->Canvas().Pen = TCanvasPen{0, 1, TPenStyle::psDot, TPenMode::pmNotXor};
    switch (Board.EventKind()) {
      case TEventKind::ekFree:
      case TEventKind::ekSmartFigure:
        if (!IgnoreMouseInput) PenDown(X, Y, Board.EventKind(), 0, CurrPenWidth, Board.PenColor());
        break;
      case TEventKind::ekBrush:
        if (!IgnoreMouseInput) BrushDown(X, Y, 0, CurrPenWidth, Board.PenColor());
        break;
      case TEventKind::ekLine:
      case TEventKind::ekRect:
      case TEventKind::ekFillRect:
      case TEventKind::ekEllipse:
      case TEventKind::ekFillEllipse:
      case TEventKind::ekBArrow:
      case TEventKind::ekEArrow:
        if (!IgnoreMouseInput) FigureDown(X, Y, Board.EventKind(), 0);
        break;
      case TEventKind::ekAreaEraser:
      case TEventKind::ekZoomRect:
        // The band starts with no extent. It also matters for an up given as (-1, -1), which takes
        // Last as its point and would otherwise read the end of an earlier stroke.
        Strokes[0].Last = Strokes[0].Start;
        if (const auto* tool = Board.Hooks.ToolOf(Board.EventKind()); tool && tool->Down)
          tool->Down(X, Y, Button, Shift);
        break;
      case TEventKind::ekMoveAll:
        // The order counts: the old selection goes and the canvas is redrawn without it, then the
        // page's objects are selected, and only then does the tool's Down run, so that it finds
        // the full selection to move.
        Board.ClearSelObjs();
        Board.UpdateCanvas(false, true);
        SelectPageObjects();
        if (const auto* tool = Board.Hooks.ToolOf(Board.EventKind()); tool && tool->Down)
          tool->Down(X, Y, Button, Shift);
        break;
      case TEventKind::ekFreeEraser:
        Board.Erasers().FreeEraserDown(X, Y, 0, Board.EventKind());
        break;
      default:
        // Pictures, selection and the object eraser belong to their features.
        if (const auto* tool = Board.Hooks.ToolOf(Board.EventKind()); tool && tool->Down)
          tool->Down(X, Y, Button, Shift);
        break;
    }
  } else if (Button == Qt::RightButton && Shift == Qt::NoModifier) {
    // popup returns at once and does not wait for a choice, so this handler finishes while the
    // menu is still open. A right press with a modifier key held opens nothing.
    Board.Menus().mnuPopup->popup(QCursor::pos());
  }
}

void TPenInput::pbMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Board.Gestures().tmrGesture.Enabled()) return;
  if (std::any_of(VTouchIndex.begin(), VTouchIndex.end(), [](int id) { return id != -1; })) return;
  if (Board.ToolPosition() == TToolPosition::fpMulti) {
    if (!IgnoreMouseInput) MultiUserPointer(TPoint{X, Y}, kActionMove, 0);
    return;
  }
  // Moving without a stroke closes the floating sub-windows; during a stroke they are left alone.
  if (!DrawingFlags[0] && Board.ToolPosition() == TToolPosition::fpFloating) Board.CloseFloatingSubWindows();
  // The button alone is not enough: the flag tells that a press was accepted here. A drag whose
  // press never reached slot 0 counts as hovering and goes to the hook below.
  if ((Buttons & Qt::LeftButton) && DrawingFlags[0]) {
    switch (Board.EventKind()) {
      case TEventKind::ekFree:
      case TEventKind::ekSmartFigure:
        if (!IgnoreMouseInput) PenMove(X, Y, 0, Board.EventKind());
        break;
      case TEventKind::ekBrush:
        if (!IgnoreMouseInput) BrushMove(X, Y, 0);
        break;
      case TEventKind::ekLine:
      case TEventKind::ekRect:
      case TEventKind::ekFillRect:
      case TEventKind::ekEllipse:
      case TEventKind::ekFillEllipse:
      case TEventKind::ekBArrow:
      case TEventKind::ekEArrow:
        if (!IgnoreMouseInput) FigureMove(X, Y, Board.EventKind(), 0);
        break;
      case TEventKind::ekFreeEraser:
        Board.Erasers().FreeEraserMove(X, Y, 0, Board.EventKind());
        break;
      default:
        // The area eraser, the zoom rectangle and moving the page also arrive here: they need
        // preparation only at the down, and after it their registered tool does the work. A kind
        // without a tool or a Move is passed over.
        if (const auto* tool = Board.Hooks.ToolOf(Board.EventKind()); tool && tool->Move)
          tool->Move(X, Y, Buttons, Shift);
        break;
    }
  } else if (Board.Hooks.PointerHover) {
    Board.Hooks.PointerHover(X, Y);
  }
}

void TPenInput::pbMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Board.Gestures().tmrGesture.Enabled()) return;
  if (std::any_of(VTouchIndex.begin(), VTouchIndex.end(), [](int id) { return id != -1; })) return;
  // No stroke of the mouse is open, either because no press was accepted or because something else
  // has ended it, so this release has nothing to finish.
  if (!bMouseDrawing) return;
  // The pair (-1, -1) means "end where the stroke last was": with Last at (120, 80), everything
  // below handles the up at (120, 80). Both values must be -1; a single one is taken as a real
  // coordinate.
  if (X == -1 && Y == -1) {
    X = Strokes[0].Last.X;
    Y = Strokes[0].Last.Y;
  }
  if (Board.ToolPosition() == TToolPosition::fpMulti) {
    bMouseDrawing = false;
    MultiUserPointer(TPoint{X, Y}, kActionUp, 0);
    return;
  }
  if (Button != Qt::LeftButton || !DrawingFlags[0]) return;
  // While the mouse is ignored the flag stays, since SingleUserPointer uses the same one for slot
  // 0 and clears it at its own up. Clearing it here would make that stroke's remaining moves and
  // its up be dropped.
  if (!IgnoreMouseInput) DrawingFlags[0] = false;
  // When the hook takes the release as a swipe, no tool's up runs and the navigator is not
  // updated; only the mouse and pan states are reset.
  if (Board.Hooks.SwipeStep && Board.Hooks.SwipeStep()) {
    bMouseDrawing = false;
    Board.Gestures().GesturePanned = false;
    return;
  }
  switch (Board.EventKind()) {
    case TEventKind::ekFree:
    case TEventKind::ekSmartFigure:
      if (Board.Gestures().GesturePanned) {
        bMouseDrawing = false;
        if (Board.EventKind() == TEventKind::ekSmartFigure) RecogniseSmartFigure();
      } else if (!IgnoreMouseInput) {
        // Only a stroke this up ends is recognised, never the points of an
        // earlier one.
        const bool began = Strokes[0].Begun;
        PenUp(X, Y, CurrPenWidth, 0, Board.EventKind());
        if (Board.EventKind() == TEventKind::ekSmartFigure && began) RecogniseSmartFigure();
      }
      break;
    case TEventKind::ekBrush:
      if (!IgnoreMouseInput) BrushUp(X, Y, 0);
      break;
    case TEventKind::ekLine:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
    case TEventKind::ekBArrow:
    case TEventKind::ekEArrow:
      if (!IgnoreMouseInput) FigureUp(X, Y, Board.EventKind(), 0, Board.PenColor(), CurrPenWidth);
      break;
    case TEventKind::ekFreeEraser:
      Board.Erasers().FreeEraserUp(X, Y, 0, Board.EventKind());
      break;
    default:
      if (const auto* tool = Board.Hooks.ToolOf(Board.EventKind()); tool && tool->Up)
        tool->Up(X, Y, Button, Shift);
      break;
  }
  bMouseDrawing = false;
  if (Board.Hooks.UpdateNavigator) Board.Hooks.UpdateNavigator();
  // Reset last, after the switch has read it. Left set, it would make the next pen stroke's up
  // take the panned branch and skip PenUp.
  Board.Gestures().GesturePanned = false;
}

// ---------------------------------------------------------------- pointer actions

void TPenInput::SingleUserPointer(TPoint Point, int Action, int Slot) {
  // The slot indexes fixed-size arrays, so one out of range is ignored for every action.
  if (Slot < 0 || Slot >= kPointerSlots) return;
  // Actions that come straight from the pointer driver do not pass the paint box's event filter,
  // so the pending tiles are finished here.
  if (Action == kActionDown) Board.PageView().FinishPendingTiles();
  const TEventKind kind = Board.EventKind();
  const int X = Point.X, Y = Point.Y;
  switch (Action) {
    case kActionDown:
      // Refusing the down leaves the slot's flag false, and so the moves and the up that follow it
      // are dropped too.
      if (!IsDrawingTool(kind)) return;
      // The count is taken before the down because a pen adds its master there. With 12 masters
      // now and 13 at the up, 13 > 12 and the newest is pushed for undo; a stroke that left
      // nothing compares 12 > 12 and pushes none.
      Strokes[Slot].MastersAtDown = MasterLists[Slot].size();
      if (kind == TEventKind::ekFree)
        PenDown(X, Y, kind, Slot, CurrPenWidth, Board.PenColor());
      else if (kind == TEventKind::ekBrush)
        BrushDown(X, Y, Slot, CurrPenWidth, Board.PenColor());
      else
        FigureDown(X, Y, kind, Slot);
      DrawingFlags[Slot] = true;
      break;
    case kActionMove:
      // The tool is read anew at each action, so the flag alone does not suffice: the current kind
      // must still be a drawing tool.
      if (!DrawingFlags[Slot] || !IsDrawingTool(kind)) return;
      if (kind == TEventKind::ekFree)
        PenMove(X, Y, Slot, kind);
      else if (kind == TEventKind::ekBrush)
        BrushMove(X, Y, Slot);
      else
        FigureMove(X, Y, kind, Slot);
      break;
    case kActionUp: {
      if (!DrawingFlags[Slot] || !IsDrawingTool(kind)) return;
      if (kind == TEventKind::ekFree)
        PenUp(X, Y, CurrPenWidth, Slot, kind);
      else if (kind == TEventKind::ekBrush)
        BrushUp(X, Y, Slot);
      else
        FigureUp(X, Y, kind, Slot, Board.PenColor(), CurrPenWidth);
      // A stroke of the pointer driver's first pen can be taken back. Pens and
      // brushes record their object at the down, figures at the up, so what
      // counts is whether the stroke as a whole left a new object.
      if (Slot == 0 && MasterLists[0].size() > Strokes[0].MastersAtDown)
        Board.PushUndo(MasterLists[0].back().get());
      DrawingFlags[Slot] = false;
      break;
    }
    default:
      break;
  }
}

void TPenInput::MultiUserPointer(TPoint Point, int Action, int Slot) {
  if (Slot < 0 || Slot >= kPointerSlots) return;
  if (Action == kActionDown) Board.PageView().FinishPendingTiles();
  TSlotStroke& s = Strokes[Slot];
  const int X = Point.X, Y = Point.Y;
  // False as well when there is no paint box. In that case the class name below is empty too, and
  // a down ends in the off-page branch.
  const bool onPage = Board.Widgets().pb && Board.Widgets().pb->rect().contains(X, Y);
  auto isPen = [](TEventKind k) { return k == TEventKind::ekFree || k == TEventKind::ekBrush; };
  switch (Action) {
    case kActionDown: {
      // What lies under the point decides: the users' bar and panels, a
      // user's strip, or the page.
      const QPoint global = Board.Widgets().pb ? Board.Widgets().pb->mapToGlobal(QPoint(X, Y)) : QPoint(X, Y);
      // Two coordinate systems are in use from here: the user menus and the panel click take
      // screen points, while the tools and PassPointerClick take paint-box points.
      const TPoint screen{global.x(), global.y()};
      const std::u16string windowClass = Board.Widgets().pb ? WindowClassAt(global) : std::u16string();
      if (windowClass == u"TPanel") {
        // The click is first offered as a pass-through; only when nobody takes it does the panel
        // handle it. Either way no stroke begins, and the slot's tool stays as it was.
        if (!Board.MultiUser().PassPointerClick(X, Y)) Board.MultiUser().ClickMultiUserPanel(screen);
        return;
      }
      if (windowClass == u"TfrmMenu") return Board.MultiUser().ClickUserMenu(screen);
      if (windowClass == u"TfrmMenu_User1") return Board.MultiUser().ClickUserMenu1(screen);
      if (windowClass == u"TfrmMenu_User2") return Board.MultiUser().ClickUserMenu2(screen);
      if (windowClass == u"TfrmMenu_User3") return Board.MultiUser().ClickUserMenu3(screen);
      if (!onPage) {
        if (Board.Hooks.PassPointerClick)
          Board.Hooks.PassPointerClick(X, Y);
        else
          Board.MultiUser().PassPointerClick(X, Y);
        return;
      }
      TMultiUserTool tool;
      // The hook, when set, replaces the board's own lookup. The lookup fills in the tool of the
      // user whose area holds the point; outside every area it returns false and the down is
      // dropped.
      const bool inArea = Board.Hooks.UserToolAt ? Board.Hooks.UserToolAt(X, Y, tool)
                                                 : Board.MultiUser().UserToolAt(X, Y, tool);
      if (!inArea) return;
      if (isPen(tool.Kind))
        PenDown(X, Y, tool.Kind, Slot, tool.PenWidth, tool.PenColor);
      else if (tool.Kind == TEventKind::ekAreaEraser)
        Board.Erasers().AreaEraserDown(X, Y, Slot);
      else
        FigureDown(X, Y, tool.Kind, Slot);
      DrawingFlags[Slot] = true;
      // Marked active before the copy, so that the slot's copy carries the mark. Moves and the up
      // use this copy and not a new lookup, so a stroke that crosses into another user's area
      // keeps the kind, width and colour it began with.
      tool.Active = true;
      s.UserTool = tool;
      break;
    }
    case kActionMove:
      if (!onPage || !s.UserTool.Active) return;
      if (isPen(s.UserTool.Kind))
        PenMove(X, Y, Slot, s.UserTool.Kind);
      else if (s.UserTool.Kind == TEventKind::ekAreaEraser)
        Board.Erasers().AreaEraserMove(X, Y, Slot);
      else
        FigureMove(X, Y, s.UserTool.Kind, Slot);
      break;
    case kActionUp:
      if (!onPage || !s.UserTool.Active) return;
      if (isPen(s.UserTool.Kind))
        PenUp(X, Y, s.UserTool.PenWidth, Slot, s.UserTool.Kind);
      else if (s.UserTool.Kind == TEventKind::ekAreaEraser)
        Board.Erasers().AreaEraserUp(X, Y, Slot);
      else
        FigureUp(X, Y, s.UserTool.Kind, Slot, s.UserTool.PenColor, s.UserTool.PenWidth);
      DrawingFlags[Slot] = false;
      // From here on moves and ups of this slot do nothing until a new down stores a tool.
      s.UserTool.Active = false;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- editing the newest event

void TPenInput::DeletePrevEvent(int TouchIndex) {
  if (TouchIndex < 0 || TouchIndex >= kPointerSlots) return;
  try {
    auto& masters = MasterLists[TouchIndex];
    // A page change stays in the list, so events older than it cannot be reached by repeated calls
    // either.
    if (masters.empty() || !masters.back() || masters.back()->Kind == TEventKind::ekNoteChange) return;
    TEventMaster* M = masters.back().get();
    // The id and the kind are read now because pop_back below ends the master's life, while its
    // detail and points are still to be found by that id.
    const uint16_t id = M->EventID;
    const bool drawing = IsDrawingTool(M->Kind);
    // Nothing may keep pointing at the master that goes.
    Board.Undo().Forget(M);
    // Selection entries hold a plain pointer to the master, which would dangle after the removal.
    std::erase_if(SelectionList, [M](const auto& entry) { return entry && entry->EM == M; });
    // The event's master, detail and points go from the middle of the
    // lists' memory: the next event made may take their very places.
    TDocumentEdits::All();
    masters.pop_back();
    // Only the drawing kinds have their detail and pen points removed here; for other kinds the
    // master alone goes.
    if (drawing) {
      auto& details = DetailLists[TouchIndex];
      // The search runs from the end, as the newest event's detail is most likely there.
      for (auto it = details.rbegin(); it != details.rend(); ++it) {
        if (*it && (*it)->EventID == id) {
          // A reverse iterator's base lies one element further on, hence the next: for a match at
          // index 3, it.base() is index 4 and std::next(it).base() is index 3. The loop must stop
          // right after, since the erase can invalidate the iterator.
          details.erase(std::next(it).base());
          break;
        }
      }
      // A stroke has many points, so unlike the single detail all entries with the id are removed.
      erase_if(FreePenLists[TouchIndex], [id](const TFreePenPoints& p) { return p.EventID == id; });
    }
  } catch (const std::exception& e) {
    // A standard exception ends here as a trace line, and the caller is not told that the removal
    // stopped.
    WriteTrace(u"DeletePrevEvent: " + QString::fromUtf8(e.what()).toStdU16String());
  }
}

void TPenInput::SelectPageObjects() {
  // The bitmap's size is passed with each selected object below, so without a bitmap nothing can
  // be selected.
  if (!Board.PageView().MemBMP) return;
  // Page numbers count from 1 and the list from 0: page 3 is entry 2. A number outside the list
  // gives an empty name, which matches no object because the compared name always ends in ".bmp".
  const std::u16string page =
      Board.CurrNote() >= 1 && static_cast<std::size_t>(Board.CurrNote()) <= NoteFileList.size()
          ? NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1]
          : std::u16string();
  for (const auto& EM : MasterLists[0]) {
    // Another range test on the enum's order: it covers the kinds from ekImage to ekEArrow, and
    // the objects come from slot 0's list only.
    if (!EM || EM->Kind < TEventKind::ekImage || EM->Kind > TEventKind::ekEArrow) continue;
    const TEventDetail* D = FindEventDetail(EM.get());
    // An object can be deleted while its master stays in the list; the mark is in its detail, so
    // one without a detail is passed over as well.
    if (!D || D->Deleted) continue;
    if (EM->NoteName + u".bmp" != page) continue;
    AddSelection(Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height(), EM.get());
  }
}

// ---------------------------------------------------------------- the window's handlers

bool TfrmCanvas::eventFilter(QObject* watched, QEvent* event) {
  TFormWidgets& W = Widgets();
  // A tablet report the page did not take goes on to the viewport: it is
  // one report, queued once.
  const bool tablet = event->type() == QEvent::TabletPress || event->type() == QEvent::TabletMove ||
                      event->type() == QEvent::TabletRelease;
  // Returning false lets the viewport have the event as usual but keeps it away from TabletPacket,
  // which would otherwise queue the same pressure twice.
  if (tablet && watched == W.ScrollBox1->viewport()) return false;
  // Events can arrive while there is no pen input; they then go on to the widget untouched.
  if (watched == W.pb || watched == W.ScrollBox1->viewport())
    return FPenInput && FPenInput->FilterPaintBoxEvent(event);
  if ((watched == W.img1 || watched == W.img2) && event->type() == QEvent::MouseButtonRelease) {
    // The click counts at the release of the left button. Releases of other buttons are swallowed
    // too, without any action.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FTools->img1Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmCanvas::pbMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  // Unlike eventFilter, this and the forwards below use FPenInput without a test, so they may be
  // called only while it exists.
  FPenInput->pbMouseDown(Button, Shift, X, Y);
}

void TfrmCanvas::pbMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  FPenInput->pbMouseMove(Buttons, Shift, X, Y);
}

void TfrmCanvas::pbMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  FPenInput->pbMouseUp(Button, Shift, X, Y);
}

void TfrmCanvas::SingleUserPointer(TPoint Point, int Action, int Slot) {
  FPenInput->SingleUserPointer(Point, Action, Slot);
}

void TfrmCanvas::DeletePrevEvent(int TouchIndex) {
  FPenInput->DeletePrevEvent(TouchIndex);
}

void TfrmCanvas::WireInput() {
  // To be called once the board has created its widgets and the pen input, as the wiring reaches
  // through both.
  FPenInput->WireInput();
}

}  // namespace veltra
