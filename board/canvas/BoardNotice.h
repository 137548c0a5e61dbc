// A notice over the board that does not stop the drawing: a line of text in
// a box at the top of the page, for what the teacher must know while a lesson
// goes on (a lost microphone, the disk filling up). It takes no input but a
// click, which puts it away; the page under it stays drawable everywhere
// else. A newer notice of the same kind replaces the older one's text.
#pragma once

#include <QLabel>
#include <string>

namespace veltra {

class TBoardNotice : public QLabel {
 public:
  explicit TBoardNotice(QWidget* parent);

  // Shows the text at the top centre of the parent, above its children.
  void Show(const std::u16string& text);
  // The text shown, empty when the notice is away.
  [[nodiscard]] std::u16string Shown() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Place();
};

}  // namespace veltra
