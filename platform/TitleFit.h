// TitleFit: the width a dialog needs so that the window manager shows its
// whole title. A dialog sized by its contents alone can be narrower than its
// title bar's text with the buttons beside it, and the title is then cut
// ("Recor… Veltra"). Dialogs of both programs take at least this width.
#pragma once

class QString;
class QWidget;

namespace veltra::platform {

// The title as the window manager gets it: Qt adds the program's display
// name after a dash unless the title already ends with it.
[[nodiscard]] QString ShownTitle(const QWidget& window);

// Width of the shown title in the larger of the title-bar font and the
// window's own font, both bold, plus room for the title bar's buttons and
// borders.
[[nodiscard]] int TitleBarWidth(const QWidget& window);

// Makes the window at least TitleBarWidth wide (its minimum width), and no
// less wide than its contents ask.
void KeepTitleWhole(QWidget& window);

}  // namespace veltra::platform
