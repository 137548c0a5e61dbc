#include "platform/TitleFit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace veltra::platform {

namespace {

// Title bars carry up to four buttons (window menu, minimise, maximise,
// close), each about as wide as the bar is high, and a border on each side.
constexpr int kTitleButtons = 4;
constexpr int kButtonPadding = 8;
constexpr int kBorders = 2 * 16;

}  // namespace

QString ShownTitle(const QWidget& window) {
  QString title = window.windowTitle();
  const QString name = QGuiApplication::applicationDisplayName();
  if (!name.isEmpty() && !title.endsWith(name)) {
    if (!title.isEmpty()) title += QStringLiteral(" \u2014 ");
    title += name;
  }
  return title;
}

int TitleBarWidth(const QWidget& window) {
  const QString title = ShownTitle(window);
  QFont barFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  barFont.setBold(true);
  QFont ownFont = window.font();
  ownFont.setBold(true);
  const QFontMetrics bar(barFont), own(ownFont);
  const int text = std::max(bar.horizontalAdvance(title), own.horizontalAdvance(title));
  const int button = std::max(bar.height(), own.height()) + kButtonPadding;
  return text + kTitleButtons * button + kBorders;
}

void KeepTitleWhole(QWidget& window) {
  window.setMinimumWidth(
      std::max({window.minimumWidth(), window.minimumSizeHint().width(), TitleBarWidth(window)}));
}

}  // namespace veltra::platform
