// Small pictures for the button and region tests, made in memory, and the
// colour a widget shows at a point once it has painted.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <initializer_list>

namespace veltra::test {

// A picture of one colour.
inline QImage Solid(QColor color, int w = 20, int h = 10, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(w, h, format);
  image.fill(color);
  return image;
}

// A picture drawn from rows of characters: '.' is the key (and top-left)
// colour, any other character the shape's colour.
inline QImage FromRows(std::initializer_list<const char*> rows, QColor key = Qt::white,
                       QColor shape = Qt::darkBlue) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(std::char_traits<char>::length(*rows.begin()));
  QImage image(w, h, QImage::Format_RGB32);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, row[x] == '.' ? key : shape);
    ++y;
  }
  return image;
}

// What the widget (and its children) paint at a point.
inline QColor Shown(QWidget& widget, QPoint at) { return widget.grab().toImage().pixelColor(at); }

}  // namespace veltra::test
