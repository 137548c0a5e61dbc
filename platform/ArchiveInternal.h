// What the archive layer's two units share: packing (ArchivePack.cpp) and
// reading and extraction (Archive.cpp). The limits, the messages made of
// libzip's and the system's codes, the progress that both report, and the
// packing entry the reader's repairs call. Nothing outside platform/
// includes it; callers use Archive.h.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileHandles.h"
#include "platform/RawDeflate.h"
#include "platform/SaveJournal.h"

namespace veltra::platform::archive {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 * 1024;
// Progress goes out in stretches of at least this many bytes (and at the end
// of each member), so a long recording does not flood the window thread.
constexpr std::int64_t kProgressStep = 1 << 20;
constexpr std::size_t kMaxNameBytes = 255;
// What a packed member looks like to an unpacking tool: a plain rw-r--r-- file.
constexpr zip_uint32_t kMemberAttributes = static_cast<zip_uint32_t>(S_IFREG | 0644) << 16;
constexpr zip_uint32_t kDosDirectoryBit = 0x10;

inline std::string SystemText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

inline std::string ZipCodeText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// libzip's codes for an archive that is cut short or whose bytes were changed.
inline bool IsDamage(int code) {
  return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF || code == ZIP_ER_CRC ||
         code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA;
}

inline std::string OpenFailure(const std::string& label, int code, const std::string& detail) {
  if (IsDamage(code))
    return "Archive " + label + " is not a ZIP archive, or it is damaged or truncated (" + detail + ")";
  return "Cannot open archive " + label + ": " + detail;
}

// A member that cannot be read for any reason but the system's (a read
// error of the disk, no memory) is damaged.
inline std::string ReadFailure(const std::string& what, zip_error_t* error) {
  const std::string detail = zip_error_strerror(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS || zip_error_code_zip(error) == ZIP_ER_MEMORY)
    return "Cannot read " + what + ": " + detail;
  return "The " + what + " is damaged (" + detail + ")";
}

inline bool IsValidUtf8(std::string_view text) {
  return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

inline bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The umask cannot be read without setting it, which would race with other
// threads creating files; the kernel reports it in /proc.
inline mode_t NewFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

// Turns byte counts into the three kinds of progress events.
class ProgressReporter {
 public:
  explicit ProgressReporter(const TZipProgressEvent& event) : event_(event) {}

  void Begin(std::int64_t count, std::int64_t total) {
    begun_ = true;
    Send(TZipProgressType::TotalSize2Process, {}, total, count);
  }
  void StartMember(std::string name) {
    name_ = std::move(name);
    ++number_;
    pending_ = 0;
    reported_ = false;
  }
  void Add(std::int64_t bytes) {
    pending_ += bytes;
    if (pending_ >= kProgressStep) Flush();
  }
  void FinishMember() {
    if (pending_ > 0 || !reported_) Flush();
    ++finished_;
  }
  void End() {
    if (!begun_) return;
    begun_ = false;
    Send(TZipProgressType::EndOfBatch, {}, 0, finished_);
  }

 private:
  void Flush() {
    const std::int64_t bytes = std::exchange(pending_, 0);
    reported_ = true;
    Send(TZipProgressType::ProgressUpdate, name_, bytes, number_);
  }
  void Send(TZipProgressType type, std::string name, std::int64_t size, std::int64_t count) {
    if (!event_) return;
    TZipProgress p;
    p.ProgrType = type;
    p.FileName = std::move(name);
    p.FileSize = size;
    p.FileCount = count;
    event_(p);
  }

  const TZipProgressEvent& event_;
  bool begun_ = false;
  std::string name_;
  std::int64_t number_ = 0;
  std::int64_t finished_ = 0;
  std::int64_t pending_ = 0;
  bool reported_ = false;
};

inline bool HasSuffix(std::string_view fileName, const std::vector<std::string>& suffixes) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  const QString extension = QString::fromUtf8(fileName.substr(dot + 1));
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) {
    QString suffix = QString::fromStdString(s);
    if (suffix.startsWith(u'.')) suffix.remove(0, 1);
    return extension.compare(suffix, Qt::CaseInsensitive) == 0;
  });
}

inline TZipResult Failure(std::string text, TZipFault fault = TZipFault::Failed) {
  if (text.empty()) return {};
  return TZipResult{std::move(text), fault};
}

// Packs the folder's files into the archive (see PackFolder).
TZipResult PackInto(const fs::path& folder, const fs::path& asked, const TZipAddOptions& options,
                    ProgressReporter& progress);

}  // namespace veltra::platform::archive
