// The recent-files page of the side pane: every lesson opened from disk
// with the date it was last opened, reopened by a double click; entries are
// ticked and deleted by the user. The list is read from "RecentFiles.dat"
// in the player's data folder at the first show and written back, replacing
// the file atomically, when the window closes. Web-launched lessons never
// enter it.
//
// "RecentFiles.dat" holds one entry a line, "date;file name;folder" (the
// folder ends with "/"), in UTF-8. A line is read by its shape, not by
// counting semicolons, so that names with ";" or quotes come back as they
// went out; a damaged line, or one naming a file that is gone, is skipped
// and the others are kept.
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QStringConverter>
#include <QTreeWidget>
#include <fstream>
#include <optional>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "player/uSidePane.h"
#include "shared/RecordStorage.h"
#include "shared/uOutsideName.h"
#include "shared/uTrace.h"

namespace veltra::player {

namespace {

constexpr char kRecentFilesName[] = "RecentFiles.dat";
// A list far longer than anyone's is not read beyond this.
constexpr std::size_t kMaxListBytes = std::size_t{4} << 20;
constexpr int kMissingFileMessage = 103;

struct TRecentEntry {
  QString Date, Name, Folder;
};

QString Today() {
  return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The entry of a line; nothing for a damaged line.
std::optional<TRecentEntry> ParseRecentLine(const QString& line) {
  const qsizetype dateEnd = line.indexOf(u';');
  if (dateEnd != 10) return std::nullopt;
  const QString date = line.left(dateEnd);
  if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid()) return std::nullopt;
  // A file name holds no "/": the folder begins at the first one, right
  // after the ";" that ends the name.
  const QString rest = line.mid(dateEnd + 1);
  const qsizetype folderStart = rest.indexOf(u'/');
  if (folderStart < 2 || rest[folderStart - 1] != u';') return std::nullopt;
  TRecentEntry e{date, rest.left(folderStart - 1), rest.mid(folderStart)};
  if (e.Name.isEmpty() || e.Name == QStringLiteral(".") || e.Name == QStringLiteral("..") ||
      e.Name.contains(QChar(u'\0')) || !e.Folder.endsWith(u'/'))
    return std::nullopt;
  return e;
}

QString DecodeList(const std::string& bytes) {
  auto utf8 = QStringDecoder(QStringConverter::Utf8);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // A list written elsewhere in the system's 8-bit code page.
  if (utf8.hasError())
    text = QString::fromStdU16String(platform::FromCodePage(bytes, platform::ActiveCodePage()));
  return text;
}

QTreeWidgetItem* AddRecentItem(QTreeWidget* list, const TRecentEntry& e) {
  auto* item = new QTreeWidgetItem(list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  item->setText(0, e.Date);
  item->setText(1, e.Name);
  item->setText(2, e.Folder);
  return item;
}

QString PathOf(const QTreeWidgetItem* item) {
  return item->text(2) + item->text(1);
}

std::filesystem::path ListFile() {
  return std::filesystem::path(AppDataFolder) / kRecentFilesName;
}

}  // namespace

void TfrmPlayerMain::AddRecentFile() {
  if (OpenMode != 1 || ContentsFile.empty()) return;
  std::error_code ec;
  const std::filesystem::path file =
      std::filesystem::absolute(std::filesystem::path(ContentsFile), ec).lexically_normal();
  if (ec || !file.has_filename()) return;
  const QString name = QString::fromStdU16String(file.filename().u16string());
  QString folder = QString::fromStdU16String(file.parent_path().u16string());
  if (!folder.endsWith(u'/')) folder += u'/';
  const QString path = folder + name;
  for (int i = 0; i < lvRecentFile->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvRecentFile->topLevelItem(i);
    if (PathOf(item) == path) {
      item->setText(0, Today());
      return;
    }
  }
  AddRecentItem(lvRecentFile, {Today(), name, folder});
  lvRecentFile->resizeColumnToContents(1);
}

void TfrmPlayerMain::LoadRecentFiles() {
  std::ifstream in(ListFile(), std::ios::binary);
  if (!in) return;
  std::string bytes(kMaxListBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  const QStringList lines = DecodeList(bytes).split(u'\n');
  for (QString line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
    const auto entry = ParseRecentLine(line);
    if (!entry) continue;
    // The list is read from the disk: a line that names no possible file
    // is dropped like one whose file is gone.
    const TOutsideName listed = PathFromOutside((entry->Folder + entry->Name).toStdU16String());
    std::error_code ec;
    if (!listed.Ok() || !std::filesystem::is_regular_file(listed.Path, ec)) continue;
    // A file listed twice keeps its first place and its later date.
    bool merged = false;
    for (int i = 0; i < lvRecentFile->topLevelItemCount() && !merged; ++i) {
      QTreeWidgetItem* item = lvRecentFile->topLevelItem(i);
      if (PathOf(item) != entry->Folder + entry->Name) continue;
      if (entry->Date > item->text(0)) item->setText(0, entry->Date);
      merged = true;
    }
    if (!merged) AddRecentItem(lvRecentFile, *entry);
  }
  lvRecentFile->resizeColumnToContents(1);
}

void TfrmPlayerMain::SaveRecentFiles() {
  QString text;
  for (int i = 0; i < lvRecentFile->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvRecentFile->topLevelItem(i);
    text += item->text(0) + u';' + item->text(1) + u';' + item->text(2) + QStringLiteral("\r\n");
  }
  const QByteArray bytes = text.toUtf8();
  try {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(AppDataFolder), ec);
    rec::WriteStoreFile(ListFile(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())));
  } catch (const std::exception& e) {
    WriteTrace(u"SaveRecentFiles: " + platform::Utf8ToUtf16(e.what()));
  }
}

void TfrmPlayerMain::lvRecentFileDblClick() {
  QTreeWidgetItem* item = lvRecentFile->currentItem();
  if (!item || !item->isSelected()) return;
  const std::u16string path = PathOf(item).toStdU16String();
  const TOutsideName listed = PathFromOutside(path);
  std::error_code ec;
  if (listed.Ok() && std::filesystem::is_regular_file(listed.Path, ec)) {
    OpenFile(path);
    return;
  }
  platform::MessageBox(this,
                       FormatWithText(Lang(u"Messages", kMissingFileMessage), item->text(1).toStdU16String()),
                       u"VeltraPlayer", platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
}

void TfrmPlayerMain::imgRecentFileDeleteClick() {
  for (int i = lvRecentFile->topLevelItemCount() - 1; i >= 0; --i)
    if (lvRecentFile->topLevelItem(i)->checkState(0) == Qt::Checked) delete lvRecentFile->takeTopLevelItem(i);
}

void TfrmPlayerMain::chkRecentFileAllCheckClick() {
  const Qt::CheckState state = chkRecentFileAllCheck->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < lvRecentFile->topLevelItemCount(); ++i)
    lvRecentFile->topLevelItem(i)->setCheckState(0, state);
}

void TfrmPlayerMain::lblRecentFileAllCheckClick() {
  chkRecentFileAllCheck->setChecked(!chkRecentFileAllCheck->isChecked());
  chkRecentFileAllCheckClick();
}

}  // namespace veltra::player
