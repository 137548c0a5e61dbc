#include "board/uNoteList.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "shared/uLang.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

constexpr int kThumbWidth = 320, kThumbHeight = 240;

// The cached page scaled into a framed thumbnail; a page whose cache file
// cannot be read shows as a blank frame.
QPixmap Thumbnail(const std::u16string& cacheName) {
  QImage thumb(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  const std::filesystem::path file = std::filesystem::path(CacheArea) / std::filesystem::path(cacheName);
  QImage page(QString::fromStdString(file.string()));
  QPainter painter(&thumb);
  if (!page.isNull()) painter.drawImage(thumb.rect(), page);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, kThumbWidth - 1, kThumbHeight - 1);
  painter.end();
  return QPixmap::fromImage(thumb);
}

}  // namespace

TfrmNoteList::TfrmNoteList(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmNoteList"));
  setWindowTitle(QString::fromStdU16String(Lang(u"Note List", 500)));
  lv1 = new QListWidget(this);
  lv1->setViewMode(QListView::IconMode);
  lv1->setIconSize(QSize(kThumbWidth, kThumbHeight));
  lv1->setResizeMode(QListView::Adjust);
  lv1->setMovement(QListView::Static);
  lv1->setMinimumSize(771, 606);
  btnClose = new QPushButton(QString::fromStdU16String(Lang(u"Common", 4)), this);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lv1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ChosenNote = lv1->row(item) + 1;
    accept();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lv1);
  layout->addLayout(buttons);
  FillNoteList();
}

void TfrmNoteList::FillNoteList() {
  lv1->clear();
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    const std::u16string cache = i < CacheNoteList.size() ? CacheNoteList[i] : std::u16string();
    lv1->addItem(new QListWidgetItem(QIcon(Thumbnail(cache)), QStringLiteral("Note%1").arg(i + 1)));
  }
}

}  // namespace veltra
