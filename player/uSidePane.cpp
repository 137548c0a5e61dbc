#include "player/uSidePane.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cstdlib>

#include "platform/Bitmap32.h"
#include "player/uDraw43.h"

namespace veltra::player {

namespace {

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

class TLinkLabel final : public QObject {
 public:
  TLinkLabel(QLabel* label, std::function<void()> onClick)
      : QObject(label), FLabel(label), FOnClick(std::move(onClick)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FLabel) return false;
    switch (event->type()) {
      case QEvent::Enter:
        SetTextColour(FLabel, QColor(255, 255, 0));
        break;
      case QEvent::Leave:
        SetTextColour(FLabel, Qt::white);
        break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FPressed = true;
        return true;
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a press and a release on the label.
        const bool click = FPressed && mouse->button() == Qt::LeftButton &&
                           FLabel->rect().contains(mouse->position().toPoint());
        FPressed = false;
        if (click && FLabel->isEnabled() && FOnClick) FOnClick();
        return true;
      }
      default:
        break;
    }
    return false;
  }

 private:
  QLabel* FLabel;
  std::function<void()> FOnClick;
  bool FPressed = false;
};

class TIgnoreKeys final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) return true;
    return QObject::eventFilter(watched, event);
  }
};

class TPictureAboveDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool IconsAbove = true;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!IconsAbove) return;
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
  }
};

}  // namespace

void MakeLinkLabel(QLabel* label, std::function<void()> onClick) {
  SetTextColour(label, Qt::white);
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(new TLinkLabel(label, std::move(onClick)));
}

QObject* IgnoreListKeys(QTreeWidget* list) {
  auto* filter = new TIgnoreKeys(list);
  list->installEventFilter(filter);
  return filter;
}

void SetPicturesAbove(QTreeWidget* list, bool above) {
  auto* delegate = dynamic_cast<TPictureAboveDelegate*>(list->itemDelegate());
  if (!delegate) {
    delegate = new TPictureAboveDelegate(list);
    list->setItemDelegate(delegate);
  }
  delegate->IconsAbove = above;
}

void SetThumbnailView(QTreeWidget* list, bool icons) {
  SetPicturesAbove(list, icons);
  list->setHeaderHidden(icons);
  for (int c = 1; c < list->columnCount(); ++c) list->setColumnHidden(c, icons);
  list->header()->setStretchLastSection(true);
}

QSize PaneThumbnailSize(int viewIndex, int listWidth) {
  if (viewIndex == 0) {
    const int W = player43::Round43(listWidth * 281.0 / 325.0) - 30;
    const int H = player43::Round43(std::abs(W) * 210.0 / 281.0);
    return {std::abs(W), std::abs(H)};
  }
  if (viewIndex == 1) return {160, 120};
  return {};
}

std::optional<QPixmap> MakePaneThumbnail(const std::filesystem::path& file, QSize size) {
  if (size.width() < 1 || size.height() < 1) return std::nullopt;
  platform::TBitmap32 picture;
  if (!picture.LoadFromFile(file)) return std::nullopt;
  const int W = size.width(), H = size.height();
  platform::TBitmap32 thumb(W, H);
  picture.StretchDrawTo(thumb, 0, 0, W, H);
  constexpr platform::TColor32 kFrame = 0xFF000000;
  thumb.FillRectS(0, 0, W, 1, kFrame);
  thumb.FillRectS(0, H - 1, W, H, kFrame);
  thumb.FillRectS(0, 0, 1, H, kFrame);
  thumb.FillRectS(W - 1, 0, W, H, kFrame);
  return QPixmap::fromImage(thumb.Image());
}

std::u16string FormatWithText(std::u16string pattern, const std::u16string& text) {
  const auto at = pattern.find(u"%s");
  if (at != std::u16string::npos) pattern.replace(at, 2, text);
  return pattern;
}

}  // namespace veltra::player
