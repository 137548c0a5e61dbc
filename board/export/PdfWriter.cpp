/*
 * Joins PDF files and counts their pages through the platform's Ghostscript calls, handed out as
 * two functions in a TPdfTools; a failed join is turned into one readable message.
 */
#include "board/export/PdfWriter.h"

#include "platform/Ghostscript.h"

namespace veltra {

namespace {

// Ghostscript's last words, for the message.
std::string LastLine(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The line ends at the tail are gone by now, so "a\nb\r\n" gives "b"; text without a break is
  // returned whole.
  const std::size_t cut = text.rfind('\n');
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace

TPdfTools GhostscriptPdfTools() {
  TPdfTools tools;
  tools.Join = [](const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output,
                  std::string& error) {
    if (!platform::GhostscriptAvailable()) {
      error = "the PDF writer Ghostscript (\"gs\") is not installed";
      return false;
    }
    const platform::TGhostscriptRun run = platform::JoinPdfFiles(inputs, output);
    if (run.Ok()) return true;
    if (!run.Started)
      error = "Ghostscript could not be started (" + LastLine(run.Output) + ")";
    else if (run.TimedOut)
      error = "Ghostscript took too long and was stopped";
    else if (!run.Exited)
      error = "Ghostscript ended abnormally";
    else
      error = "Ghostscript failed with exit code " + std::to_string(run.ExitCode);
    // Only for a run that started: the message for one that could not start already holds the last
    // line.
    if (run.Started && !run.Output.empty()) error += ": " + LastLine(run.Output);
    return false;
  };
  // A count that cannot be had becomes -1, which no real page count can equal.
  tools.PageCount = [](const std::filesystem::path& file) {
    return platform::CountPdfPages(file).value_or(-1);
  };
  return tools;
}

}  // namespace veltra
