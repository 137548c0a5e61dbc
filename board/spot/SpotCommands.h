// TSpotCommands: the spotlight and the screen shade from the board's side.
// It owns the two menu items (in the board's menu and in the floating one),
// the covers' place over the drawing area beside the tool bar, the items
// offered again when a cover closes, and closing both covers when the board
// steps aside. Only one cover is up at a time. The covers themselves are
// TCoverForm (spot/CoverForm.h); the board forwards mnuSpotlightClick and
// mnuWarpScreenClick, which the floating menu calls it by.
#pragma once

namespace veltra {

class TfrmCanvas;
class TCoverForm;

class TSpotCommands {
 public:
  explicit TSpotCommands(TfrmCanvas& Board);
  TSpotCommands(const TSpotCommands&) = delete;
  TSpotCommands& operator=(const TSpotCommands&) = delete;

  // Connects the two items of the board's menu.
  void WireSpotCommands();
  void mnuSpotlightClick();
  void mnuWarpScreenClick();
  // Each cover over the drawing area beside the bar of the present position.
  void PlaceSpotlight();
  void PlaceScreenShade();
  // Closes whichever cover is up; it is not brought back.
  void CloseSpotAndWarp();
  // Both items of both menus.
  void SetSpotAndWarpItemsEnabled(bool Enabled);

 private:
  void ConnectCover(TCoverForm& Cover);
  void PlaceCover(TCoverForm& Cover);
  TfrmCanvas& Board;
};

}  // namespace veltra
