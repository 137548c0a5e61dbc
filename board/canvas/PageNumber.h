// The page number the board shows in a corner of the screen ("3/12"): its
// text is laid out and drawn once into a picture, which each showing blends
// onto the screen surface, so that showing it again (every page change,
// scroll, repaint and, during live ink, every move whose ink reaches under
// it) costs a blend of a few thousand pixels, not a font layout.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>
#include <string_view>

namespace veltra {

class TPageNumberPicture {
 public:
  // Blends the text right-aligned at `right`, its line's top at `top`, in
  // black onto surface (an RGB32 picture), with a white rim kRim pixels
  // wide round its glyphs so that it reads on any background; the glyphs'
  // pixels are those drawing the text there with the board's page-number
  // font gives. Returns the box the number covers, with a margin for
  // anti-aliasing and the rim, clipped to the surface.
  QRect Draw(QImage& surface, std::u16string_view text, int right, int top);

  // The page-number font's family and pixel size.
  static constexpr std::u16string_view kFamily = u"Tahoma";
  static constexpr float kSize = 28.0f;
  // The width of the white rim round the glyphs.
  static constexpr int kRim = 2;

 private:
  void Make(std::u16string_view text);

  // What the picture shows, and where it goes relative to (right, top).
  std::u16string FText;
  bool FMade = false;
  QImage FPicture;
  QPoint FOffset;
  // The box relative to (right, top).
  QRect FBox;
};

}  // namespace veltra
