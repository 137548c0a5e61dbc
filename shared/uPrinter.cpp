/*
 * Remembers which printer the program uses and the orientation set for individual printers, and
 * puts both on a QPrinter just before printing. The choice and the set-ups live in function
 * statics for the length of the run, without a lock. Names are checked against the installed
 * printers when stored, and the chosen one again when read.
 */
#include "shared/uPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <map>

namespace veltra {

namespace {

struct TPageSetup {
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The printer chosen for this run (empty: the system's default) and the page
// set-up of each printer the board set one for. Window thread only.
QString& SelectedPrinter() {
  static QString name;
  return name;
}

std::map<QString, TPageSetup>& PageSetups() {
  static std::map<QString, TPageSetup> setups;
  return setups;
}

QString ToQt(std::u16string_view s) {
  return QString::fromStdU16String(std::u16string(s));
}

bool PrinterExists(const QString& name) {
  return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

}  // namespace

void SelectDefaultPrinter(std::u16string_view name) {
  const QString wanted = ToQt(name);
  if (wanted.isEmpty()) {
    SelectedPrinter().clear();
    return;
  }
  // An unknown name leaves the earlier choice standing.
  if (PrinterExists(wanted)) SelectedPrinter() = wanted;
}

std::u16string GetCurrentPrinterName() {
  // A chosen printer that has since disappeared gives way to the system default, but the choice is
  // kept and counts again once the printer is back.
  if (PrinterExists(SelectedPrinter())) return SelectedPrinter().toStdU16String();
  return QPrinterInfo::defaultPrinterName().toStdU16String();
}

bool SetPrinterOrientation(std::u16string_view name, bool Portrait) {
  const QString printer = ToQt(name);
  if (!PrinterExists(printer)) return false;
  PageSetups()[printer].orientation = Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
  return true;
}

bool ApplyCurrentPrinter(QPrinter& printer) {
  const QString name = QString::fromStdU16String(GetCurrentPrinterName());
  if (name.isEmpty()) return false;
  printer.setPrinterName(name);
  // Only a printer with a stored set-up is forced to A4, even if that set-up is portrait; others
  // keep the page the caller's QPrinter has.
  if (auto it = PageSetups().find(name); it != PageSetups().end()) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(it->second.orientation);
  }
  return true;
}

}  // namespace veltra
