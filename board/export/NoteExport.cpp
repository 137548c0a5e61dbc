/*
 * Turns page pictures on disk into picture files of a chosen format, or into one PDF. NoteTargets
 * works out which files an export makes, SaveNoteImage re-encodes a single picture, and
 * ExportNotesPdf makes one-page PDFs on up to four threads, then joins and checks them with the
 * caller's TPdfTools. Both writers build their result under another name and move it over the
 * target as the last step. They report failure by returning false with the reason in Error.
 */
#include "board/export/NoteExport.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "board/export/bmp2pdf.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

// Goes through UTF-16, so a name with letters outside ASCII doesn't depend on the system's narrow
// encoding.
QString ToQt(const fs::path& p) {
  return QString::fromStdU16String(p.u16string());
}

std::string Utf8(const fs::path& p) {
  return ToQt(p).toStdString();
}

// The picture format an extension names, compared without regard to case.
const char* FormatOf(const fs::path& file) {
  const QString ext = ToQt(file.extension()).toLower();
  if (ext == QLatin1String(".bmp")) return "BMP";
  if (ext == QLatin1String(".jpg")) return "JPEG";
  if (ext == QLatin1String(".png")) return "PNG";
  // Other endings, ".jpeg" and an empty one included, have no format; SaveNoteImage turns the null
  // into its error.
  return nullptr;
}

// A PDF file starts with its header and ends with its end-of-file marker
// (perhaps followed by a line end).
bool LooksLikePdf(const fs::path& file) {
  QFile f(ToQt(file));
  if (!f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
  if (!f.read(5).startsWith("%PDF-")) return false;
  // Reads just the last 32 bytes: a file of 1000 bytes is read from 968. One of 20 bytes would
  // give -12, so the start is held at 0.
  f.seek(std::max<qint64>(0, f.size() - 32));
  return f.readAll().contains("%%EOF");
}

}  // namespace

std::u16string_view NoteExtension(TNoteFormat Format) {
  switch (Format) {
    case TNoteFormat::nfBmp:
      return u".bmp";
    case TNoteFormat::nfJpg:
      return u".jpg";
    case TNoteFormat::nfPng:
      return u".png";
    case TNoteFormat::nfPdf:
      return u".pdf";
  }
  // Reached only with a value that is none of the enumerators.
  return u".pdf";
}

std::u16string PageNumberText(int Page) {
  char digits[16];
  // The width 3 is a minimum, not a limit; 16 bytes hold any 32-bit int, sign and terminator
  // included.
  std::snprintf(digits, sizeof digits, "%03d", Page);
  return QString::fromLatin1(digits).toStdU16String();
}

// PDF is tested first, so it gives one target whether or not AllPages is set, and a caller may
// take front() of the list. For pictures, "Note" with three pages as JPEG gives Note001.jpg to
// Note003.jpg, while a PageCount of 0 gives an empty list.
std::vector<TNoteTarget> NoteTargets(const TNoteExportOptions& Options, int CurrNote, int PageCount) {
  const std::u16string ext(NoteExtension(Options.Format));
  const fs::path folder = Options.Folder;
  if (Options.Format == TNoteFormat::nfPdf) return {{0, folder / (Options.Name + ext)}};
  if (!Options.AllPages) return {{CurrNote, folder / (Options.Name + ext)}};
  std::vector<TNoteTarget> targets;
  for (int i = 1; i <= PageCount; ++i)
    targets.push_back({i, folder / (Options.Name + PageNumberText(i) + ext)});
  return targets;
}

bool SaveNoteImage(const fs::path& Image, const fs::path& Target, std::string& Error) {
  // Checked before anything is opened, so a wrong extension costs no reading and leaves no file.
  const char* format = FormatOf(Target);
  if (!format) {
    Error = "the name " + Utf8(Target) + " names no picture format";
    return false;
  }
  QImageReader reader(ToQt(Image));
  const QImage picture = reader.read();
  if (picture.isNull()) {
    Error =
        "the page picture " + Utf8(Image) + " cannot be read (" + reader.errorString().toStdString() + ")";
    return false;
  }
  QSaveFile file(ToQt(Target));
  if (!file.open(QIODevice::WriteOnly)) {
    Error = Utf8(Target) + " cannot be written (" + file.errorString().toStdString() + ")";
    return false;
  }
  QImageWriter writer(&file, format);
  if (!writer.write(picture)) {
    Error = Utf8(Target) + " cannot be written (" + writer.errorString().toStdString() + ")";
    // Drops the partly written temporary file; an earlier file at Target is untouched until
    // commit.
    file.cancelWriting();
    return false;
  }
  // The rename over Target happens here, and late write errors such as a full disk may show only
  // now, so the result has to be tested.
  if (!file.commit()) {
    Error = Utf8(Target) + " cannot be written (" + file.errorString().toStdString() + ")";
    return false;
  }
  return true;
}

bool ExportNotesPdf(const std::vector<fs::path>& Images, const fs::path& Target, const fs::path& WorkRoot,
                    const TPdfTools& Tools, std::string& Error, const std::function<void(int)>& Progress) {
  if (Images.empty()) {
    Error = "there is no page to write";
    return false;
  }
  // Calling an empty std::function throws, so a missing joiner is reported before any work is
  // done.
  if (!Tools.Join) {
    Error = "no PDF writer is available";
    return false;
  }
  // The one-page files live in a folder of their own, never beside the
  // target, where a page's name could be the target's or a user's file.
  std::error_code ec;
  // ec isn't tested here: when WorkRoot can't be made, the work folder below is invalid and
  // reports it.
  fs::create_directories(WorkRoot, ec);
  // Removed with its contents when work goes out of scope, on each return path.
  QTemporaryDir work(ToQt(WorkRoot / "$tmp_NotePdf-XXXXXX"));
  if (!work.isValid()) {
    Error =
        "no work folder can be made under " + Utf8(WorkRoot) + " (" + work.errorString().toStdString() + ")";
    return false;
  }
  const fs::path workFolder(work.path().toStdU16String());
  std::vector<fs::path> pages(Images.size());
  for (std::size_t i = 0; i < Images.size(); ++i) {
    char name[32];
    // Index 0 becomes page-00001.pdf. The joiner gets the order from the vector, not from sorting
    // these names.
    std::snprintf(name, sizeof name, "page-%05zu.pdf", i + 1);
    pages[i] = workFolder / name;
  }

  // Each page is read and written on its own, on a few threads at once.
  std::atomic<std::size_t> next{0};
  std::mutex failMutex;  // guards firstFailure and failedAt
  std::string firstFailure;
  // Images.size() stands for "no failure", being one past the last valid index.
  std::size_t failedAt = Images.size();
  auto worker = [&] {
    // Each atomic increment hands out an index once, so no two threads write the same page.
    for (std::size_t i = next++; i < Images.size(); i = next++) {
      const std::vector<std::u16string> one{Images[i].u16string()};
      std::string why;
      if (!TImageToPDF(one, pages[i].u16string()).CreatePDF(&why)) {
        std::lock_guard lock(failMutex);
        // Keeps the lowest failing index, whichever thread reports first: if index 4 fails and
        // then index 2, the error names page 3.
        if (i < failedAt) failedAt = i, firstFailure = why;
        // Moves the counter to the end, so the other threads finish the page they are on and take
        // no new one.
        next = Images.size();
      }
    }
  };
  // hardware_concurrency may return 0, which the clamp raises to 1. Eight cores give 4 threads for
  // ten pages, but 2 for two pages.
  const std::size_t threads =
      std::min<std::size_t>(Images.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  std::vector<std::thread> running;
  for (std::size_t t = 1; t < threads; ++t) running.emplace_back(worker);
  // The calling thread works too, which is why the loop above starts one thread fewer.
  worker();
  // Must come before failedAt is read without the lock, and before the vector is destroyed, since
  // destroying a joinable thread ends the program.
  for (std::thread& t : running) t.join();
  if (failedAt < Images.size()) {
    Error = "page " + std::to_string(failedAt + 1) + ": " + firstFailure;
    return false;
  }
  // Runs on the calling thread after all pages are made, so Progress needs no locking and hears 1,
  // 2, 3 in order.
  if (Progress)
    for (std::size_t i = 0; i < Images.size(); ++i) Progress(static_cast<int>(i + 1));

  // The joined file is made beside the target under a hidden name and
  // replaces the target only once it is known good.
  fs::path folder = Target.parent_path();
  // A bare file name has no parent path. Staying in the target's own folder keeps the final rename
  // within one file system.
  if (folder.empty()) folder = ".";
  QTemporaryFile joined(ToQt(folder / (u"." + Target.filename().u16string() + u".XXXXXX")));
  joined.setAutoRemove(true);
  if (!joined.open()) {
    Error = Utf8(Target) + " cannot be written (" + joined.errorString().toStdString() + ")";
    return false;
  }
  // Only the handle is closed; the file stays under its name for the joiner to write, and is
  // removed when joined is destroyed.
  joined.close();
  const fs::path joinedFile(joined.fileName().toStdU16String());
  std::string why;
  if (!Tools.Join(pages, joinedFile, why)) {
    Error = why;
    return false;
  }
  if (!LooksLikePdf(joinedFile)) {
    Error = "the PDF writer made no PDF file";
    return false;
  }
  if (Tools.PageCount) {
    const int count = Tools.PageCount(joinedFile);
    if (count != static_cast<int>(Images.size())) {
      // A count of -1, for a file that can't be read, is shown as 0.
      Error = "the PDF writer's file holds " + std::to_string(std::max(count, 0)) + " of the " +
              std::to_string(Images.size()) + " pages";
      return false;
    }
  }
  // The hidden file was made private; the PDF gets the access an earlier
  // file of the name had, else a new file's usual one.
  const fs::file_status before = fs::status(Target, ec);
  fs::permissions(joinedFile,
                  fs::exists(before) ? before.permissions()
                                     : fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read,
                  ec);
  // Sets ec anew, so the test below judges the rename alone; failing to read or set the access
  // rights doesn't stop the export.
  fs::rename(joinedFile, Target, ec);
  if (ec) {
    Error = Utf8(Target) + " cannot be written (" + ec.message() + ")";
    return false;
  }
  joined.setAutoRemove(false);  // it is the target now
  return true;
}

}  // namespace veltra
