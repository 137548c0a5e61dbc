// The settings dialog's list of page colours: each entry shows its name and
// a swatch of the colour, the swatch on the right, or on the left with the
// name after it for the right-to-left languages (Farsi, Arabic).
#pragma once

#include <QComboBox>

class QPainter;

namespace veltra {

// The name of a note colour as the list shows it: the colour names as they
// always were, the blackboard's colour in the board's language.
[[nodiscard]] QString NoteColorName(int Index);

// Draws entry Index (a note-colour index) into Rect as the list shows it.
void DrawNoteColorItem(QPainter& Painter, const QRect& Rect, int Index, const QString& Name, bool Selected,
                       bool RightToLeft);

// True while the board's language is written right to left.
[[nodiscard]] bool NoteColorsRightToLeft();

class TNoteColorBox : public QComboBox {
 public:
  explicit TNoteColorBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltra
