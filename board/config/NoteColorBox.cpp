/*
 * Paints the page-colour list so that the open list and the closed box look alike.
 * TNoteColorDelegate draws the rows and TNoteColorBox::paintEvent the closed field, and both hand
 * over to DrawNoteColorItem, which works out the columns and draws swatch and name. The row number
 * is itself the colour index, so the list must be filled in the order of NoteColors with nothing
 * left out.
 */
#include "board/config/NoteColorBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string>

#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

// A TColor holds red in its lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ColorOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class TNoteColorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    DrawNoteColorItem(*painter, option.rect, index.row(), index.data().toString(),
                      (option.state & QStyle::State_Selected) != 0, NoteColorsRightToLeft());
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), 18));
    return s;
  }
};

}  // namespace

QString NoteColorName(int Index) {
  // This test comes before the range check, so the default colour gets its translated name
  // whatever its index is.
  if (Index == kDefaultNoteColor) return QString::fromStdU16String(Lang(u"Config", 387));
  if (Index < 0 || Index >= kColorCount) return {};
  return QString::fromStdU16String(std::u16string(NoteColorNames[static_cast<std::size_t>(Index)]));
}

bool NoteColorsRightToLeft() {
  return LanguageID == 1065 || LanguageID == 1025;
}

void DrawNoteColorItem(QPainter& Painter, const QRect& Rect, int Index, const QString& Name, bool Selected,
                       bool RightToLeft) {
  if (Selected) Painter.fillRect(Rect, Qt::white);
  // The names and swatches stand in columns; the name column is 90 pixels
  // unless the longest name needs more in the font in use.
  int column = 90;
  for (int i = 0; i < kColorCount; ++i)
    column = std::max(column, Painter.fontMetrics().horizontalAdvance(NoteColorName(i)) + 8);
  QRect swatch;
  int textLeft = 0;
  if (RightToLeft) {
    // With Rect.left() at 0 and a column of 90, the swatch covers 1 to 90 and the name starts at
    // 100.
    swatch = QRect(QPoint(Rect.left() + 1, Rect.top() + 1), QPoint(Rect.left() + column, Rect.bottom() - 1));
    textLeft = Rect.left() + column + 10;
  } else {
    swatch = QRect(QPoint(Rect.left() + column, Rect.top() + 1), QPoint(Rect.right(), Rect.bottom() - 1));
    textLeft = Rect.left() + 2;
  }
  // An index outside the table draws the name without a swatch.
  if (Index >= 0 && Index < kColorCount) {
    Painter.fillRect(swatch, ColorOf(NoteColors[static_cast<std::size_t>(Index)]));
    Painter.setPen(Qt::black);
    Painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so the
    // rectangle shrinks by one to keep the frame on the swatch.
    Painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
  Painter.setPen(Qt::black);
  // The width stops at 0 when the field is narrower than the columns.
  const QRect text(textLeft, Rect.top(),
                   std::max(0, (RightToLeft ? Rect.right() : swatch.left() - 2) - textLeft), Rect.height());
  Painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, Name);
}

TNoteColorBox::TNoteColorBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new TNoteColorDelegate(this));
  setMinimumWidth(220);
}

void TNoteColorBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.fillRect(field, palette().base());
  if (currentIndex() >= 0)
    DrawNoteColorItem(painter, field, currentIndex(), currentText(), false, NoteColorsRightToLeft());
}

}  // namespace veltra
