#include "board/pictures/PictureMath.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "board/canvas/Coordinates.h"
#include "shared/uMath.h"

namespace veltra::pic {

QSize FitToBoard(QSize picture, QSize board) {
  const int iw = std::max(1, picture.width()), ih = std::max(1, picture.height());
  const int FW = std::max(1, board.width()), FH = std::max(1, board.height());
  const auto heightFor = [&](int width) {
    return static_cast<int>(Round(static_cast<double>(ih) * width / iw));
  };
  const auto widthFor = [&](int height) {
    return static_cast<int>(Round(static_cast<double>(iw) * height / ih));
  };
  int w = iw, h = ih;
  if (iw > FW) {
    w = FW;
    h = heightFor(FW);
    if (h > FH) {
      w = widthFor(FH);
      h = FH;
    }
  } else if (ih > FH) {
    w = widthFor(FH);
    h = FH;
  }
  return {std::max(1, w), std::max(1, h)};
}

QSize SizeOnPage(QSize picture, QSize board, QSize bitmap, bool zoomed) {
  const QSize fitted = FitToBoard(picture, board);
  TGPRectF Z{0, 0, static_cast<float>(fitted.width()), static_cast<float>(fitted.height())};
  if (zoomed)
    Z = GetZoomInR(bitmap.width(), bitmap.height(), Z, std::max(1, board.width()),
                   std::max(1, board.height()));
  return {std::max(1, Round32(Z.Width)), std::max(1, Round32(Z.Height))};
}

namespace {

std::int64_t Area(const QRect& r) {
  return r.isEmpty() ? 0 : std::int64_t{r.width()} * r.height();
}

// The parts of `visible` that the window leaves free: the whole of it when
// the window stands elsewhere, else the strips left, right, above and below
// the window, each as wide or as high as `visible`.
std::vector<QRect> FreeStrips(const QRect& visible, const QRect& window) {
  if (!window.intersects(visible)) return {visible};
  const QRect strips[] = {
      QRect(QPoint(visible.left(), visible.top()), QPoint(window.left() - 1, visible.bottom())),
      QRect(QPoint(window.right() + 1, visible.top()), QPoint(visible.right(), visible.bottom())),
      QRect(QPoint(visible.left(), visible.top()), QPoint(visible.right(), window.top() - 1)),
      QRect(QPoint(visible.left(), window.bottom() + 1), QPoint(visible.right(), visible.bottom())),
  };
  std::vector<QRect> out;
  for (const QRect& s : strips)
    if (!s.isEmpty()) out.push_back(s);
  return out;
}

// The free parts of `visible` once the windows stand in front of it: each
// window cuts every part it covers into the strips around it. Parts inside
// other parts are dropped.
std::vector<QRect> FreeParts(const QRect& visible, std::span<const QRect> windows) {
  std::vector<QRect> parts = {visible};
  for (const QRect& window : windows) {
    std::vector<QRect> next;
    for (const QRect& part : parts) {
      if (!part.intersects(window)) {
        next.push_back(part);
        continue;
      }
      for (const QRect& s : FreeStrips(part, window)) next.push_back(s);
    }
    parts.clear();
    for (std::size_t i = 0; i < next.size(); ++i) {
      bool inside = false;
      for (std::size_t j = 0; j < next.size() && !inside; ++j)
        inside = j != i && next[j].contains(next[i]) && (next[i] != next[j] || j < i);
      if (!inside) parts.push_back(next[i]);
    }
  }
  return parts;
}

// The picture centred in the free part that leaves it the widest margin on
// its tighter side; none when it fits in no part.
std::optional<QPoint> CentredInFreePart(QSize size, const QRect& visible, std::span<const QRect> windows) {
  std::optional<QPoint> best;
  int bestRoom = -1;
  for (const QRect& s : FreeParts(visible, windows)) {
    const int room = std::min(s.width() - size.width(), s.height() - size.height());
    if (room < 0 || room <= bestRoom) continue;
    bestRoom = room;
    best = QPoint(s.left() + (s.width() - size.width()) / 2, s.top() + (s.height() - size.height()) / 2);
  }
  return best;
}

// The window's top-left corner in each corner of `visible`, nearest to
// where it stands first; none when it is larger than `visible`.
std::vector<QPoint> Corners(const QRect& visible, const QRect& window) {
  if (window.width() > visible.width() || window.height() > visible.height()) return {};
  const int right = visible.right() - window.width() + 1, bottom = visible.bottom() - window.height() + 1;
  std::array<QPoint, 4> corners = {QPoint(visible.left(), visible.top()), QPoint(right, visible.top()),
                                   QPoint(visible.left(), bottom), QPoint(right, bottom)};
  const auto distance = [&](const QPoint& p) {
    const std::int64_t dx = p.x() - window.left(), dy = p.y() - window.top();
    return dx * dx + dy * dy;
  };
  std::stable_sort(corners.begin(), corners.end(),
                   [&](const QPoint& a, const QPoint& b) { return distance(a) < distance(b); });
  return {corners.begin(), corners.end()};
}

}  // namespace

TPictureSpot PlaceClearOfWindow(QSize size, QPoint preferred, QRect visible, QRect window,
                                std::span<const QRect> others) {
  size = QSize(std::max(1, size.width()), std::max(1, size.height()));
  std::vector<QRect> windows = {window};
  windows.insert(windows.end(), others.begin(), others.end());
  const auto onOthers = [&](const QPoint& corner) {
    const QRect moved(corner, window.size());
    return std::any_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(moved); });
  };
  const QRect atPreferred(preferred, size);
  const auto clear = [&](const QRect& r) {
    return std::none_of(windows.begin(), windows.end(), [&](const QRect& w) { return r.intersects(w); });
  };
  if (visible.contains(atPreferred) && clear(atPreferred)) return {preferred, std::nullopt};
  if (const auto free = CentredInFreePart(size, visible, windows)) return {*free, std::nullopt};
  for (const QPoint& corner : Corners(visible, window)) {
    if (corner == window.topLeft() || onOthers(corner)) continue;
    windows.front() = QRect(corner, window.size());
    if (const auto free = CentredInFreePart(size, visible, windows)) return {*free, corner};
  }

  // Too large to stand clear of the window anywhere: the picture keeps its
  // place, pulled into view where it fits, and the window hides the least
  // of it that it can.
  QPoint at = preferred;
  if (size.width() <= visible.width())
    at.setX(std::clamp(at.x(), visible.left(), visible.right() - size.width() + 1));
  if (size.height() <= visible.height())
    at.setY(std::clamp(at.y(), visible.top(), visible.bottom() - size.height() + 1));
  const QRect picture(at, size);
  const auto hidden = [&](const QPoint& corner) { return Area(picture & QRect(corner, window.size())); };
  std::optional<QPoint> move;
  std::int64_t least = hidden(window.topLeft());
  for (const QPoint& corner : Corners(visible, window)) {
    if (!onOthers(corner) && hidden(corner) < least) {
      least = hidden(corner);
      move = corner;
    }
  }
  return {at, move};
}

}  // namespace veltra::pic
