// TVorskTracker: the player's seek bar. It shows a value between a minimum and
// a maximum as a thumb on a track, can fill the track up to the value (the
// played part of the media), can show a selection band (the repeat range) and
// paints itself from three skin pictures (background tile, track, thumb) or,
// without them, from colours. The main window and the full-screen tool bar use
// it as the media position bar and as the volume bar.
//
// Programs set Value (the players at every playback step); only changes made
// with the mouse are reported, through OnChangedValue. A mouse-set value is
// always a whole number, because the bar only resolves pixels.
//
// Rectangles are left, top, right, bottom in client pixels; right and bottom
// are exclusive.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "shared/uTypes.h"

namespace veltra::player {

enum class TvtrOrientation : std::uint8_t { vtrHorizontal, vtrVertical };

class TVorskTracker : public QWidget {
 public:
  // The colour of the played part of the track.
  static constexpr TColor kStreamColor = 0xFF00D8;
  // The selection band always starts at this row: on the position bar (ten
  // pixels high, track rows 2 to 7) it is the track's bottom row.
  static constexpr int kSelTop = 7;

  explicit TVorskTracker(QWidget* parent = nullptr);

  // Writes that would break Minimum < Maximum are ignored; the value is pulled
  // into the new range.
  [[nodiscard]] int Minimum() const { return FMinimum; }
  void SetMinimum(int value);
  [[nodiscard]] double Maximum() const { return FMaximum; }
  void SetMaximum(double value);

  // A value outside Minimum .. Maximum is ignored. Never fires OnChangedValue.
  [[nodiscard]] double Value() const { return FValue; }
  void SetValue(double value);

  [[nodiscard]] TvtrOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TvtrOrientation value);

  // The pictures are copied; an empty picture means "paint with the colour".
  [[nodiscard]] const QImage& BackBitmap() const { return FBackBitmap; }
  void SetBackBitmap(const QImage& image);
  [[nodiscard]] const QImage& TrackBitmap() const { return FTrackBitmap; }
  void SetTrackBitmap(const QImage& image);
  [[nodiscard]] const QImage& ThumbBitmap() const { return FThumBitmap; }
  void SetThumbBitmap(const QImage& image);

  [[nodiscard]] TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor value);
  [[nodiscard]] bool BackBorder() const { return FBackBorder; }
  void SetBackBorder(bool value);
  [[nodiscard]] TColor TrackColor() const { return FTrackColor; }
  void SetTrackColor(TColor value);
  // Without it and without a track picture no track is painted.
  [[nodiscard]] bool TrackBorder() const { return FTrackBorder; }
  void SetTrackBorder(bool value);
  [[nodiscard]] TColor TumbColor() const { return FTumbColor; }
  void SetTumbColor(TColor value);

  [[nodiscard]] int TumbWidth() const { return FTumbWidth; }
  void SetTumbWidth(int value);
  // Ignored unless below the control's height.
  [[nodiscard]] int TumbHeight() const { return FTumbHeight; }
  void SetTumbHeight(int value);
  // Ignored unless below the height (horizontal) or the width (vertical).
  [[nodiscard]] int TrackHeight() const { return FTrackHeight; }
  void SetTrackHeight(int value);

  [[nodiscard]] bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  [[nodiscard]] TColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor value);
  [[nodiscard]] bool CaptionBold() const { return FCaptionBold; }
  void SetCaptionBold(bool value);

  // The selection, as values; -1 means that end is open. While SelEnable is
  // off the selection is neither painted nor changed.
  [[nodiscard]] double SelStart() const { return FSelStart; }
  void SetSelStart(double value);
  [[nodiscard]] double SelEnd() const { return FSelEnd; }
  void SetSelEnd(double value);
  [[nodiscard]] TColor SelColor() const { return FSelColor; }
  void SetSelColor(TColor value);
  [[nodiscard]] bool SelEnable() const { return FSelEnable; }
  void SetSelEnable(bool value);
  void SelClear();

  // Fill the track up to the value.
  [[nodiscard]] bool DrawStream() const { return FDrawStream; }
  void SetDrawStream(bool value) { FDrawStream = value; }

  // Lets a form drag the thumb from its own mouse handlers (X, Y in this
  // control's client pixels).
  void UpdatePositionOwner(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X, int Y);

  // Fired after a value change made with the mouse, with the new value.
  std::function<void(TVorskTracker* sender, double newValue)> OnChangedValue;
  // The form's handlers; a press reaches OnMouseDown while Value is still the old one.
  std::function<void(TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
  std::function<void(TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;

  // The geometry, for the forms that place things beside the thumb.
  [[nodiscard]] const TRect& HitRect() const { return FHitRect; }
  [[nodiscard]] const TRect& TrackRect() const { return FTrackRect; }
  [[nodiscard]] const TRect& TumbRect() const { return FTumbRect; }
  [[nodiscard]] int TumbPosition() const { return FTumbPosition; }
  [[nodiscard]] int TumbMin() const { return FTumbMin; }
  [[nodiscard]] int TumbMax() const { return FTumbmax; }
  // The thumb is being dragged.
  [[nodiscard]] bool Dragging() const { return bDown; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateThumbRange();
  void UpdateTrackRect();
  void UpdateThumbRect();
  void UpdateGeometry();
  void ValueToPosition();
  void PositionToValue();
  void MouseMove(Qt::MouseButtons buttons, int X, int Y);
  // How far a value lies between Minimum and Maximum (0 .. 1), for the
  // played part and the selection band.
  [[nodiscard]] double Fraction(double value) const;

  TRect FHitRect;
  TRect FTrackRect;
  TRect FTumbRect;
  int FTumbPosition = 0;
  int FTumbMin = 0;
  int FTumbmax = 0;
  double FValue = 0.0;
  int FMinimum = 0;
  double FMaximum = 100.0;
  TColor FTrackColor = 0x808080;
  TColor FTumbColor = 0xC0C0C0;
  TColor FBackColor = 0xC0C0C0;
  int FTumbWidth = 20;
  int FTumbHeight = 16;
  int FTrackHeight = 6;
  bool FShowCaption = true;
  TColor FCaptionColor = 0;
  bool FTrackBorder = true;
  bool FBackBorder = false;
  bool FCaptionBold = false;
  TvtrOrientation FOrientation = TvtrOrientation::vtrHorizontal;
  QImage FBackBitmap;
  double FSelStart = -1;
  double FSelEnd = -1;
  bool FSelEnable = false;
  TColor FSelColor = 0xFFFF00;
  QImage FThumBitmap;
  QImage FTrackBitmap;
  bool FDrawStream = false;
  bool bDown = false;
};

}  // namespace veltra::player
