// NotePrinting: board pages on paper, from their cache images. Each page is
// a print job of one sheet of its own, turned to landscape or portrait by
// the page's shape, the picture centred on the printable area as large as
// it fits whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace veltra {

namespace platform {
class TPrinter;
}

// Prints pages First to Last (1-based, in order) on the printer's current
// printer; PageImage gives each page's cache image. A range whose last page
// is below its first prints nothing. Stops at the first page that cannot be
// read or printed (its job is ended all the same) and returns false with
// the reason; the pages before it stay printed.
[[nodiscard]] bool PrintNotes(platform::TPrinter& Printer,
                              const std::function<std::filesystem::path(int Page)>& PageImage, int First,
                              int Last, std::string& Error);

}  // namespace veltra
