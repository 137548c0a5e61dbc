// TEzRgnBtn: a windowed picture button whose window can be cut to the shape
// of its picture (pmCrop), or drawn with the picture's top-left colour left
// transparent (pmTransparent). It can click again every 300 ms while held
// (AutoRepeat) and can flash its pressed picture for a while (Down). The
// round buttons of the floating main tool window are of this kind.
//
// Enabled here is the button's own flag: a disabled button still receives
// the pointer (and shows its disabled picture) but passes no click on.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Timers.h"

class QMouseEvent;

namespace veltra {

enum class TPaintMode { pmNormal, pmCrop, pmTransparent };

class TEzRgnBtn : public QWidget {
 public:
  explicit TEzRgnBtn(QWidget* parent = nullptr);
  ~TEzRgnBtn() override;

  // The pictures are copied. Writing the idle picture recuts a cut window.
  void SetPicIdle(const QImage& picture);
  void SetPicDown(const QImage& picture);
  void SetPicUp(const QImage& picture);
  void SetPicDsbld(const QImage& picture);
  [[nodiscard]] const QImage& PicIdle() const { return FPicIdle; }
  [[nodiscard]] const QImage& PicDown() const { return FPicDown; }
  [[nodiscard]] const QImage& PicUp() const { return FPicUp; }
  [[nodiscard]] const QImage& PicDsbld() const { return FPicDsbld; }

  // A list of up to four pictures: idle, up, down, disabled. It is
  // referenced, not owned; each picture present is copied.
  void SetImageList(const std::vector<QImage>* list);

  [[nodiscard]] TPaintMode PaintMode() const { return FPaintMode; }
  void SetPaintMode(TPaintMode mode);

  [[nodiscard]] bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  [[nodiscard]] bool Disabled() const { return !FEnabled; }

  [[nodiscard]] bool AutoRepeat() const { return FAutoRepeat; }
  void SetAutoRepeat(bool value);

  // Shows the pressed picture for HowLong ms (100 when 0).
  void Down(int HowLong);
  [[nodiscard]] bool Flashing() const { return FDowned; }

  [[nodiscard]] bool Cropped() const { return FCroped; }
  // Cuts the window to the idle picture (only in pmCrop, once).
  void CropCanvas();
  // Gives the window the idle picture's full rectangle again.
  void UncropCanvas();

  // The picture the next paint draws (null when none).
  [[nodiscard]] const QImage& ChosenPicture() const;

  // Passes the click on while Enabled.
  void Click();

  int Tag = 0;

  std::function<void(TEzRgnBtn*)> OnClick;
  std::function<void(TEzRgnBtn*, QMouseEvent*)> OnMouseDown, OnMouseUp, OnMouseEnter, OnMouseLeave;
  std::function<void(TEzRgnBtn*, QMouseEvent*)> OnMouseMove;

 protected:
  // Ticks of the repeat timer: one click each.
  virtual void RepeatTimerTick();

  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void PictureChanged();
  void UpdateRepeatTimer();
  // Guards the pictures and the mask: a paint never runs while the mask is
  // rebuilt. Everything runs on the GUI thread, so this only catches a paint
  // that a mask change would start from inside itself.
  bool FBusy = false;

  bool FCroped = false;
  std::unique_ptr<platform::TTimer> FDownTimer;
  std::unique_ptr<platform::TTimer> FRepeatTimer;
  bool FAutoRepeat = false;
  TPaintMode FPaintMode = TPaintMode::pmNormal;
  bool FDown = false;   // the left button is held on the control
  bool FEnter = false;  // the pointer is over the control
  bool FEnabled = true;
  bool FDowned = false;  // a timed flash is running
  QImage FPicIdle, FPicDown, FPicDsbld, FPicUp;
  const std::vector<QImage>* FImageList = nullptr;
};

}  // namespace veltra
