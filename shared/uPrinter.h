// uPrinter: which printer the board prints on, and the page set-up its print
// jobs use. The choice belongs to this program alone: selecting a printer
// never changes the user's default printer or the printer's own settings, so
// nothing is left changed when the board ends or crashes.
#pragma once

#include <string>
#include <string_view>

class QPrinter;

namespace veltra {

// Makes the named printer the one the board's print jobs use; an unknown
// name changes nothing. An empty name goes back to the system's default.
void SelectDefaultPrinter(std::u16string_view name);

// The printer the board's print jobs use: the one selected, else the
// system's default; empty when there is none.
std::u16string GetCurrentPrinterName();

// The page set-up the board's jobs on that printer use: portrait or
// landscape, A4, medium quality. False when the printer does not exist.
bool SetPrinterOrientation(std::u16string_view name, bool Portrait);

// Points a print job at the current printer with its page set-up; false
// when there is no printer.
bool ApplyCurrentPrinter(QPrinter& printer);

}  // namespace veltra
