// The archive layer on libzip. libzip has no notion of a folder on disk: it
// hands out names and bytes, and names come back verbatim ("../x", "/abs",
// "C:/x"), so everything that touches the disk is ours: the packing reads
// files through its own source (no links followed, sizes checked, progress
// counted), and extraction opens files relative to the target folder only
// under names that passed IsPlainMemberName.
#include "platform/Archive.h"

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

#include "platform/CodePage.h"
#include "platform/FileHandles.h"
#include "platform/RawDeflate.h"
#include "platform/SaveJournal.h"

namespace veltra::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 * 1024;
// Progress goes out in stretches of at least this many bytes (and at the end
// of each member), so a long recording does not flood the window thread.
constexpr std::int64_t kProgressStep = 1 << 20;
constexpr std::size_t kMaxNameBytes = 255;
// What a packed member looks like to an unpacking tool: a plain rw-r--r-- file.
constexpr zip_uint32_t kMemberAttributes = static_cast<zip_uint32_t>(S_IFREG | 0644) << 16;
constexpr zip_uint32_t kDosDirectoryBit = 0x10;

std::string SystemText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

std::string ZipCodeText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// libzip's codes for an archive that is cut short or whose bytes were changed.
bool IsDamage(int code) {
  return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF || code == ZIP_ER_CRC ||
         code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA;
}

std::string OpenFailure(const std::string& label, int code, const std::string& detail) {
  if (IsDamage(code))
    return "Archive " + label + " is not a ZIP archive, or it is damaged or truncated (" + detail + ")";
  return "Cannot open archive " + label + ": " + detail;
}

// A member that cannot be read for any reason but the system's (a read
// error of the disk, no memory) is damaged.
std::string ReadFailure(const std::string& what, zip_error_t* error) {
  const std::string detail = zip_error_strerror(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS || zip_error_code_zip(error) == ZIP_ER_MEMORY)
    return "Cannot read " + what + ": " + detail;
  return "The " + what + " is damaged (" + detail + ")";
}

bool IsValidUtf8(std::string_view text) {
  return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The umask cannot be read without setting it, which would race with other
// threads creating files; the kernel reports it in /proc.
mode_t NewFileMode() {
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

bool HasSuffix(std::string_view fileName, const std::vector<std::string>& suffixes) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  const QString extension = QString::fromUtf8(fileName.substr(dot + 1));
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) {
    QString suffix = QString::fromStdString(s);
    if (suffix.startsWith(u'.')) suffix.remove(0, 1);
    return extension.compare(suffix, Qt::CaseInsensitive) == 0;
  });
}

// ---- packing ---------------------------------------------------------------

struct PackEntry {
  std::string name;
  std::uint64_t size = 0;
  time_t mtime = 0;
  // Taken from the previous archive (its member `previous`) rather than
  // read from the folder.
  bool copied = false;
  zip_uint64_t previous = 0;
};

// The archive a pack replaces, open for reading while the new one is
// written: its members by name, with what libzip declares of them.
struct PreviousArchive {
  ZipHandle za;
  // The same file, for further handles that read it on other threads.
  UniqueFd file;
  std::map<std::string, zip_stat_t> members;
  std::optional<zip_stat_t> Find(const std::string& name) const {
    const auto found = members.find(name);
    if (found == members.end()) return std::nullopt;
    return found->second;
  }
};

struct PackJob {
  int dirFd = -1;
  int level = 9;
  PreviousArchive* previous = nullptr;
  ProgressReporter* progress = nullptr;
  std::string failure;  // the first failure of a source, in our words
  std::exception_ptr thrown;
};

// ---- parallel deflate --------------------------------------------------------

// The members are deflated before libzip writes them: libzip copies data that
// its source reports as deflated without compressing it again, so the blocks
// of every member can be compressed on every core. Each block ends
// byte-aligned so that the next block's data can follow it (see RawDeflate.h).
constexpr std::uint64_t kDeflateBlock = std::uint64_t{1} << 20;
// The compressors run at most this many blocks per thread ahead of what
// libzip has written, so that what a pack holds in memory stays a few blocks
// per core whatever the folder holds.
constexpr std::size_t kBlocksAheadPerThread = 4;
// Files are compared with the previous archive's members in pieces of this size.
constexpr std::size_t kCompareChunk = std::size_t{1} << 20;

// The blocks of the members to compress, in archive order, read and deflated
// on every core a little ahead of libzip, which takes them block by block as
// it writes the archive: the progress goes out in the archive's order as
// before, and a member of any size is written as it is compressed.
class ParallelDeflate {
 public:
  struct Block {
    std::vector<std::uint8_t> data;  // a piece of raw deflate stream
    uLong crc = 0;                   // of the uncompressed bytes
    std::uint64_t size = 0;          // uncompressed bytes
    bool ready = false;
  };

  ParallelDeflate(PackJob& job, int level) : job_(job), level_(level) {}
  ~ParallelDeflate() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (auto& w : workers_) w.join();
  }
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // A member to compress (not empty); its slot. Members are added, and later
  // taken, in archive order.
  std::size_t Add(const PackEntry& entry) {
    auto m = std::make_unique<Member>();
    m->entry = &entry;
    m->firstTask = tasks_.size();
    m->blocks = static_cast<std::size_t>((entry.size + kDeflateBlock - 1) / kDeflateBlock);
    for (std::size_t b = 0; b < m->blocks; ++b) tasks_.push_back({members_.size(), b});
    members_.push_back(std::move(m));
    return members_.size() - 1;
  }

  std::size_t Blocks(std::size_t slot) const { return members_[slot]->blocks; }

  // Starts the workers on everything added.
  void Start() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::min<std::size_t>({tasks_.size(), cores, 16});
    window_ = std::max<std::size_t>(count, 1) * kBlocksAheadPerThread;
    results_.resize(tasks_.size());
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
  }

  // Block `block` of the member, once compressed; nothing (with job.failure
  // set) when it could not be read or compressed. What is taken leaves room
  // for the compressors to go on.
  std::optional<Block> Take(std::size_t slot, std::size_t block) {
    Member& m = *members_[slot];
    const std::size_t t = m.firstTask + block;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return results_[t].ready || !error_.empty(); });
    if (!error_.empty()) {
      if (job_.failure.empty()) job_.failure = error_;
      return std::nullopt;
    }
    Block out = std::exchange(results_[t], Block{});
    consumed_ = std::max(consumed_, t + 1);
    // Every block of the member is compressed once its last is taken.
    if (block + 1 == m.blocks) m.fd.Reset();
    lock.unlock();
    room_.notify_all();
    return out;
  }

 private:
  struct Member {
    const PackEntry* entry = nullptr;
    std::size_t firstTask = 0, blocks = 0;
    // The file, opened by the first block read and checked once.
    std::once_flag opened;
    UniqueFd fd;
    std::string problem;
  };
  struct Task {
    std::size_t member = 0, block = 0;
  };

  // Reads the stretch of the member's file; empty, or why it could not.
  std::string Read(Member& m, std::uint64_t from, std::span<std::uint8_t> into) {
    const std::string& name = m.entry->name;
    std::call_once(m.opened, [&] {
      m.fd = UniqueFd(openat(job_.dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      struct stat st {};
      if (!m.fd)
        m.problem = "Cannot read " + Quoted(name) + ": " + SystemText(errno);
      else if (fstat(m.fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
               static_cast<std::uint64_t>(st.st_size) != m.entry->size)
        m.problem = Quoted(name) + " changed while the archive was written";
    });
    if (!m.problem.empty()) return m.problem;
    std::size_t got = 0;
    while (got < into.size()) {
      const ssize_t n =
          pread(m.fd.Get(), into.data() + got, into.size() - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return "Cannot read " + Quoted(name) + ": " + SystemText(errno);
      if (n == 0) return Quoted(name) + " changed while the archive was written";
      got += static_cast<std::size_t>(n);
    }
    return {};
  }

  void Work() {
    std::optional<TRawDeflater> deflater;
    std::vector<std::uint8_t> input;
    while (true) {
      std::size_t t = 0;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
          return stop_ || !error_.empty() || next_ >= tasks_.size() || next_ < consumed_ + window_;
        });
        if (stop_ || !error_.empty() || next_ >= tasks_.size()) return;
        t = next_++;
      }
      Member& m = *members_[tasks_[t].member];
      const std::size_t b = tasks_[t].block;
      const std::uint64_t from = b * kDeflateBlock;
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kDeflateBlock, m.entry->size - from));
      std::string problem;
      Block block;
      try {
        input.resize(length);
        problem = Read(m, from, input);
        if (problem.empty()) {
          if (!deflater) deflater.emplace(level_);
          block.data = deflater->Compress(input, b + 1 == m.blocks);
          block.crc = crc32(0, input.data(), static_cast<uInt>(length));
          block.size = length;
          block.ready = true;
        }
      } catch (const std::exception& e) {
        problem = "Cannot compress " + Quoted(m.entry->name) + ": " + (e.what()[0] ? e.what() : "no memory");
      }
      {
        std::lock_guard lock(mutex_);
        if (!problem.empty()) {
          if (error_.empty()) error_ = std::move(problem);
        } else {
          results_[t] = std::move(block);
        }
      }
      done_.notify_all();
      if (!problem.empty()) room_.notify_all();
    }
  }

  PackJob& job_;
  int level_;
  std::vector<std::unique_ptr<Member>> members_;
  std::vector<Task> tasks_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable done_;  // a block is compressed, or a failure
  std::condition_variable room_;  // a block was taken, or the end
  // Guarded by mutex_:
  std::vector<Block> results_;  // by task
  std::size_t next_ = 0;        // the next task to start
  std::size_t consumed_ = 0;    // tasks before this one were taken
  std::size_t window_ = 0;
  bool stop_ = false;
  std::string error_;  // the first failure of a worker, in our words
};

// Whether the member's file holds exactly the bytes of the previous
// archive's member `old`, read from `za`: compared piece by piece, so that a
// change that keeps size and CRC is still seen and nothing large is held.
bool SameAsPrevious(zip_t* za, int dirFd, const PackEntry& entry, const zip_stat_t& old) {
  UniqueFd fd(openat(dirFd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != old.size)
    return false;
  std::unique_ptr<zip_file_t, void (*)(zip_file_t*)> file(zip_fopen_index(za, old.index, 0),
                                                          [](zip_file_t* f) { zip_fclose(f); });
  if (!file) return false;
  std::vector<std::uint8_t> mine(kCompareChunk), theirs(kCompareChunk);
  std::uint64_t at = 0;
  while (at < old.size) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareChunk, old.size - at));
    for (std::size_t got = 0; got < n;) {
      const ssize_t r = read(fd.Get(), mine.data() + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    for (std::size_t got = 0; got < n;) {
      const zip_int64_t r = zip_fread(file.get(), theirs.data() + got, n - got);
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    if (std::memcmp(mine.data(), theirs.data(), n) != 0) return false;
    at += n;
  }
  // The end of the old member, where libzip checks its CRC.
  std::uint8_t more = 0;
  return zip_fread(file.get(), &more, 1) == 0;
}

// Which of the entries (each with a member of its name, size and method in
// the previous archive) hold the previous archive's bytes, compared on every
// core, each thread with a handle of its own on the previous archive.
std::vector<char> UnchangedEntries(PackJob& job, const std::vector<const PackEntry*>& candidates) {
  std::vector<char> same(candidates.size(), 0);
  if (candidates.empty()) return same;
  std::atomic<std::size_t> next{0};
  const auto work = [&](zip_t* za) {
    for (std::size_t i; (i = next.fetch_add(1)) < candidates.size();)
      same[i] =
          SameAsPrevious(za, job.dirFd, *candidates[i], *job.previous->Find(candidates[i]->name)) ? 1 : 0;
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({candidates.size(), cores, 16}) - 1;
  std::vector<std::thread> threads;
  for (std::size_t h = 0; h < helpers && job.previous->file; ++h) {
    try {
      threads.emplace_back([&] {
        int code = 0;
        const ZipHandle own(zip_open(("/proc/self/fd/" + std::to_string(job.previous->file.Get())).c_str(),
                                     ZIP_RDONLY, &code));
        if (own) work(own.get());
      });
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there are do the work
    }
  }
  work(job.previous->za.get());
  for (std::thread& t : threads) t.join();
  return same;
}

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A member's data read from its file when libzip writes the archive. Owned by
// PackFolder, which outlives the archive handle; libzip only borrows it.
class FileSource {
 public:
  // With `parallel`, the member's data is its deflated stream from there.
  FileSource(PackJob& job, const PackEntry& entry, ParallelDeflate* parallel = nullptr, std::size_t slot = 0)
      : job_(job), entry_(entry), parallel_(parallel), slot_(slot) {
    zip_error_init(&error_);
  }
  ~FileSource() { zip_error_fini(&error_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& self = *static_cast<FileSource*>(state);
    // Nothing may unwind through libzip's C frames.
    try {
      return self.Handle(data, length, command);
    } catch (...) {
      if (!self.job_.thrown) self.job_.thrown = std::current_exception();
      zip_error_set(&self.error_, ZIP_ER_CANCELLED, 0);
      return -1;
    }
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        return Open();
      case ZIP_SOURCE_READ:
        return Read(static_cast<std::uint8_t*>(data), length);
      case ZIP_SOURCE_CLOSE:
        fd_.Reset();
        // A copied member counts as its uncompressed bytes, like the others.
        if (copy_ && opened_) job_.progress->Add(static_cast<std::int64_t>(entry_.size));
        copy_.reset();
        if (opened_) job_.progress->FinishMember();
        std::vector<std::uint8_t>().swap(block_.data);
        opened_ = false;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = entry_.size;
        st->mtime = entry_.mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        if (entry_.copied) {
          // The previous archive's data as it stands: libzip writes it
          // without looking into it.
          const zip_stat_t old = *job_.previous->Find(entry_.name);
          st->comp_size = old.comp_size;
          st->comp_method = old.comp_method;
          st->crc = old.crc;
          st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        } else if (parallel_) {
          // Deflated as it is read: libzip writes these bytes as they are,
          // and asks for their size and CRC once it has read them all.
          st->comp_method = ZIP_CM_DEFLATE;
          st->valid |= ZIP_STAT_COMP_METHOD;
          if (delivered_) {
            st->comp_size = compSize_;
            st->crc = crc_;
            st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
          }
        }
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
        if (!attributes) return -1;
        if (parallel_ || (entry_.copied && job_.previous->Find(entry_.name)->comp_method == ZIP_CM_DEFLATE)) {
          // What libzip marks for a deflated member of the level it was
          // written at (bits 1 and 2: maximum, normal, fast); a copied
          // member was written by a pack at the same level.
          const int level = job_.level;
          attributes->general_purpose_bit_flags = level >= 8 ? 2 : level <= 2 ? 4 : 0;
          attributes->general_purpose_bit_mask = 6;
          attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        }
        return 0;
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t Open() {
    done_ = 0;
    if (entry_.copied) {
      copy_.reset(zip_fopen_index(job_.previous->za.get(), entry_.previous, ZIP_FL_COMPRESSED));
      if (!copy_)
        return Fail("Cannot read " + Quoted(entry_.name) +
                        " of the previous archive: " + zip_strerror(job_.previous->za.get()),
                    ZIP_ER_READ, 0);
      opened_ = true;
      job_.progress->StartMember(entry_.name);
      return 0;
    }
    if (parallel_) {
      // The file is read as it is compressed; it must still be there as
      // listed, as a member read now would be.
      struct stat st {};
      if (fstatat(job_.dirFd, entry_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          static_cast<std::uint64_t>(st.st_size) != entry_.size)
        return Changed();
      block_ = {};
      nextBlock_ = 0;
      compSize_ = 0;
      crc_ = crc32(0, nullptr, 0);
      delivered_ = false;
      opened_ = true;
      job_.progress->StartMember(entry_.name);
      return 0;
    }
    fd_ = UniqueFd(openat(job_.dirFd, entry_.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd_)
      return Fail("Cannot read " + Quoted(entry_.name) + ": " + SystemText(errno), ZIP_ER_OPEN, errno);
    struct stat st {};
    if (fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != entry_.size)
      return Changed();
    done_ = 0;
    opened_ = true;
    job_.progress->StartMember(entry_.name);
    return 0;
  }

  zip_int64_t Read(std::uint8_t* data, zip_uint64_t length) {
    if (entry_.copied) {
      const zip_int64_t n = zip_fread(copy_.get(), data, length);
      if (n < 0)
        return Fail("Cannot read " + Quoted(entry_.name) +
                        " of the previous archive: " + zip_file_strerror(copy_.get()),
                    ZIP_ER_READ, 0);
      return n;
    }
    if (parallel_) {
      // The member's blocks one after the other, each taken when the one
      // before is written.
      while (done_ == block_.data.size()) {
        if (nextBlock_ == parallel_->Blocks(slot_)) {
          delivered_ = true;
          return 0;
        }
        std::optional<ParallelDeflate::Block> next = parallel_->Take(slot_, nextBlock_);
        if (!next) return Fail(job_.failure, ZIP_ER_INTERNAL, 0);
        crc_ = crc32_combine(crc_, next->crc, static_cast<z_off_t>(next->size));
        compSize_ += next->data.size();
        job_.progress->Add(static_cast<std::int64_t>(next->size));
        block_ = std::move(*next);
        done_ = 0;
        ++nextBlock_;
      }
      const std::uint64_t n = std::min<std::uint64_t>(length, block_.data.size() - done_);
      std::memcpy(data, block_.data.data() + done_, n);
      done_ += n;
      return static_cast<zip_int64_t>(n);
    }
    const std::uint64_t want = std::min<std::uint64_t>(length, entry_.size - done_);
    std::uint64_t got = 0;
    while (got < want) {
      const ssize_t n = read(fd_.Get(), data + got, want - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        return Fail("Cannot read " + Quoted(entry_.name) + ": " + SystemText(errno), ZIP_ER_READ, errno);
      if (n == 0) return Changed();
      got += static_cast<std::uint64_t>(n);
    }
    done_ += got;
    job_.progress->Add(static_cast<std::int64_t>(got));
    return static_cast<zip_int64_t>(got);
  }

  zip_int64_t Changed() {
    return Fail(Quoted(entry_.name) + " changed while the archive was written", ZIP_ER_READ, 0);
  }

  zip_int64_t Fail(std::string text, int zipCode, int systemCode) {
    if (job_.failure.empty()) job_.failure = std::move(text);
    zip_error_set(&error_, zipCode, systemCode);
    return -1;
  }

  PackJob& job_;
  const PackEntry& entry_;
  ParallelDeflate* parallel_;
  std::size_t slot_;
  // Of a member deflated as it is read: the block in hand, the next to
  // take, and what the blocks taken add up to.
  ParallelDeflate::Block block_;
  std::size_t nextBlock_ = 0;
  std::uint64_t compSize_ = 0;
  uLong crc_ = 0;
  bool delivered_ = false;
  zip_error_t error_;
  UniqueFd fd_;
  std::unique_ptr<zip_file_t, ZipFileCloser> copy_;
  std::uint64_t done_ = 0;
  bool opened_ = false;
};

TZipResult Failure(std::string text, TZipFault fault = TZipFault::Failed) {
  if (text.empty()) return {};
  return TZipResult{std::move(text), fault};
}

// The regular files directly inside the folder, sorted by name.
TZipResult ListFolder(int dirFd, const fs::path& folder, const fs::path& archive,
                      std::vector<PackEntry>& entries) {
  struct stat target {};
  const bool targetExists = stat(archive.c_str(), &target) == 0;
  const int listFd = dup(dirFd);
  if (listFd < 0) return Failure("Cannot list " + Quoted(folder.string()) + ": " + SystemText(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listFd), closedir);
  if (!dir) {
    close(listFd);
    return Failure("Cannot list " + Quoted(folder.string()) + ": " + SystemText(errno));
  }
  while (true) {
    errno = 0;
    const dirent* item = readdir(dir.get());
    if (!item) {
      if (errno != 0) return Failure("Cannot list " + Quoted(folder.string()) + ": " + SystemText(errno));
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return Failure("Cannot read " + Quoted(name) + ": " + SystemText(errno));
    if (S_ISDIR(st.st_mode)) continue;
    if (targetExists && st.st_dev == target.st_dev && st.st_ino == target.st_ino) continue;
    if (!S_ISREG(st.st_mode))
      return Failure(Quoted(name) + " in " + Quoted(folder.string()) + " is not a regular file");
    if (!IsPlainMemberName(name)) return Failure(Quoted(name) + " cannot be the name of an archive member");
    entries.push_back({name, static_cast<std::uint64_t>(st.st_size), st.st_mtime});
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return {};
}

// Writes the entries into a new archive at `path` (an existing file there is
// replaced by libzip's own rename when the archive is complete).
TZipResult WriteArchive(const std::string& path, std::vector<PackEntry>& entries,
                        const TZipAddOptions& options, PackJob& job, std::vector<std::string>& copied) {
  const int level = std::clamp(options.AddCompLevel, 1, 9);
  job.level = level;
  ParallelDeflate parallel(job, level);
  std::vector<std::unique_ptr<FileSource>> sources;
  int code = 0;
  ZipHandle za(zip_open(path.c_str(), ZIP_TRUNCATE, &code));
  if (!za) return Failure("Cannot create archive " + Quoted(path) + ": " + ZipCodeText(code));

  // Sources live until after the handle: libzip reads them in zip_close;
  // the compressor outlives both (its workers stop and join when it goes).
  std::vector<std::optional<std::size_t>> slotOf(entries.size());
  std::vector<std::size_t> toDeflate;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].copied && entries[i].size > 0 && !HasSuffix(entries[i].name, options.AddStoreSuffixes))
      toDeflate.push_back(i);
  if (job.previous) {
    // A member whose bytes equal those of the previous archive's member of
    // its name is copied from there rather than compressed again.
    std::vector<std::size_t> asked;
    std::vector<const PackEntry*> candidates;
    for (std::size_t i : toDeflate) {
      const std::optional<zip_stat_t> old = job.previous->Find(entries[i].name);
      if (old && old->size == entries[i].size && (old->valid & ZIP_STAT_CRC) &&
          (old->valid & ZIP_STAT_COMP_METHOD) && old->comp_method == ZIP_CM_DEFLATE) {
        asked.push_back(i);
        candidates.push_back(&entries[i]);
      }
    }
    const std::vector<char> same = UnchangedEntries(job, candidates);
    for (std::size_t k = 0; k < asked.size(); ++k) {
      if (!same[k]) continue;
      entries[asked[k]].copied = true;
      entries[asked[k]].previous = job.previous->Find(entries[asked[k]].name)->index;
    }
  }
  for (std::size_t i : toDeflate)
    if (!entries[i].copied) slotOf[i] = parallel.Add(entries[i]);
  parallel.Start();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PackEntry& entry = entries[i];
    sources.push_back(slotOf[i] ? std::make_unique<FileSource>(job, entry, &parallel, *slotOf[i])
                                : std::make_unique<FileSource>(job, entry));
    zip_source_t* source = zip_source_function(za.get(), &FileSource::Callback, sources.back().get());
    if (!source) return Failure("Cannot add " + Quoted(entry.name) + ": " + zip_strerror(za.get()));
    const zip_int64_t index = zip_file_add(za.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return Failure("Cannot add " + Quoted(entry.name) + ": " + zip_strerror(za.get()));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (entry.copied) {
      copied.push_back(entry.name);
      // A deflated member keeps libzip's default, which takes the source's
      // deflated bytes as they are; a stored one is stored again.
      const bool wasStored = job.previous->Find(entry.name)->comp_method == ZIP_CM_STORE;
      if ((wasStored && zip_set_file_compression(za.get(), at, ZIP_CM_STORE, 0) != 0) ||
          zip_file_set_external_attributes(za.get(), at, 0, ZIP_OPSYS_UNIX, kMemberAttributes) != 0)
        return Failure("Cannot add " + Quoted(entry.name) + ": " + zip_strerror(za.get()));
      continue;
    }
    const bool stored = HasSuffix(entry.name, options.AddStoreSuffixes);
    // A member deflated already keeps libzip's default, which takes the
    // source's own deflated bytes.
    if ((!slotOf[i] && zip_set_file_compression(za.get(), at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                stored ? 0 : static_cast<zip_uint32_t>(level)) != 0) ||
        zip_file_set_external_attributes(za.get(), at, 0, ZIP_OPSYS_UNIX, kMemberAttributes) != 0)
      return Failure("Cannot add " + Quoted(entry.name) + ": " + zip_strerror(za.get()));
  }
  const bool closed = zip_close(za.get()) == 0;
  if (closed) (void)za.release();  // zip_close freed it
  // libzip does not look at what closing a source reports: a failure seen by
  // a source fails the archive even when zip_close succeeded.
  if (job.thrown) std::rethrow_exception(job.thrown);
  if (!job.failure.empty()) return Failure("Cannot write archive: " + job.failure);
  if (!closed) return Failure("Cannot write archive: " + std::string(zip_strerror(za.get())));
  return {};
}

TZipResult PackInto(const fs::path& folder, const fs::path& asked, const TZipAddOptions& options,
                    ProgressReporter& progress) {
  // A link to an archive stays a link: the file it names is replaced.
  fs::path archive = asked;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(asked, ec))) {
    fs::path resolved = fs::weakly_canonical(asked, ec);
    if (!ec) archive = std::move(resolved);
  }
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return Failure("Cannot open folder " + Quoted(folder.string()) + ": " + SystemText(errno));
  std::vector<PackEntry> entries;
  if (TZipResult listed = ListFolder(dirFd.Get(), folder, archive, entries); !listed.Ok()) return listed;

  // The archive being replaced, when its members may be taken over: only
  // while it is still the file that was stamped.
  std::optional<PreviousArchive> previous;
  if (!options.PreviousArchive.empty() && options.PreviousStamp) {
    const int fd = open(options.PreviousArchive.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool same =
        fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        TFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec} == *options.PreviousStamp;
    int code = 0;
    UniqueFd again(same ? dup(fd) : -1);
    // libzip owns the descriptor once it has opened the archive on it.
    zip_t* za = same ? zip_fdopen(fd, 0, &code) : nullptr;
    if (!za && fd >= 0) close(fd);
    if (za) {
      previous.emplace();
      previous->za.reset(za);
      previous->file = std::move(again);
      const zip_int64_t count = zip_get_num_entries(za, 0);
      for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t member;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &member) != 0 ||
            !(member.valid & ZIP_STAT_NAME) || !IsPlainMemberName(member.name) ||
            (member.valid & ZIP_STAT_ENCRYPTION_METHOD && member.encryption_method != ZIP_EM_NONE))
          continue;
        previous->members.emplace(member.name, member);
      }
    }
    if (!previous && !options.CopyFromPrevious.empty())
      return Failure(
          "The archive " + Quoted(options.PreviousArchive.string()) + " changed since it was written",
          TZipFault::PreviousChanged);
  }
  for (const std::string& name : options.CopyFromPrevious) {
    if (std::any_of(entries.begin(), entries.end(), [&](const PackEntry& e) { return e.name == name; }))
      continue;
    const std::optional<zip_stat_t> old = previous->Find(name);
    if (!old || !(old->valid & ZIP_STAT_SIZE) || !(old->valid & ZIP_STAT_CRC) ||
        !(old->valid & ZIP_STAT_COMP_SIZE) || !(old->valid & ZIP_STAT_COMP_METHOD) ||
        (old->comp_method != ZIP_CM_STORE && old->comp_method != ZIP_CM_DEFLATE))
      return Failure(
          "The archive " + Quoted(options.PreviousArchive.string()) + " has no member " + Quoted(name),
          TZipFault::PreviousChanged);
    PackEntry copied;
    copied.name = name;
    copied.size = old->size;
    copied.mtime = (old->valid & ZIP_STAT_MTIME) ? old->mtime : 0;
    copied.copied = true;
    copied.previous = old->index;
    entries.push_back(std::move(copied));
  }
  std::sort(entries.begin(), entries.end(), [&options](const auto& a, const auto& b) {
    const bool aFirst = a.name == options.FirstMember, bFirst = b.name == options.FirstMember;
    return aFirst != bFirst ? aFirst : a.name < b.name;
  });
  if (entries.empty()) return Failure("Nothing to pack in " + Quoted(folder.string()));

  TReplacementFile replacement;
  if (std::string failed = replacement.Create(archive); !failed.empty()) return Failure(std::move(failed));
  const std::string& temp = replacement.Path();
  // Listed from now until the function returns, whichever way: the entry
  // only matters when the process dies before that.
  TSaveJournalEntry journal(options.SaveJournal, temp);

  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.size;
  progress.Begin(static_cast<std::int64_t>(entries.size()), static_cast<std::int64_t>(total));

  PackJob job;
  job.dirFd = dirFd.Get();
  job.progress = &progress;
  job.previous = previous ? &*previous : nullptr;
  std::vector<std::string> copied;
  if (TZipResult written = WriteArchive(temp, entries, options, job, copied); !written.Ok()) return written;

  struct stat old {};
  const mode_t mode = stat(archive.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  if (std::string failed = replacement.Replace(mode); !failed.empty()) return Failure(std::move(failed));
  if (options.Report) {
    options.Report->Written = StampOf(archive);
    options.Report->CopiedMembers = std::move(copied);
  }
  return {};
}

// ---- reading ---------------------------------------------------------------

// The member's name as UTF-8 (see TZipReadOptions::CodePage).
std::string DecodeName(zip_t* za, zip_uint64_t index, int codePage) {
  const char* rawName = zip_get_name(za, index, ZIP_FL_ENC_RAW);
  if (!rawName) return {};
  const std::string raw = rawName;
  if (IsAscii(raw)) return raw;
  // Strict reading leaves a name alone only when its UTF-8 flag is set.
  const char* strict = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
  if (strict && raw == strict && IsValidUtf8(raw)) return raw;
  const std::u16string decoded = FromCodePage(raw, codePage);
  if (decoded.find(u'\uFFFD') != std::u16string::npos && IsValidUtf8(raw)) return raw;
  return Utf16ToUtf8(decoded);
}

// Why an entry must not be read or extracted, from its kind; empty when it is
// a plain file.
std::string KindProblem(zip_t* za, zip_uint64_t index, const zip_stat_t& st) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0) {
    if (opsys == ZIP_OPSYS_UNIX) {
      const mode_t type = (attributes >> 16) & S_IFMT;
      if (type == S_IFLNK) return "it is a link";
      if (type == S_IFDIR) return "it is a folder";
      if (type != 0 && type != S_IFREG) return "it is not a regular file";
    }
    const bool dosAttributes = opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_UNIX ||
                               opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT ||
                               opsys == ZIP_OPSYS_OS_X;
    if (dosAttributes && (attributes & kDosDirectoryBit)) return "it is a folder";
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return "it is encrypted";
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    return "its compression method " + std::to_string(st.comp_method) + " is not supported";
  if (!(st.valid & ZIP_STAT_SIZE)) return "its size is unknown";
  return {};
}

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<TFileStamp> StampOf(const fs::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return TFileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.size() >= 2 && name[1] == ':' && isLetter(name[0])) return false;
  return IsValidUtf8(name);
}

TZipResult PackFolder(const fs::path& folder, const fs::path& archive, const TZipAddOptions& options,
                      const TZipProgressEvent& progress) {
  ProgressReporter reporter(progress);
  TZipResult result = PackInto(folder, archive, options, reporter);
  reporter.End();
  return result;
}

struct TZipReader::Archive {
  explicit Archive(zip_t* handle) : za(handle) {}
  ~Archive() { zip_discard(za); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* za;
  // The archive file as it was opened: further handles for threads that
  // extract beside this one read this same file, even when the name has
  // been given to another file since.
  UniqueFd file;
};

namespace {

// The name under which the file open at fd can be opened again.
std::string ReopenName(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

TZipReader::TZipReader(const fs::path& archive, TZipReadOptions options)
    : options_(std::move(options)), label_(Quoted(archive.string())) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(archive, ec);
  archiveBytes_ = ec ? 0 : size;
  // Only a regular file is held: anything else is left to libzip, which
  // tells what is wrong with it.
  UniqueFd held(open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (held && (fstat(held.Get(), &st) != 0 || !S_ISREG(st.st_mode))) held.Reset();
  int code = 0;
  zip_t* za = held ? zip_open(ReopenName(held.Get()).c_str(), ZIP_RDONLY, &code) : nullptr;
  if (!za) {
    // No /proc to open the held file through: the name is used alone.
    held.Reset();
    za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  }
  if (!za) {
    error_ = OpenFailure(label_, code, ZipCodeText(code));
    openFault_ = TZipFault::Failed;
    return;
  }
  archive_ = std::make_unique<Archive>(za);
  archive_->file = std::move(held);
  Inspect();
}

TZipReader::TZipReader(std::vector<std::uint8_t> bytes, TZipReadOptions options)
    : options_(std::move(options)), label_("in memory"), bytes_(std::move(bytes)) {
  archiveBytes_ = bytes_.size();
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is borrowed by libzip: bytes_ lives as long as the archive.
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!za) {
    if (source) zip_source_free(source);
    error_ = OpenFailure(label_, zip_error_code_zip(&error), zip_error_strerror(&error));
    openFault_ = TZipFault::Failed;
    zip_error_fini(&error);
    return;
  }
  zip_error_fini(&error);
  archive_ = std::make_unique<Archive>(za);
  Inspect();
}

TZipReader::~TZipReader() = default;

void TZipReader::Inspect() {
  zip_t* za = archive_->za;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > options_.MaxMembers) {
    error_ = count < 0 ? "Archive " + label_ + " is damaged: " + zip_strerror(za)
                       : "Archive " + label_ + " holds too many members (" + std::to_string(count) +
                             ", at most " + std::to_string(options_.MaxMembers) + ")";
    openFault_ = count < 0 ? TZipFault::Failed : TZipFault::TooManyMembers;
    archive_.reset();
    return;
  }
  const int codePage = options_.CodePage != 0 ? options_.CodePage : ActiveCodePage();
  std::set<std::string> seen;
  members_.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0) {
      error_ = "Archive " + label_ + " is damaged: " + zip_strerror(za);
      openFault_ = TZipFault::Failed;
      archive_.reset();
      members_.clear();
      return;
    }
    TZipMember m;
    m.Name = DecodeName(za, i, codePage);
    m.Size = st.size;
    m.CompressedSize = st.comp_size;
    m.Method = st.comp_method == ZIP_CM_STORE     ? TZipMethod::Stored
               : st.comp_method == ZIP_CM_DEFLATE ? TZipMethod::Deflated
                                                  : TZipMethod::Other;
    if (!IsPlainMemberName(m.Name))
      m.Problem = "its name is not a plain file name";
    else if (!seen.insert(m.Name).second)
      m.Problem = "another member has the same name";
    else
      m.Problem = KindProblem(za, i, st);
    members_.push_back(std::move(m));
  }
  // Members whose data would overlap could each claim the same few bytes of
  // a bomb; the members of a sound archive never take more than it holds.
  std::uint64_t compressed = 0;
  for (const TZipMember& m : members_) {
    compressed += std::min<std::uint64_t>(m.CompressedSize, archiveBytes_ + 1);
    unpackedBytes_ += std::min(m.Size, ~std::uint64_t{0} - unpackedBytes_);
  }
  if (compressed > archiveBytes_) {
    error_ = "Archive " + label_ + " is damaged: its members claim " + std::to_string(compressed) +
             " bytes of data, more than its " + std::to_string(archiveBytes_) + " bytes";
    openFault_ = TZipFault::Failed;
    archive_.reset();
    members_.clear();
    unpackedBytes_ = 0;
    return;
  }
  maxTotalBytes_ = UnpackByteBudget(members_);
  if (options_.MaxTotalBytes != 0) maxTotalBytes_ = std::min(maxTotalBytes_, options_.MaxTotalBytes);
}

const TZipMember* TZipReader::Find(std::string_view name, std::uint64_t& index) const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].Name == name) {
      index = i;
      return &members_[i];
    }
  }
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (SameNameIgnoringCase(members_[i].Name, name)) {
      index = i;
      return &members_[i];
    }
  }
  return nullptr;
}

namespace {

// Reads the member's data through libzip in chunks, handing each to `sink`
// (which returns an error text or empty). The declared size is an upper bound
// of what is read, and the data must reach it: inflating more is a zip bomb,
// less a damaged member.
// `counted` hears of every stretch read.
using TCounted = std::function<void(std::int64_t bytes)>;

template <typename Sink>
std::string ReadEntry(zip_t* za, zip_uint64_t index, const TZipMember& member, const std::string& label,
                      Sink&& sink, const TCounted& counted) {
  const std::string what = "member " + Quoted(member.Name) + " of " + label;
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za, index, 0));
  if (!file) return ReadFailure(what, zip_get_error(za));
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return ReadFailure(what, zip_file_get_error(file.get()));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > member.Size) return "The " + what + " is damaged (it inflates beyond its declared size)";
    if (std::string error = sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        !error.empty())
      return error;
    if (counted) counted(n);
  }
  if (total != member.Size) return "The " + what + " is damaged (its data ends early)";
  const int code = zip_fclose(file.release());
  if (code != 0) return "The " + what + " is damaged (" + ZipCodeText(code) + ")";
  return {};
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// A new file in the folder under a name no one uses; never through a link.
std::optional<std::pair<std::string, int>> CreateTempIn(int dirFd) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".unpack-";
    std::uint64_t r = random();
    for (int i = 0; i < 12; ++i, r >>= 4) name += kHex[r & 15];
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_pair(name, fd);
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

// Writes the member into the folder as `diskName`: into a temporary file
// first, renamed over the name once complete.
// A cancellation asked for by `cancelled` sets `wasCancelled` and fails the
// member.
std::string WriteEntryFile(zip_t* za, zip_uint64_t index, const TZipMember& member, const std::string& label,
                           int dirFd, const std::string& diskName, const std::string& folderLabel,
                           const TCounted& counted, const std::function<bool()>& cancelled = {},
                           bool* wasCancelled = nullptr) {
  struct stat existing {};
  if (fstatat(dirFd, diskName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode))
    return "Cannot replace " + Quoted(diskName) + " in " + folderLabel + ": it is not a regular file";
  auto made = CreateTempIn(dirFd);
  if (!made) return "Cannot create a file in " + folderLabel + ": " + SystemText(errno);
  TempFileGuard guard(dirFd, made->first);
  UniqueFd fd(made->second);
  std::string error = ReadEntry(
      za, index, member, label,
      [&](std::span<const std::uint8_t> bytes) -> std::string {
        if (cancelled && cancelled()) {
          if (wasCancelled) *wasCancelled = true;
          return "The extraction of " + label + " was cancelled";
        }
        if (WriteAll(fd.Get(), bytes)) return {};
        return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
      },
      counted);
  if (!error.empty()) return error;
  if (!fd.Close())
    return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
  if (renameat(dirFd, guard.Name().c_str(), dirFd, diskName.c_str()) != 0)
    return "Cannot write " + Quoted(diskName) + " in " + folderLabel + ": " + SystemText(errno);
  guard.Commit();
  return {};
}

// Bytes the disk of the open folder lets us write; nothing when the system
// does not say.
std::optional<std::uint64_t> AvailableBytes(int dirFd) {
  struct statvfs st {};
  if (fstatvfs(dirFd, &st) != 0) return std::nullopt;
  const auto blocks = static_cast<std::uint64_t>(st.f_bavail), size = static_cast<std::uint64_t>(st.f_frsize);
  return size != 0 && blocks > ~std::uint64_t{0} / size ? ~std::uint64_t{0} : blocks * size;
}

// Why writing these members into the folder open at dirFd is refused before
// a byte is written: a member that inflates beyond its bound, all of them
// beyond the budget, or a disk without the room. Empty when none of these.
TZipResult BudgetRefusal(std::span<const TZipMember* const> members, std::uint64_t budget,
                         std::uint64_t keepFree, int dirFd, const std::string& label,
                         const std::string& folderLabel) {
  std::uint64_t total = 0;
  for (const TZipMember* m : members) {
    if (m->Size > MemberUnpackBound(*m))
      return Failure("Archive " + label + " is refused: member " + Quoted(m->Name) + " would unpack to " +
                         std::to_string(m->Size) + " bytes from " + std::to_string(m->CompressedSize) +
                         ", more than any file of ours inflates to",
                     TZipFault::OverBudget);
    if (m->Size > budget - total)
      return Failure("Archive " + label + " would unpack to more than " + std::to_string(budget) + " bytes",
                     TZipFault::OverBudget);
    total += m->Size;
  }
  const std::optional<std::uint64_t> available = AvailableBytes(dirFd);
  if (available && (*available < keepFree || total > *available - keepFree))
    return Failure("Archive " + label + " needs " + std::to_string(total) + " bytes in " + folderLabel +
                       ", and only " + std::to_string(*available) + " are free",
                   TZipFault::NoDiskSpace);
  return {};
}

}  // namespace

std::uint64_t UnpackByteBudget(std::span<const TZipMember> members) {
  std::uint64_t budget = kUnpackFloorBytes;
  for (const TZipMember& m : members) budget += std::min(MemberUnpackShare(m), ~std::uint64_t{0} - budget);
  return budget;
}

TZipData TZipReader::ReadMember(std::string_view name, std::uint64_t maxBytes) {
  TZipData data;
  if (!IsOpen()) {
    data.Error = error_;
    return data;
  }
  std::uint64_t index = 0;
  const TZipMember* member = IsPlainMemberName(name) ? Find(name, index) : nullptr;
  if (!member) {
    data.Error = "Archive " + label_ + " has no member " + Quoted(name);
    return data;
  }
  if (!member->Problem.empty()) {
    data.Error = "Member " + Quoted(member->Name) + " of " + label_ + " cannot be read: " + member->Problem;
    return data;
  }
  if (member->Size > maxBytes) {
    data.Error = "Member " + Quoted(member->Name) + " of " + label_ + " is larger than " +
                 std::to_string(maxBytes) + " bytes";
    return data;
  }
  data.Bytes.reserve(static_cast<std::size_t>(member->Size));
  data.Error = ReadEntry(archive_->za, index, *member, label_,
                         [&](std::span<const std::uint8_t> bytes) -> std::string {
                           data.Bytes.insert(data.Bytes.end(), bytes.begin(), bytes.end());
                           return {};
                         },
                         {});
  if (!data.Ok()) data.Bytes.clear();
  return data;
}

TZipResult TZipReader::ExtractMember(std::string_view name, const fs::path& folder) {
  if (!IsOpen()) return Failure(error_, openFault_);
  if (!IsPlainMemberName(name)) return Failure(Quoted(name) + " is not a plain file name");
  std::uint64_t index = 0;
  const TZipMember* member = Find(name, index);
  if (!member) return Failure("Archive " + label_ + " has no member " + Quoted(name));
  if (!member->Problem.empty())
    return Failure("Member " + Quoted(member->Name) + " of " + label_ +
                   " cannot be extracted: " + member->Problem);
  const std::string folderLabel = Quoted(folder.string());
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return Failure("Cannot open folder " + folderLabel + ": " + SystemText(errno));
  const TZipMember* const one[] = {member};
  if (TZipResult refused =
          BudgetRefusal(one, maxTotalBytes_, options_.KeepFreeBytes, dirFd.Get(), label_, folderLabel);
      !refused.Ok())
    return refused;
  return Failure(
      WriteEntryFile(archive_->za, index, *member, label_, dirFd.Get(), std::string(name), folderLabel, {}));
}

TZipResult TZipReader::ExtractAll(const fs::path& folder, const TZipProgressEvent& progress) {
  if (!IsOpen()) return Failure(error_, openFault_);
  std::vector<const TZipMember*> all;
  all.reserve(members_.size());
  for (const TZipMember& m : members_) {
    if (!m.Problem.empty())
      return Failure("Archive " + label_ + " is refused: member " + Quoted(m.Name) +
                     " cannot be extracted: " + m.Problem);
    all.push_back(&m);
  }
  const std::string folderLabel = Quoted(folder.string());
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return Failure("Cannot open folder " + folderLabel + ": " + SystemText(errno));
  if (TZipResult refused =
          BudgetRefusal(all, maxTotalBytes_, options_.KeepFreeBytes, dirFd.Get(), label_, folderLabel);
      !refused.Ok())
    return refused;
  const std::uint64_t total = unpackedBytes_;
  const std::size_t count = members_.size();

  // The members are inflated on several threads, each with a handle of its
  // own on the archive (a libzip handle serves one thread), the largest
  // first so that no thread is left with a large one at the end. This
  // thread only tells the progress, member by member in archive order as
  // before, asks whether to cancel and gathers the outcome.
  struct TMemberState {
    std::atomic<std::uint64_t> Done{0};
    std::atomic<int> State{0};  // 0: pending, 1: written, 2: failed
    std::string Error;          // of a failure, set before State
    bool Cancelled = false;
  };
  std::vector<TMemberState> states(count);
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members_[a].Size > members_[b].Size; });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  bool news = false;
  const auto tell = [&] {
    {
      const std::lock_guard<std::mutex> guard(lock);
      news = true;
    }
    changed.notify_one();
  };

  // Another handle on the same archive; null when none can be opened or it
  // does not list the members this one does.
  const auto openAnother = [this]() -> ZipHandle {
    zip_t* za = nullptr;
    if (archive_->file) {
      int code = 0;
      za = zip_open(ReopenName(archive_->file.Get()).c_str(), ZIP_RDONLY, &code);
    } else if (!bytes_.empty()) {
      zip_error_t error;
      zip_error_init(&error);
      zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
      za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
      if (!za && source) zip_source_free(source);
      zip_error_fini(&error);
    }
    ZipHandle handle(za);
    if (!handle || zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(members_.size())) return {};
    for (std::size_t i = 0; i < members_.size(); ++i) {
      zip_stat_t mine, theirs;
      zip_stat_init(&mine);
      zip_stat_init(&theirs);
      if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &mine) != 0 ||
          zip_stat_index(archive_->za, i, ZIP_FL_ENC_RAW, &theirs) != 0 || mine.size != theirs.size ||
          mine.comp_size != theirs.comp_size || mine.comp_method != theirs.comp_method ||
          mine.crc != theirs.crc)
        return {};
    }
    return handle;
  };

  const auto work = [&](zip_t* za) {
    while (!stop.load()) {
      const std::size_t k = next.fetch_add(1);
      if (k >= count) break;
      const std::size_t i = order[k];
      TMemberState& state = states[i];
      bool stopped = false;
      // Counts the member's bytes for the progress as they are written.
      const TCounted counted = [&](std::int64_t bytes) {
        state.Done.fetch_add(static_cast<std::uint64_t>(bytes));
        tell();
      };
      std::string error;
      try {
        error = WriteEntryFile(
            za, i, members_[i], label_, dirFd.Get(), members_[i].Name, folderLabel, counted,
            [&] { return stop.load(); }, &stopped);
      } catch (const std::exception& e) {
        // Nothing may leave a thread: what went wrong is the member's failure.
        error = "Cannot extract member " + Quoted(members_[i].Name) + " of " + label_ + ": " + e.what();
        stopped = false;
      }
      state.Error = std::move(error);
      state.Cancelled = stopped;
      state.State.store(state.Error.empty() ? 1 : 2);
      if (!state.Error.empty()) stop.store(true);
      tell();
    }
  };

  ProgressReporter reporter(progress);
  reporter.Begin(static_cast<std::int64_t>(count), static_cast<std::int64_t>(total));
  // Asked once before any thread starts: a cancel at once writes nothing.
  if (options_.Cancelled && options_.Cancelled()) {
    reporter.End();
    return Failure("The extraction of " + label_ + " was cancelled", TZipFault::Cancelled);
  }
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> helpers;
  struct TJoin {
    std::atomic<bool>& Stop;
    std::vector<std::thread>& Threads;
    ~TJoin() {
      Stop.store(true);
      for (std::thread& t : Threads)
        if (t.joinable()) t.join();
    }
  } join{stop, helpers};
  // Each helper opens its handle on its own thread, so that opening them
  // does not hold up the first member.
  const std::size_t wanted = std::min(threads, count) > 0 ? std::min(threads, count) - 1 : 0;
  for (std::size_t h = 0; h < wanted; ++h) {
    try {
      helpers.emplace_back([&] {
        if (ZipHandle own = openAnother()) work(own.get());
      });
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there are do the work
    }
  }
  // This reader's own handle serves one thread more, which is not this one:
  // the progress and the question whether to cancel belong here. Without
  // any thread, this one does all the work first.
  try {
    helpers.emplace_back([&] { work(archive_->za); });
  } catch (const std::system_error&) {
    work(archive_->za);
  }

  std::size_t current = 0;
  bool started = false;
  std::uint64_t shown = 0;
  bool cancelled = false;
  while (current < count) {
    if (options_.Cancelled && options_.Cancelled()) {
      cancelled = true;
      stop.store(true);
      break;
    }
    // The members in archive order: what is new of the one in hand, and
    // each that is complete.
    while (current < count) {
      TMemberState& state = states[current];
      if (!started) {
        reporter.StartMember(members_[current].Name);
        started = true;
        shown = 0;
      }
      const int now = state.State.load();
      const std::uint64_t done = state.Done.load();
      if (done > shown) {
        reporter.Add(static_cast<std::int64_t>(done - shown));
        shown = done;
      }
      if (now != 1) break;
      reporter.FinishMember();
      ++current;
      started = false;
    }
    if (current == count || stop.load()) break;
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return news; });
    news = false;
  }
  // A failure stops the other threads; the outcome is known once all ended.
  if (current < count) stop.store(true);
  for (std::thread& t : helpers)
    if (t.joinable()) t.join();
  if (current < count && !cancelled) {
    // The first member that failed of itself (not stopped for another's failure).
    for (std::size_t i = 0; i < count; ++i) {
      if (states[i].State.load() == 2 && !states[i].Cancelled) {
        reporter.End();
        return Failure(std::move(states[i].Error));
      }
    }
    reporter.End();
    return Failure("The extraction of " + label_ + " ended before every member was written");
  }
  reporter.End();
  if (cancelled) return Failure("The extraction of " + label_ + " was cancelled", TZipFault::Cancelled);
  return {};
}

TZipListing ListMembers(const fs::path& archive, const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return TZipListing{reader.Members(), reader.Error()};
}

TZipData ReadMember(const fs::path& archive, std::string_view name, std::uint64_t maxBytes,
                    const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ReadMember(name, maxBytes);
}

TZipResult ExtractMember(const fs::path& archive, std::string_view name, const fs::path& folder,
                         const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ExtractMember(name, folder);
}

TZipResult ExtractAll(const fs::path& archive, const fs::path& folder, const TZipProgressEvent& progress,
                      const TZipReadOptions& options) {
  TZipReader reader(archive, options);
  return reader.ExtractAll(folder, progress);
}

}  // namespace veltra::platform
