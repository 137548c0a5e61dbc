#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <deque>
#include <mutex>
#include <utility>

#include "platform/Folders.h"
#include "platform/TitleFit.h"

namespace veltra::platform {

namespace {

// The script's state; dialogs run on the window thread, tests read it from
// there too, but the mutex keeps a stray worker-thread call harmless.
struct Script {
  std::mutex mutex;
  bool active = false;
  bool fromEnvironment = false;
  std::deque<int> answers;
  std::deque<std::optional<std::u16string>> paths;
  std::deque<std::function<void(QDialog&)>> steps;
  std::vector<TShownDialog> shown;
};

Script& TheScript() {
  static Script script;
  static std::once_flag envOnce;
  std::call_once(envOnce, [] {
    const QByteArray env = qgetenv("VELTRA_DIALOG_ANSWERS");
    if (env.isNull()) return;
    script.active = true;
    script.fromEnvironment = true;
    for (const QByteArray& part : env.split(',')) {
      bool ok = false;
      const int v = part.trimmed().toInt(&ok);
      if (ok) script.answers.push_back(v);
    }
  });
  return script;
}

int DefaultAnswer(std::uint32_t style) {
  switch (style & 0x0F) {
    case MB_OK:
      return IDOK;
    default:
      return IDCANCEL;
  }
}

// A box or dialog without an owner belongs to the window in front, so that
// it never opens behind it.
QWidget* OwnerOrActive(QWidget* owner) { return owner ? owner->window() : QApplication::activeWindow(); }

int RunMessageBox(QWidget* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style,
                  const std::vector<std::u16string>& buttonTexts) {
  QMessageBox box(OwnerOrActive(owner));
  box.setWindowTitle(QString::fromStdU16String(std::u16string(caption)));
  box.setText(QString::fromStdU16String(std::u16string(text)));
  switch (style & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  switch (style & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  {
    // The buttons in the order the style names them.
    std::vector<QMessageBox::StandardButton> order;
    switch (style & 0x0F) {
      case MB_OKCANCEL:
        order = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
      case MB_YESNOCANCEL:
        order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
      case MB_YESNO:
        order = {QMessageBox::Yes, QMessageBox::No};
        break;
      default:
        order = {QMessageBox::Ok};
        break;
    }
    for (std::size_t i = 0; i < order.size() && i < buttonTexts.size(); ++i)
      if (QAbstractButton* button = box.button(order[i]); button && !buttonTexts[i].empty())
        button->setText(QString::fromStdU16String(buttonTexts[i]));
  }
  if (style & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // A box sizes itself by its text; a title longer than that (a project's
  // name) must still show whole in the title bar.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins margins = grid->contentsMargins();
    const int width = TitleBarWidth(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  switch (box.exec()) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return (style & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  }
}

// "Desc|*.a;*.b|Desc2|*.c" -> Qt's "Desc (*.a *.b)" list. A description
// that already ends with its patterns in brackets ("All (*.a;*.b)") has them
// once, in Qt's form.
QStringList QtFilters(const std::u16string& filter) {
  const QStringList parts = QString::fromStdU16String(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const qsizetype open = description.lastIndexOf('(');
    if (description.endsWith(')') && open >= 0 && description.indexOf('*', open) >= 0)
      description = description.left(open).trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
  }
  return out;
}

// Qt's own file list sizes its Size, Type and Date columns from sample texts
// narrower than what it shows there, which then comes out cut ("31....KiB",
// "PN...ge"): those columns follow what they show, and the name takes the
// rest of the list's width.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;  // the desktop's own dialog: it sizes its columns itself
  QHeaderView* header = view->header();
  if (header->count() < 2) return;
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}

// The Type column names our own files as ours. Qt asks the desktop's
// file-type database, which knows them only where the suite's types are
// installed and searched (not for a program run from its build, nor from a
// prefix outside XDG_DATA_DIRS): there it finds the ZIP inside and says "Zip
// archive". The names are those install/veltra-types.xml gives the desktop.
class TOwnTypeNames : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isFile()) {
      const QString suffix = info.suffix();
      for (const auto& [own, name] :
           {std::pair{"vlp", "Veltra project"}, std::pair{"vlt", "Veltra recorded lesson"},
            std::pair{"vlx", "Veltra web lesson link"}})
        if (suffix.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) return QString::fromLatin1(name);
    }
    return QFileIconProvider::type(info);
  }
};

// The folder the user last chose a file in, for the rest of the run.
QString& LastFileFolder() {
  static QString folder;
  return folder;
}

// Where a file dialog starts: its own folder when the command names one;
// else where the user last chose a file, else the user's documents (never
// the folder the program happened to be started from).
QString StartFolder(const TFileDialogOptions& o) {
  if (!o.InitialDir.empty()) return QString::fromStdU16String(o.InitialDir);
  if (!LastFileFolder().isEmpty() && QDir(LastFileFolder()).exists()) return LastFileFolder();
  const QString documents = QString::fromStdString(DocumentsFolder().string());
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

}  // namespace

int MessageBox(QWidget* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style) {
  return MessageBox(owner, text, caption, style, {});
}

int MessageBox(QWidget* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style,
               const std::vector<std::u16string>& buttonTexts) {
  Script& s = TheScript();
  {
    std::lock_guard lock(s.mutex);
    if (s.active) {
      s.shown.push_back({std::u16string(text), std::u16string(caption), style, false, buttonTexts});
      if (s.answers.empty()) return DefaultAnswer(style);
      const int answer = s.answers.front();
      s.answers.pop_front();
      return answer;
    }
  }
  return RunMessageBox(owner, text, caption, style, buttonTexts);
}

std::vector<std::u16string> FileDialogFiles(QWidget* owner, const TFileDialogOptions& o) {
  Script& s = TheScript();
  {
    std::lock_guard lock(s.mutex);
    if (s.active) {
      s.shown.push_back({o.Title, u"", 0, true});
      if (s.paths.empty()) return {};
      const auto path = s.paths.front();
      s.paths.pop_front();
      if (!path) return {};
      // A scripted choice of several files lists them on lines of their own.
      std::vector<std::u16string> files;
      for (const QString& f : QString::fromStdU16String(*path).split(u'\n', Qt::SkipEmptyParts))
        files.push_back(f.toStdU16String());
      if (!o.MultiSelect && files.size() > 1) files.resize(1);
      return files;
    }
  }
  // Declared first: the dialog's list uses it until the dialog is gone.
  TOwnTypeNames typeNames;
  QFileDialog dialog(OwnerOrActive(owner), QString::fromStdU16String(o.Title), StartFolder(o));
  dialog.setIconProvider(&typeNames);
  dialog.setAcceptMode(o.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(o.Save ? QFileDialog::AnyFile : o.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const QStringList filters = QtFilters(o.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (o.FilterIndex >= 1 && o.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[o.FilterIndex - 1]);
  }
  if (!o.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdU16String(o.DefaultExt));
  if (!o.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!o.FileName.empty()) dialog.selectFile(QString::fromStdU16String(o.FileName));
  FitDetailColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  std::vector<std::u16string> files;
  for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdU16String());
  if (!files.empty()) LastFileFolder() = QFileInfo(dialog.selectedFiles().front()).absolutePath();
  return files;
}

std::optional<std::u16string> FileDialog(QWidget* owner, const TFileDialogOptions& o) {
  TFileDialogOptions single = o;
  single.MultiSelect = false;
  const std::vector<std::u16string> files = FileDialogFiles(owner, single);
  if (files.empty()) return std::nullopt;
  return files.front();
}

void TDialogScript::Begin() {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  s.active = true;
  s.answers.clear();
  s.paths.clear();
  s.steps.clear();
  s.shown.clear();
}

void TDialogScript::End() {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  s.active = false;
  s.answers.clear();
  s.paths.clear();
  s.steps.clear();
  s.shown.clear();
}

std::optional<std::u16string> FolderDialog(QWidget* owner, std::u16string_view title, std::u16string_view initialDir) {
  Script& s = TheScript();
  {
    std::lock_guard lock(s.mutex);
    if (s.active) {
      s.shown.push_back({std::u16string(title), u"", 0, true});
      if (s.paths.empty()) return std::nullopt;
      auto path = s.paths.front();
      s.paths.pop_front();
      return path;
    }
  }
  TFileDialogOptions start;
  start.InitialDir = std::u16string(initialDir);
  const QString chosen = QFileDialog::getExistingDirectory(
      OwnerOrActive(owner), QString::fromStdU16String(std::u16string(title)), StartFolder(start));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdU16String();
}

int ExecDialog(QDialog& dialog) {
  Script& s = TheScript();
  std::function<void(QDialog&)> step;
  {
    std::lock_guard lock(s.mutex);
    if (s.active) {
      s.shown.push_back({dialog.windowTitle().toStdU16String(), std::u16string(), 0, false});
      if (!s.steps.empty()) {
        step = std::move(s.steps.front());
        s.steps.pop_front();
      } else if (s.answers.empty()) {
        return IDCANCEL;
      } else {
        const int answer = s.answers.front();
        s.answers.pop_front();
        return answer == IDOK ? IDOK : IDCANCEL;
      }
    }
  }
  if (step) {
    QTimer::singleShot(0, &dialog, [&dialog, step = std::move(step)] {
      step(dialog);
      if (dialog.isVisible()) dialog.reject();
    });
  }
  return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool TDialogScript::Active() {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  return s.active;
}

void TDialogScript::AnswerMessageBox(int result) {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  s.answers.push_back(result);
}

void TDialogScript::AnswerFileDialog(std::optional<std::u16string> path) {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  s.paths.push_back(std::move(path));
}

void TDialogScript::StepOnDialog(std::function<void(QDialog&)> step) {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  s.steps.push_back(std::move(step));
}

std::vector<TShownDialog> TDialogScript::Shown() {
  Script& s = TheScript();
  std::lock_guard lock(s.mutex);
  return s.shown;
}

}  // namespace veltra::platform
