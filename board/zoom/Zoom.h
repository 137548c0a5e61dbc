// TZoom: the page's zoom and scrolling. It owns the zoom commands (in, out,
// the fixed factors, back to 100 %), the zoom rectangle tool, the navigator
// window shown while the page is zoomed, and the records a recording keeps of
// zoom and scroll steps. The board window holds one and forwards the handlers
// others call it by (SetZoom, ZoomBackTo100, ScrollViewTo, ApplyZoomSize);
// the zoom factor itself (BGScale) and the page bitmap stay the rendering's.
#pragma once

#include <QMetaObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/uTypes.h"

class QSize;

namespace veltra {

class TfrmCanvas;
class TfrmNavi;
class TPngImageButton;

class TZoom {
 public:
  explicit TZoom(TfrmCanvas& Board);
  ~TZoom();
  TZoom(const TZoom&) = delete;
  TZoom& operator=(const TZoom&) = delete;

  // Registers the zoom rectangle tool and the zoom hooks, and follows the
  // scroll bars; once the widgets exist.
  void WireZoom();

  // Kind 1 zooms in (x 1.2), 2 out (x 0.8, not below 100 %), 3 arms the zoom
  // rectangle, 4 goes back to 100 %, 5..7 to 200, 300 and 400 %; any other
  // kind only reloads the button hints.
  void SetZoom(unsigned Kind);
  // The page bitmap at the factor stays within the zoom budget (each side
  // and the pixel count): zooming never grows until memory runs out.
  [[nodiscard]] bool IsCorrectZoom(double Scale) const;
  // The page bitmap's size at the factor: the base page size times it, rounded.
  [[nodiscard]] QSize ZoomedSize(double Scale) const;
  // The zoom button by its Tag: 1 in, 2 out, 3 the zoom rectangle.
  void btnZoomClick(TPngImageButton* Sender);
  // Zooms so that the band from the press point to the moving corner of
  // slot 0 fills the window, its top-left corner at the view's top-left.
  void ZoomToRect();
  // Gives MemBMP the size of the present factor and redraws the page; false
  // when the bitmap could not be made (the page is then back at 100 %).
  bool ApplyZoomSize();
  // An ekZoom record of the page's factor and scroll positions.
  void RecordZoomEvent();
  // An ekScroll record of the scroll positions, while a lesson is recorded.
  void RecordScrollEvent();
  // Moves the view to the positions as one scroll step.
  void ScrollViewTo(int HPos, int VPos);
  // A step of either scroll bar: its record, the navigator's frame and the
  // page number in the new corner.
  void ScrollBoxScrolled();
  void ShowNavigator();
  void CloseNavigator();
  // While zoomed the tool bar stays where it is and multi-user mode waits.
  void DisableLayoutMenus();
  void EnableLayoutMenus();

  // The navigator; exists while the page is zoomed.
  std::unique_ptr<TfrmNavi> frmNavi;

 private:
  TfrmCanvas& Board;
  // The tool before a zoom command, given back when the command ends.
  TEventKind PrevEventKind{};
  // Set while the zoom code moves or resizes the view itself: its own
  // record carries the positions, the scroll steps record nothing.
  int FZoomChanging = 0;
  bool FZoomBandShown = false;  // the zoom rectangle's band stands on the screen
  // The scroll bars' signals to this owner; cut when it goes, before the
  // window's widgets do.
  std::vector<QMetaObject::Connection> FScrollConnections;
};

}  // namespace veltra
