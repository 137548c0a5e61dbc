// The board program's main block: one board per user at a time; a second
// start hands its command-line file to the running board and ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace veltra {

// Sends the path to the running board's window (WM_COPYDATA, dwData 1, the
// path as NUL-terminated UTF-16) and brings that window to the front. False
// when no board window can be found.
bool HandOverToRunningBoard(const std::u16string& path);

class TfrmCanvas;
class TfrmMenu;
class TfrmMenu_User1;
class TfrmMenu_User2;
class TfrmMenu_User3;
class TfrmSpot;
class TfrmWarp;
struct TCanvasEnvironment;

// The windows made beside the board that live as long as it: the button
// strips, the spotlight and the screen shade. Made hidden; each is reached
// through its global form variable while this lives.
class TBoardSideWindows {
 public:
  TBoardSideWindows();
  ~TBoardSideWindows();
  TBoardSideWindows(const TBoardSideWindows&) = delete;
  TBoardSideWindows& operator=(const TBoardSideWindows&) = delete;

 private:
  std::unique_ptr<TfrmMenu> FMenu;
  std::unique_ptr<TfrmSpot> FSpot;
  std::unique_ptr<TfrmWarp> FWarp;
  std::unique_ptr<TfrmMenu_User1> FUser1;
  std::unique_ptr<TfrmMenu_User2> FUser2;
  std::unique_ptr<TfrmMenu_User3> FUser3;
};

// The board window with its side windows, as the program makes them. The
// board shows itself when asked.
class TBoardWindows {
 public:
  TBoardWindows(std::vector<std::u16string> commandLine, const TCanvasEnvironment& environment);
  ~TBoardWindows();
  TBoardWindows(const TBoardWindows&) = delete;
  TBoardWindows& operator=(const TBoardWindows&) = delete;

  [[nodiscard]] TfrmCanvas& Board() const { return *FBoard; }

 private:
  std::unique_ptr<TfrmCanvas> FBoard;
  std::unique_ptr<TBoardSideWindows> FSide;
};

// The whole program; returns the exit code.
int RunBoard(int argc, char** argv);

}  // namespace veltra
