// Tool-button pictures and the width buttons.
#include "board/uCanvas.h"

#include "platform/Resources.h"

namespace veltra {

void TfrmCanvas::SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                               std::u16string_view disabled, std::u16string_view pressed) {
  auto load = [](std::u16string_view name) { return name.empty() ? QImage() : platform::LoadPngResource(name); };
  button->SetPictures(load(normal), load(hover), load(disabled), load(pressed));
}

void TfrmCanvas::ChangePenWidthRes() {
  // The width strip and its buttons are built with the tool bar; the current
  // width is the one the settings gave.
}

}  // namespace veltra
