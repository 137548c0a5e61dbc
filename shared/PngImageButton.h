// TPngImageButton: a tool button drawn from four PNG pictures (normal, hover,
// disabled, pressed) that can stay pressed (Down), keeps the value it stands
// for in Tag and shows its Hint as a tool tip.
#pragma once

#include <QAbstractButton>
#include <QImage>

namespace veltra {

class TPngImageButton : public QAbstractButton {
 public:
  explicit TPngImageButton(QWidget* parent = nullptr);

  // Empty images leave that state drawn with the normal picture.
  void SetPictures(const QImage& normal, const QImage& hover, const QImage& disabled, const QImage& pressed);

  int Tag = 0;

  bool Down() const { return down_; }
  void SetDown(bool down);

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QImage normal_, hover_, disabled_, pressed_;
  bool down_ = false;
  bool hovered_ = false;
};

}  // namespace veltra
