// TfrmMenu: the button strip that the tool bar opens beside a tool button
// (page kinds, colours, pens and figures, erasers, zoom, selection, window
// modes, pen widths), and in the multi-user mode user 1's strip of colours,
// widths and pens. Writing MenuKind fills it with the buttons of one kind,
// stacked away from the bar in use; the board then places and shows it, and
// a click on a button runs one board operation and hides the strip. The
// strips of users 2 to 4 (uMenu_User1..3) share its design as user strips:
// no hints, their own window height, hover pictures on the colours and their
// own dress of the move-all button.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

class QLabel;

namespace veltra {

class TfrmMenu : public TToolForm {
 public:
  explicit TfrmMenu(QWidget* owner = nullptr) : TfrmMenu(owner, u"TfrmMenu", false) {}

  static constexpr int kButtonWidth = 40;
  static constexpr int kRowHeight = 36;
  static constexpr int kMaxButtons = 16;

  // Rebuilds the strip for the kind: 1 page kinds, 2 colours, 3 pens and
  // figures, 4 erasers, 5 zoom, 6 select and move page, 7 window modes; the
  // users' kinds 8..11 colours, 12..15 widths, 16..19 pens and figures,
  // 20..23 erasers of user 1..4; 24 the pen width (not in the user strips).
  // A kind the strip does not know leaves it empty; with the tool bar
  // floating no buttons are made. The strip is not shown.
  void SetMenuKind(std::int32_t kind);
  [[nodiscard]] std::int32_t MenuKind() const { return FMenuKind; }
  [[nodiscard]] bool IsUserStrip() const { return FUserStrip; }

  // The click of button k (its Tag): the kind's board operation, then the
  // strip hides. The single-user kinds do nothing while a stroke runs.
  void BtnClick(TPngImageButton* button);

  std::int32_t FMenuKind = 0;     // the kind of strip shown
  std::int32_t FSubMenuKind = 0;  // the Tag of the button last clicked
  std::int32_t BtnCount = 0;
  std::array<std::u16string, 17> Hints;
  std::vector<TPngImageButton*> Btns;  // row by row; owned by the form as children
  QLabel* img1;                        // the strip's background

 protected:
  TfrmMenu(QWidget* owner, std::u16string className, bool userStrip);
  bool event(QEvent* event) override;

 private:
  void FillHints(int kind);
  void CreateButton(int number, int row);
  void DressMoveAll(TPngImageButton* button);
  const bool FUserStrip;
};

inline TfrmMenu* frmMenu = nullptr;

}  // namespace veltra
