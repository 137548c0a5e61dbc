// TPngImageButton: the picture button of every tool bar, tool window and
// menu strip. It shows one of four PNG pictures (normal, mouse over,
// pressed, disabled) drawn with their own transparency over the parent, can
// be held down (Down: the selected tool), keeps the variant a multi-purpose
// button offers in Tag and shows its Hint as a tool tip. Loading the normal
// picture fixes the button to the picture's size.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace veltra {

// The visual state of the button.
enum class TBtnState { pbsNormal, pbsMouseEntered, pbsMousePress, pbsDisable };

class TPngImageButton : public QWidget {
 public:
  explicit TPngImageButton(QWidget* parent = nullptr);

  // The pictures are copied; the button never keeps the caller's image.
  // Writing the normal picture sizes the button to it and fixes that size.
  void SetPngNormal(const QImage& image);
  void SetPngPress(const QImage& image) { FPngPress = image; }
  void SetPngEnter(const QImage& image) { FPngEnter = image; }
  void SetPngDisable(const QImage& image) { FPngDisable = image; }
  [[nodiscard]] const QImage& PngNormal() const { return FPngNormal; }
  [[nodiscard]] const QImage& PngPress() const { return FPngPress; }
  [[nodiscard]] const QImage& PngEnter() const { return FPngEnter; }
  [[nodiscard]] const QImage& PngDisable() const { return FPngDisable; }

  // A held-down button shows the pressed picture until Down is cleared.
  [[nodiscard]] bool Down() const { return FDown; }
  void SetDown(bool down);

  [[nodiscard]] TBtnState State() const { return EtatBtn; }
  // The picture the next paint shows (the state after Down and Enabled).
  [[nodiscard]] const QImage& CurrentPicture();

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

  int Tag = 0;

  // Handlers, each with the button as sender. OnClick follows a left press
  // and a release inside the button; enter and leave come also when disabled.
  std::function<void(TPngImageButton*)> OnClick;
  std::function<void(TPngImageButton*)> OnMouseEnter;
  std::function<void(TPngImageButton*)> OnMouseLeave;
  std::function<void(TPngImageButton*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
  std::function<void(TPngImageButton*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
  std::function<void(TPngImageButton*, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;

  // The click as a press and release inside would run it.
  void Click();

  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Repaint();

  TBtnState EtatBtn = TBtnState::pbsNormal;
  QImage FPngNormal, FPngPress, FPngEnter, FPngDisable;
  bool FDown = false;
  bool FLeftPressed = false;  // a left press began on the button
};

}  // namespace veltra
