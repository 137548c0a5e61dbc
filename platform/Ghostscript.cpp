/*
 * Runs the external gs program to count a PDF's pages, read their sizes, render them to bitmaps or
 * a TIFF, and join several PDFs. Each task gets a plain input name from TScratch, builds its
 * argument list in a function of its own and hands that to Run, which turns the console result
 * into a TGhostscriptRun. Counts, sizes and progress are read from the lines gs prints. The
 * scratch object has to outlive the run, because its links are the names gs opens. What fails
 * before gs is called comes back as a run holding only a message.
 */
#include "platform/Ghostscript.h"

#include <stdlib.h>

#include <QStandardPaths>
#include <QString>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <system_error>

#include "platform/ConsoleProgram.h"
#include "platform/Folders.h"

namespace veltra::platform {

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kKeptOutputLines = 40;
// A damaged or hostile document must not hold the board forever; a real
// one is far quicker than these.
constexpr std::chrono::milliseconds kCountLimit = 2min;
constexpr std::chrono::milliseconds kRenderLimitBase = 2min;
constexpr std::chrono::milliseconds kRenderLimitPerPage = 1min;
constexpr std::chrono::milliseconds kPrintLimit = 15min;
constexpr std::chrono::milliseconds kJoinLimit = 15min;

// Characters Ghostscript reads as more than a name in a file argument or a
// permission list.
bool NeedsPlainName(const fs::path& file) {
  const std::u16string text = file.u16string();
  // The whole path is searched, so a folder with a percent sign in its name calls for a link just
  // as a file does.
  return !file.is_absolute() || text.find_first_of(u"%:*?\\") != std::u16string::npos;
}

// A private folder of one run, removed with what it holds at the end.
class TScratch {
 public:
  TScratch() = default;
  // The path is set only once the folder exists, so an empty one means nothing to remove. Links
  // are removed without touching the documents they point to, and a failure is ignored because a
  // destructor must not throw.
  ~TScratch() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still hands out links in it.
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  // The file under a name Ghostscript reads plainly: the path itself when
  // it is one, else a link to it in the scratch folder. Empty when no
  // private folder could be made.
  fs::path Plain(const fs::path& file, int index) {
    std::error_code ec;
    // A relative target would be looked up from the scratch folder once it stood in a link, so the
    // path is made absolute first.
    fs::path absolute = fs::absolute(file, ec);
    if (ec) return {};
    if (!NeedsPlainName(absolute)) return absolute;
    // The folder is made at the first name that needs it and shared by later calls. Each call
    // therefore needs its own index: a repeated one would meet an existing link and give an empty
    // path.
    if (path_.empty()) {
      const std::optional<fs::path> base = PrivateTempFolder();
      if (!base) return {};
      // mkdtemp writes the chosen name over the six X characters in place, so the string has to be
      // writable and is read only after the call.
      std::string pattern = (*base / "gs-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) return {};
      path_ = pattern;
    }
    const fs::path link = path_ / ("input-" + std::to_string(index) + ".pdf");
    fs::create_symlink(absolute, link, ec);
    if (ec) return {};
    return link;
  }

 private:
  fs::path path_;
};

std::u16string Utf16(const fs::path& p) { return p.u16string(); }

std::u16string Number(long long n) { return QString::number(n).toStdU16String(); }

// Without -dBATCH gs would stay at its prompt after the last file, and without -dNOPAUSE it would
// wait for a key after a page; either could use up the run's time limit.
std::vector<std::u16string> RenderOptions() {
  return {u"-dSAFER", u"-dBATCH", u"-dNOPAUSE", u"-dTextAlphaBits=4", u"-dGraphicsAlphaBits=4"};
}

// The callback sees each line, also those later dropped from the kept tail. A std::system_error
// becomes the run's message, with Started left unset; other exceptions go on to the caller.
TGhostscriptRun Run(const std::vector<std::u16string>& arguments, std::chrono::milliseconds limit,
                    const TGhostscriptCancel& cancel, const std::function<void(std::string_view)>& onLine = {}) {
  TGhostscriptRun run;
  std::deque<std::string> kept;
  TConsoleOptions options;
  options.RunLimit = limit;
  options.Cancelled = cancel;
  try {
    const TConsoleResult result = RunConsole(
        GhostscriptProgram(), arguments,
        [&](std::string_view line) {
          kept.emplace_back(line);
          // The 41st line pushes out the first, so the memory used does not grow with the number
          // of lines gs prints.
          if (kept.size() > kKeptOutputLines) kept.pop_front();
          if (onLine) onLine(line);
        },
        options);
    run.Started = true;
    run.Exited = result.Exited;
    run.ExitCode = result.ExitCode;
    run.TimedOut = result.TimedOut;
    run.Cancelled = result.Cancelled;
  } catch (const std::system_error& e) {
    run.Output = e.what();
    return run;
  }
  for (const std::string& line : kept) run.Output += line + "\n";
  return run;
}

// The number must fill the line apart from blanks at its ends: " 12\r" gives 12, while "12 pages",
// an empty line or a value too big for an int gives nothing. A minus sign is accepted, so callers
// check the range themselves.
std::optional<int> WholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The message must not be empty: PdfPageSizes takes an empty Output to mean that it may go on.
TGhostscriptRun NotStarted(const char* why) {
  TGhostscriptRun run;
  run.Output = why;
  return run;
}

}  // namespace

std::u16string GhostscriptProgram() { return u"gs"; }

bool GhostscriptAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty(); }

// gs reads a percent sign in an output name as the start of a page number format, and a doubled
// one as the sign itself: "a%b.pdf" becomes "a%%b.pdf".
std::u16string GhostscriptOutputName(const fs::path& file) {
  std::u16string name;
  for (char16_t c : file.u16string()) {
    name.push_back(c);
    if (c == u'%') name.push_back(u'%');
  }
  return name;
}

// The path is handed over as the string File and not written into the program text, so parentheses
// in it need no escaping. Since -dSAFER blocks file reading, the document is permitted by name,
// and -q keeps the banner out of the lines searched for the count.
std::vector<std::u16string> PageCountArguments(const fs::path& pdf) {
  return {u"-q",
          u"-dNODISPLAY",
          u"-dSAFER",
          u"-sFile=" + Utf16(pdf),
          u"--permit-file-read=" + Utf16(pdf),
          u"-c",
          u"File (r) file runpdfbegin pdfpagecount = quit"};
}

// The differences are taken as absolute values, so the box's corners may come in either order, and
// both sides are multiplied by the page's UserUnit, 1 when absent. A box of 10 20 605 862 prints
// "595 842", or "1190 1684" with a UserUnit of 2.
std::vector<std::u16string> PageSizeArguments(const fs::path& pdf, int First, int Last) {
  // One line "width height" in points for each page; a page without a
  // media box has the default letter size, as Ghostscript renders it.
  return {u"-q",
          u"-dNODISPLAY",
          u"-dSAFER",
          u"-sFile=" + Utf16(pdf),
          u"--permit-file-read=" + Utf16(pdf),
          u"-dFirst=" + Number(First),
          u"-dLast=" + Number(Last),
          u"-c",
          u"File (r) file runpdfbegin First 1 Last { pdfgetpage /P exch def "
          u"P /UserUnit pget not { 1 } if /U exch def "
          u"P /MediaBox pget { aload pop 3 -1 roll sub abs 3 1 roll exch sub abs exch } { 612 792 } ifelse "
          u"U mul exch U mul exch exch =only ( ) print = } for quit"};
}

std::vector<std::u16string> BitmapArguments(const fs::path& pdf, int First, int Last, const fs::path& Folder,
                                            int Dpi) {
  // No -q here, unlike the TIFF arguments: it would silence the "Page" lines from which
  // RenderPdfToBitmaps reports progress. Only the folder's percent signs are doubled below, as
  // %03d has to reach gs as a format.
  std::vector<std::u16string> args = RenderOptions();
  args.insert(args.end(), {u"-sDEVICE=bmp16m", u"-r" + Number(Dpi) + u"x" + Number(Dpi),
                           u"-dFirstPage=" + Number(First), u"-dLastPage=" + Number(Last),
                           u"-sOutputFile=" + GhostscriptOutputName(Folder) + u"/%03d.bmp", Utf16(pdf)});
  return args;
}

std::vector<std::u16string> TiffArguments(const fs::path& pdf, const fs::path& tiff, int Dpi, int First,
                                          int Last) {
  std::vector<std::u16string> args = RenderOptions();
  args.insert(args.begin(), u"-q");
  // A First of 0 or a Last before First leaves the range out, and the whole document is rendered.
  if (First > 0 && Last >= First)
    args.insert(args.end(), {u"-dFirstPage=" + Number(First), u"-dLastPage=" + Number(Last)});
  // BigTIFF has 64-bit offsets, so a long document at a high resolution may pass the 4 GB limit of
  // plain TIFF.
  args.insert(args.end(),
              {u"-sDEVICE=tiff24nc", u"-dUseBigTIFF=true", u"-r" + Number(Dpi) + u"x" + Number(Dpi),
               u"-sOutputFile=" + GhostscriptOutputName(tiff), Utf16(pdf)});
  return args;
}

std::vector<std::u16string> JoinArguments(const std::vector<fs::path>& pdfs, const fs::path& output) {
  // The prepress settings keep the pages' pictures at print resolution
  // instead of the screen-sized defaults.
  std::vector<std::u16string> args{u"-q",
                                   u"-dSAFER",
                                   u"-dBATCH",
                                   u"-dNOPAUSE",
                                   u"-sDEVICE=pdfwrite",
                                   u"-dPDFSETTINGS=/prepress",
                                   u"-sOutputFile=" + GhostscriptOutputName(output)};
  // The order of the list is the order of the pages in the joined file.
  for (const fs::path& pdf : pdfs) args.push_back(Utf16(pdf));
  return args;
}

std::optional<int> CountPdfPages(const fs::path& pdf, TGhostscriptRun* runOut, const TGhostscriptCancel& cancel) {
  TScratch scratch;
  const fs::path input = scratch.Plain(pdf, 1);
  TGhostscriptRun run = input.empty() ? NotStarted("no private folder for the document's name") : TGhostscriptRun{};
  std::optional<int> count;
  if (!input.empty()) {
    run = Run(PageCountArguments(input), kCountLimit, cancel, [&](std::string_view line) {
      // Lines that are not a number, such as warnings, are passed over; if several are, the last
      // one counts.
      if (auto n = WholeNumber(line)) count = n;
    });
  }
  // Filled before the result is judged, so the caller can see why no count came back.
  if (runOut) *runOut = run;
  // A truncated file is reported as 0 pages with success.
  if (!run.Ok() || !count || *count <= 0) return std::nullopt;
  return count;
}

std::optional<std::vector<TPdfPageSize>> PdfPageSizes(const fs::path& pdf, int First, int Last,
                                                      TGhostscriptRun* runOut,
                                                      const TGhostscriptCancel& cancel) {
  TGhostscriptRun run = First < 1 || Last < First ? NotStarted("no pages asked for") : TGhostscriptRun{};
  std::vector<TPdfPageSize> sizes;
  if (run.Output.empty()) {
    TScratch scratch;
    const fs::path input = scratch.Plain(pdf, 1);
    if (input.empty()) {
      run = NotStarted("no private folder for the document's name");
    } else {
      run = Run(PageSizeArguments(input, First, Last), kCountLimit, cancel, [&](std::string_view line) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return;
        // strtod needs a terminated string, which a view does not promise.
        const std::string text(line);
        char* end = nullptr;
        const double w = std::strtod(text.c_str(), &end);
        // The first number must end exactly at the first blank, which drops messages made of
        // words. The tests below are written as !(w > 0) so that NaN fails them too.
        if (end != text.c_str() + blank) return;
        const char* rest = text.c_str() + blank + 1;
        const double h = std::strtod(rest, &end);
        if (end == rest || !(w > 0) || !(h > 0)) return;
        sizes.push_back({w, h});
      });
    }
  }
  if (runOut) *runOut = run;
  // It is all or nothing: pages 3 to 7 need exactly five size lines, so a document that ends at
  // page 6 gives no sizes at all.
  if (!run.Ok() || sizes.size() != static_cast<std::size_t>(Last - First + 1)) return std::nullopt;
  return sizes;
}

TGhostscriptRun RenderPdfToBitmaps(const fs::path& pdf, int First, int Last, const fs::path& Folder, int Dpi,
                                   const std::function<void(int)>& OnPage, const TGhostscriptCancel& cancel) {
  if (First < 1 || Last < First || Dpi <= 0) return NotStarted("no pages asked for");
  TScratch scratch;
  const fs::path input = scratch.Plain(pdf, 1);
  if (input.empty()) return NotStarted("no private folder for the document's name");
  // The limit grows with the range: pages 3 to 7 get 2 + 5 = 7 minutes.
  const auto limit = kRenderLimitBase + kRenderLimitPerPage * (Last - First + 1);
  return Run(BitmapArguments(input, First, Last, Folder, Dpi), limit, cancel, [&](std::string_view line) {
    static constexpr std::string_view kPage = "Page ";
    if (!OnPage || !line.starts_with(kPage)) return;
    // "Page 7" calls OnPage(7); a line with more after the number is passed over.
    if (auto n = WholeNumber(line.substr(kPage.size()))) OnPage(*n);
  });
}

TGhostscriptRun PrintPdfToTiff(const fs::path& pdf, const fs::path& tiff, int Dpi,
                               const TGhostscriptCancel& cancel, int First, int Last) {
  if (Dpi <= 0) return NotStarted("no resolution");
  TScratch scratch;
  const fs::path input = scratch.Plain(pdf, 1);
  if (input.empty()) return NotStarted("no private folder for the document's name");
  return Run(TiffArguments(input, tiff, Dpi, First, Last), kPrintLimit, cancel);
}

TGhostscriptRun JoinPdfFiles(const std::vector<fs::path>& pdfs, const fs::path& output,
                             const TGhostscriptCancel& cancel) {
  if (pdfs.empty() || output.empty()) return NotStarted("nothing to join");
  TScratch scratch;
  std::vector<fs::path> inputs;
  for (std::size_t i = 0; i < pdfs.size(); ++i) {
    // Counting from 1 gives each document its own link name in the one shared folder.
    fs::path input = scratch.Plain(pdfs[i], static_cast<int>(i) + 1);
    if (input.empty()) return NotStarted("no private folder for the documents' names");
    inputs.push_back(std::move(input));
  }
  std::error_code ec;
  const fs::path target = fs::absolute(output, ec);
  if (ec) return NotStarted("no such output folder");
  // gs writes beside the target, so the rename stays in one folder, and a failed or cancelled run
  // leaves an earlier target as it was.
  fs::path partial = target;
  partial += ".part";
  TGhostscriptRun run = Run(JoinArguments(inputs, partial), kJoinLimit, cancel);
  // A good exit is not enough: the file must also exist and hold something before it may replace
  // the target.
  if (run.Ok() && fs::is_regular_file(partial, ec) && fs::file_size(partial, ec) > 0) {
    fs::rename(partial, target, ec);
    if (!ec) return run;
    run.Output += "cannot rename the joined file: " + ec.message() + "\n";
    // gs itself ended well, so the failed rename needs a nonzero code of its own to show in the
    // result.
    run.ExitCode = run.ExitCode == 0 ? 1 : run.ExitCode;
  } else if (run.Ok()) {
    run.Output += "Ghostscript wrote no file\n";
    run.ExitCode = 1;
  }
  // Reached on each failure after gs was called; that there may be no partial file does not
  // matter, as the error is ignored.
  fs::remove(partial, ec);
  return run;
}

}  // namespace veltra::platform
