/*
 * Gives plain Qt widgets the behaviour the side pane needs: labels that act as links, lists that
 * switch between thumbnails and a report, width measuring, and the thumbnails themselves.
 * Behaviour is added from outside through event filters and an item delegate, which are children
 * of the widget they serve and so are deleted with it. PagesWidthForTexts builds on
 * ListWidthForTexts, which reads the header state that SetThumbnailView sets. A size from
 * PaneThumbnailSize goes into MakePaneThumbnail, whose two forms reject unusable input before they
 * share one drawing routine.
 */
#include "player/uSidePane.h"

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uDraw43.h"

namespace veltra::player {

namespace {

// Works on a copy of the label's palette, so its other colour roles stay as they are. Setting a
// role without a group covers the disabled state too.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

// Turns mouse events of one label into clicks and hover colours. Presses and releases of every
// button are swallowed, so the label never handles them. Qt delivers the second press of a double
// click as a separate event type, which falls through to the default; its release then finds
// FPressed false, and a double click runs the callback once.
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
        // Cleared before the callback runs and also when the release misses the label, so an old
        // press cannot pair with a later release.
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

// Swallows key presses only; key releases and all other events still reach the watched object.
class TIgnoreKeys final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) return true;
    return QObject::eventFilter(watched, event);
  }
};

class TWidthWatch final : public QObject {
 public:
  TWidthWatch(QWidget* widget, std::function<void()> onChange)
      : QObject(widget), FWidget(widget), FOnChange(std::move(onChange)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWidget && event->type() == QEvent::Resize) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      // Only a changed width counts: going from 300x200 to 300x400 calls nothing. The filter runs
      // ahead of the widget's own resize handling, though the widget already has its new size, and
      // returning false lets that handling follow.
      if (resize->size().width() != resize->oldSize().width() && FOnChange) FOnChange();
    }
    return false;
  }

 private:
  QWidget* FWidget;
  std::function<void()> FOnChange;
};

// Keeps the resize events of the widgets it watches from them while a
// size is changed and put back.
class TResizeHold final : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Resize; }
};

// Draws the picture above a centred caption while IconsAbove is set, and otherwise as the base
// class does. The flag is read each time an item's options are built, so one delegate serves both
// views.
class TPictureAboveDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool IconsAbove = true;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills the option from the model and must come first, or it could overwrite the
    // two settings made below.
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

void OnWidthChange(QWidget* widget, std::function<void()> onChange) {
  widget->installEventFilter(new TWidthWatch(widget, std::move(onChange)));
}

// The list owns the filter. The returned pointer lets the caller hand it to removeEventFilter when
// keys should work again.
QObject* IgnoreListKeys(QTreeWidget* list) {
  auto* filter = new TIgnoreKeys(list);
  list->installEventFilter(filter);
  return filter;
}

// Reuses the delegate of an earlier call, so repeated switching creates just one per list. The
// list is made its parent because setItemDelegate does not take ownership.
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
  // Column 0 holds the picture and its caption and stays visible in both views, so the loop starts
  // at 1.
  for (int c = 1; c < list->columnCount(); ++c) list->setColumnHidden(c, icons);
  QHeaderView* header = list->header();
  // The pictures take the list's width; the report's columns take their
  // texts' widths, also a text longer than the list.
  header->setStretchLastSection(icons);
  header->setSectionResizeMode(icons ? QHeaderView::Interactive : QHeaderView::ResizeToContents);
}

// Adds up the content, both frame edges and the scroll bar. In the report, the first wholeColumns
// columns are widened to their cell texts, the rest only to their captions: with a caption of 60,
// a minimum of 40 and cells of 140, a column counts 140 if whole and 60 if not.
int ListWidthForTexts(const QTreeWidget& list, int wholeColumns) {
  // QTreeView makes sizeHintForColumn protected, while the base class has it public; the base
  // reference allows the call and still reaches the tree's version.
  const QAbstractItemView& view = list;
  int content = 0;
  if (!list.isHeaderHidden()) {
    const QHeaderView* header = list.header();
    for (int c = 0; c < list.columnCount(); ++c) {
      if (list.isColumnHidden(c)) continue;
      int w = std::max(header->sectionSizeHint(c), header->minimumSectionSize());
      if (c < wholeColumns) w = std::max(w, view.sizeHintForColumn(c));
      // A column of a set width keeps it.
      if (header->sectionResizeMode(c) != QHeaderView::ResizeToContents &&
          header->sectionResizeMode(c) != QHeaderView::Stretch)
        w = std::max(w, header->sectionSize(c));
      content += w;
    }
  } else {
    // A caption is drawn below its picture, inside the item's text margins.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const QFontMetrics fm(list.font());
    content = list.iconSize().width() + margins;
    // The widest of picture and captions wins: with a picture of 160 and margins of 6, a caption
    // of 200 raises the result from 166 to 206.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      content = std::max(content, fm.horizontalAdvance(list.topLevelItem(i)->text(0)) + margins);
  }
  // Room for the scroll bar is kept even while it is hidden, unless the policy rules it out, so
  // the texts still fit once it appears.
  const int scrollBar =
      list.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
          ? 0
          : list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.verticalScrollBar());
  return content + 2 * list.frameWidth() + scrollBar;
}

int PagesWidthForTexts(QTabWidget& pages, std::span<const TPaneList> lists) {
  // The pages' own layouts know what their labels and boxes need, the page
  // control what its tabs and frame need; the lists are asked for their
  // texts' widths and held to them while the page control is measured.
  const bool scrolls = pages.usesScrollButtons();
  const Qt::TextElideMode elide = pages.elideMode();
  // With scroll buttons or shortened tab texts allowed, the tab bar would report a minimum smaller
  // than its full texts need. Both settings are put back after measuring.
  pages.setUsesScrollButtons(false);
  pages.setElideMode(Qt::ElideNone);
  // A minimum above a list's width widens the list at once, and its
  // layout would narrow it again only later: until then the list shows its
  // pictures at a width it does not keep. Measuring leaves every list at
  // its size, and it sees no resize in between.
  TResizeHold hold;
  std::vector<int> minimum;
  std::vector<QSize> sizes;
  minimum.reserve(lists.size());
  sizes.reserve(lists.size());
  for (const TPaneList& l : lists) {
    minimum.push_back(l.List->minimumWidth());
    sizes.push_back(l.List->size());
    // The filter must be in place before the minimum is raised, since raising it can resize the
    // list at once.
    l.List->installEventFilter(&hold);
    l.List->setMinimumWidth(ListWidthForTexts(*l.List, l.WholeColumns));
  }
  const int need = pages.minimumSizeHint().width();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // The old minimum comes back before the size, because resize cannot go below the minimum: a
    // list of 200 held at 320 would stay at 320. The filter goes last, so the list does not see
    // this resize either.
    lists[i].List->setMinimumWidth(minimum[i]);
    lists[i].List->resize(sizes[i]);
    lists[i].List->removeEventFilter(&hold);
  }
  pages.setElideMode(elide);
  pages.setUsesScrollButtons(scrolls);
  return need;
}

// View 0 scales with the list: a width of 325 gives 281 - 30 = 251, and the height is 251 * 210 /
// 281 = 187.58 put through Round43. For very narrow lists the subtraction goes below zero and abs
// turns it positive; a width of 0 gives -30, hence 30. View 1 has a fixed size, and any other
// index yields an invalid QSize, which MakePaneThumbnail answers with nothing.
QSize PaneThumbnailSize(int viewIndex, int listWidth) {
  if (viewIndex == 0) {
    const int W = player43::Round43(listWidth * 281.0 / 325.0) - 30;
    const int H = player43::Round43(std::abs(W) * 210.0 / 281.0);
    return {std::abs(W), std::abs(H)};
  }
  if (viewIndex == 1) return {160, 120};
  return {};
}

namespace {

// Expects a size of at least 1x1, which both callers check. The picture is stretched to fill it
// without keeping its proportions, and the one-pixel black frame is drawn afterwards, over the
// picture's outer pixels.
std::optional<QPixmap> ThumbnailOf(const platform::TBitmap32& picture, QSize size) {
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

}  // namespace

std::optional<QPixmap> MakePaneThumbnail(const std::filesystem::path& file, QSize size) {
  // Checked before loading, so an invalid size costs no file access.
  if (size.width() < 1 || size.height() < 1) return std::nullopt;
  platform::TBitmap32 picture;
  if (!picture.LoadFromFile(file)) return std::nullopt;
  return ThumbnailOf(picture, size);
}

std::optional<QPixmap> MakePaneThumbnail(const QImage& image, QSize size) {
  if (size.width() < 1 || size.height() < 1 || image.isNull()) return std::nullopt;
  // Whatever format the image has, this brings it to four bytes a pixel, which the row copy below
  // relies on.
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  platform::TBitmap32 picture(pixels.width(), pixels.height());
  std::uint32_t* bits = picture.Bits();
  if (!bits) return std::nullopt;
  const auto rowBytes = static_cast<std::size_t>(pixels.width()) * 4;
  // Copied row by row, as the two pictures may pad their rows differently. The target offset
  // counts pixels, not bytes: with a stride of 160, row 2 starts 320 pixels in.
  for (int y = 0; y < pixels.height(); ++y)
    std::memcpy(bits + y * picture.Stride(), pixels.constScanLine(y), rowBytes);
  return ThumbnailOf(picture, size);
}

// Replaces the first "%s" only: "%s of %s" with "3" gives "3 of %s". A pattern without the mark
// comes back unchanged and the text is dropped. The inserted text is not searched again, so a "%s"
// inside it stays as it is.
std::u16string FormatWithText(std::u16string pattern, const std::u16string& text) {
  const auto at = pattern.find(u"%s");
  if (at != std::u16string::npos) pattern.replace(at, 2, text);
  return pattern;
}

}  // namespace veltra::player
