// TKeltTracker: the board's own trackbar. A track with a draggable thumb maps
// a pixel position to a floating-point value between Minimum and Maximum and
// shows the value as a caption on the thumb. It can mark a selected range (a
// start and an end mark with a band between them) and keep earlier ranges as
// further bands. The desktop-mode window's pen-width bar is one of these. The
// control paints itself entirely; nothing of the style is used.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMouseEvent;

namespace veltra {

// The platform's text of a float: up to 15 significant digits, fixed notation
// unless the number is very large or very small ("1E20", "1.5E-7").
QString FloatToStr(double value);

enum class TkthOrientation { kthHorizontal, kthVertical };

class TKeltTracker : public QWidget {
 public:
  // One earlier range: its values and the pixel positions of its ends.
  struct TSelRange {
    double StartValue = 0;
    double EndValue = 0;
    int StartPos = 0;
    int EndPos = 0;
  };

  explicit TKeltTracker(QWidget* parent = nullptr);

  // Minimum stays below Maximum: a write that would break this is ignored,
  // and Value is pulled into the new range.
  [[nodiscard]] int Minimum() const { return FMinimum; }
  void SetMinimum(int value);
  [[nodiscard]] double Maximum() const { return FMaximum; }
  void SetMaximum(double value);
  // A value outside the range is ignored. No OnChangedValue: only the mouse
  // reports changes.
  [[nodiscard]] double Value() const { return FValue; }
  void SetValue(double value);

  [[nodiscard]] TkthOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TkthOrientation value);

  // The picture is copied and tiled over the control instead of BackColor.
  [[nodiscard]] const QImage& BackBitmap() const { return FBackBitmap; }
  void SetBackBitmap(const QImage& picture);

  [[nodiscard]] QColor BackColor() const { return FBackColor; }
  void SetBackColor(QColor c);
  [[nodiscard]] bool BackBorder() const { return FBackBorder; }
  void SetBackBorder(bool value);
  [[nodiscard]] QColor TrackColor() const { return FTrackColor; }
  void SetTrackColor(QColor c);
  [[nodiscard]] bool TrackBorder() const { return FTrackBorder; }
  void SetTrackBorder(bool value);
  [[nodiscard]] QColor TumbColor() const { return FTumbColor; }
  void SetTumbColor(QColor c);
  // Kept for the forms that set it; the thumb always has its raised frame.
  [[nodiscard]] bool TumbBorder() const { return FTumbBorder; }
  void SetTumbBorder(bool value);
  [[nodiscard]] int TumbWidth() const { return FTumbWidth; }
  void SetTumbWidth(int value);
  // Ignored unless below the control's height.
  [[nodiscard]] int TumbHeight() const { return FTumbHeight; }
  void SetTumbHeight(int value);
  // Ignored unless below the control's extent across the track.
  [[nodiscard]] int TrackHeight() const { return FTrackHeight; }
  void SetTrackHeight(int value);
  [[nodiscard]] bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  [[nodiscard]] QColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(QColor c);
  [[nodiscard]] bool CaptionBold() const { return FCaptionBold; }
  void SetCaptionBold(bool value);

  // The marks are written only while SelEnable; each takes the thumb's
  // current centre as its pixel position.
  [[nodiscard]] double SelStart() const { return FSelStart; }
  void SetSelStart(double value);
  [[nodiscard]] double SelEnd() const { return FSelEnd; }
  void SetSelEnd(double value);
  [[nodiscard]] QColor SelColor() const { return FSelColor; }
  void SetSelColor(QColor c);
  [[nodiscard]] QColor SelsColor() const { return FSelsColor; }
  void SetSelsColor(QColor c);
  // Clearing it clears both marks.
  [[nodiscard]] bool SelEnable() const { return FSelEnable; }
  void SetSelEnable(bool value);

  // Both marks back to -1 (only while SelEnable).
  void SelClear();
  // Keeps the current range when both marks are set.
  void SelsAdd();
  void SelsClear();
  [[nodiscard]] const std::vector<TSelRange>& Sels() const { return FSels; }

  // The text the thumb shows: the value, or for a vertical bar the value
  // counted from the top end (Maximum at the top).
  [[nodiscard]] QString Caption() const;

  // Geometry in widget pixels; rectangles as Qt rectangles.
  [[nodiscard]] QRect HitRect() const { return FHitRect; }
  [[nodiscard]] QRect TrackRect() const { return FTrackRect; }
  [[nodiscard]] QRect TumbRect() const { return FTumbRect; }
  [[nodiscard]] int TumbPosition() const { return FTumbPosition; }
  [[nodiscard]] int TumbMin() const { return FTumbMin; }
  [[nodiscard]] int TumbMax() const { return FTumbmax; }
  [[nodiscard]] int SelStartPos() const { return FSelStartXPos; }
  [[nodiscard]] int SelEndPos() const { return FSelEndXPos; }

  // Called after each change made with the mouse.
  std::function<void(TKeltTracker*, double NewValue)> OnChangedValue;
  std::function<void(TKeltTracker*, QMouseEvent*)> OnMouseDown, OnMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CalcTumbLimits();
  void CalcTrack();
  void CalcTumbRect();
  void PositionFromValue();
  void ValueFromPosition();
  void DragTo(QPoint at);

  int FMinimum = 0;
  double FMaximum = 100;
  double FValue = 0;
  TkthOrientation FOrientation = TkthOrientation::kthHorizontal;
  QImage FBackBitmap;
  QColor FBackColor{192, 192, 192};
  bool FBackBorder = false;
  QColor FTrackColor{128, 128, 128};
  bool FTrackBorder = true;
  QColor FTumbColor{192, 192, 192};
  bool FTumbBorder = false;
  int FTumbWidth = 20;
  int FTumbHeight = 16;
  int FTrackHeight = 6;
  bool FShowCaption = true;
  QColor FCaptionColor{0, 0, 0};
  bool FCaptionBold = false;
  double FSelStart = -1;
  double FSelEnd = -1;
  QColor FSelColor{255, 0, 0};
  QColor FSelsColor{0, 255, 255};
  bool FSelEnable = false;

  QRect FHitRect, FTrackRect, FTumbRect;
  int FTumbPosition = 0;
  int FTumbMin = 0;
  int FTumbmax = 0;
  int FSelStartXPos = 0;
  int FSelEndXPos = 0;
  std::vector<TSelRange> FSels;
};

}  // namespace veltra
