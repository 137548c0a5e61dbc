// TfrmMenu: the button strip that the tool bar opens beside a tool button
// (page kinds, colours, pens and figures, erasers, zoom, selection, window
// modes, pen widths). Writing MenuKind fills it with the buttons of one kind,
// stacked away from the bar in use; the board then places and shows it, and
// a click on a button runs one board operation and hides the strip. The
// users' strips of the multi-user mode share its design under their own
// class names.
#pragma once

#include "shared/PngImageButton.h"
#include "shared/uToolForm.h"

#include <array>
#include <string>
#include <vector>

class QLabel;

namespace veltra {

class TfrmMenu : public TToolForm {
 public:
  explicit TfrmMenu(QWidget* owner = nullptr, std::u16string className = u"TfrmMenu");

  static constexpr int kButtonWidth = 40;
  static constexpr int kRowHeight = 36;
  static constexpr int kMaxButtons = 16;

  // Rebuilds the strip for the kind: 1 page kinds, 2 colours, 3 pens and
  // figures, 4 erasers, 5 zoom, 6 select and move page, 7 window modes,
  // 24 pen widths. A kind the strip does not know leaves it empty. The
  // strip is not shown.
  void SetMenuKind(std::int32_t kind);
  [[nodiscard]] std::int32_t MenuKind() const { return FMenuKind; }

  // The click of button k (its Tag): the kind's board operation, then the
  // strip hides.
  void BtnClick(TPngImageButton* button);

  std::int32_t FMenuKind = 0;     // the kind of strip shown
  std::int32_t FSubMenuKind = 0;  // the Tag of the button last clicked
  std::int32_t BtnCount = 0;
  std::array<std::u16string, 17> Hints;
  std::vector<TPngImageButton*> Btns;  // row by row; owned by the form as children
  QLabel* img1;                        // the strip's background

 protected:
  bool event(QEvent* event) override;

 private:
  void CreateButton(int number, int row);
};

inline TfrmMenu* frmMenu = nullptr;

}  // namespace veltra
