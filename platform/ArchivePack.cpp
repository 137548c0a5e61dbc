// The archive layer's packing: a folder's files into a ZIP archive, each
// read through a source of our own (no links followed, sizes checked,
// progress counted), deflated on every core, members unchanged since the
// previous archive copied from it as they are, the archive replaced only
// once it is complete.
#include "platform/ArchiveInternal.h"

#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "platform/ContentDigest.h"

namespace veltra::platform {

namespace archive {

namespace {

// ---- packing ---------------------------------------------------------------

struct PackEntry {
  std::string name;
  std::uint64_t size = 0;
  time_t mtime = 0;
  // Taken from the previous archive (its member `previous`) rather than
  // read from the folder.
  bool copied = false;
  zip_uint64_t previous = 0;
  // Deflated at the quick level though its suffix is listed (see
  // kTrialBytes).
  bool quick = false;
  // Per block of a member that is deflated: whether the block's compressed
  // bytes are taken from the previous archive's member `previous`, whose
  // block of the same place held the same bytes.
  std::vector<char> reuse;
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

using BlockMap = std::map<std::string, std::vector<TDeflatedBlock>>;

struct PackJob {
  int dirFd = -1;
  int level = 9;
  PreviousArchive* previous = nullptr;
  // What the caller holds of the previous archive's blocks; empty without.
  const BlockMap* previousBlocks = nullptr;
  // What goes into the report: the blocks of every deflated member, and how
  // many blocks were taken from the previous archive. Written on the thread
  // that runs libzip.
  BlockMap blocks;
  std::size_t blocksTakenOver = 0;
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

// The listed suffixes name data compressed already (pictures, media,
// archives), which deflate seldom shrinks by more than a few hundredths and
// is stored as it is. A page picture of a mostly white board is the
// exception: its runs of blank blocks deflate by a sixth. A listed member of
// at most kTrialBytes is deflated once at the quick level first, and is
// deflated in the archive when that saves at least 1/kWorthShare of it;
// larger ones (recordings) and those that gain less stay stored.
constexpr std::uint64_t kTrialBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t kWorthShare = 20;
// What is left to find in compressed data are the runs that the quickest
// search finds already: the tight levels gain a few thousandths there at
// four times the time.
constexpr int kQuickLevel = 1;

// The blocks of the members to compress, in archive order, read and deflated
// on every core a little ahead of libzip, which takes them block by block as
// it writes the archive: the progress goes out in the archive's order as
// before, and a member of any size is written as it is compressed.
class ParallelDeflate {
 public:
  struct Block {
    std::vector<std::uint8_t> data;  // a piece of raw deflate stream
    uLong crc = 0;                   // of the uncompressed bytes
    TContentDigest digest;           // of the uncompressed bytes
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
  // taken, in archive order. The blocks it takes from the previous archive
  // (PackEntry::reuse) are not compressed here.
  std::size_t Add(const PackEntry& entry) {
    auto m = std::make_unique<Member>();
    m->entry = &entry;
    m->blocks = static_cast<std::size_t>((entry.size + kDeflateBlock - 1) / kDeflateBlock);
    m->taskOf.assign(m->blocks, kNoTask);
    for (std::size_t b = 0; b < m->blocks; ++b) {
      if (b < entry.reuse.size() && entry.reuse[b]) continue;
      m->taskOf[b] = tasks_.size();
      tasks_.push_back({members_.size(), b});
    }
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
    const std::size_t t = m.taskOf[block];
    if (t == kNoTask)
      throw std::logic_error("a block taken from the previous archive was asked of the compressor");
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
  static constexpr std::size_t kNoTask = SIZE_MAX;
  struct Member {
    const PackEntry* entry = nullptr;
    std::size_t blocks = 0;
    std::vector<std::size_t> taskOf;  // per block; kNoTask when it is not compressed here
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
    std::optional<TRawDeflater> deflater, quickDeflater;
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
          std::optional<TRawDeflater>& own = m.entry->quick ? quickDeflater : deflater;
          if (!own) own.emplace(m.entry->quick ? kQuickLevel : level_);
          block.data = own->Compress(input, b + 1 == m.blocks);
          block.crc = crc32(0, input.data(), static_cast<uInt>(length));
          block.digest = DigestOf(input);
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

// Runs work(i) for every i below count on every core (the calling thread
// among them); returns once all are done.
void ForEachOnCores(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = count == 0 ? 0 : std::min<std::size_t>({count, cores, 16}) - 1;
  std::vector<std::thread> threads;
  for (std::size_t h = 0; h < helpers; ++h) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there are do the work
    }
  }
  run();
  for (std::thread& t : threads) t.join();
}

// Whether deflating the listed member's file saves enough of it to leave
// storing (see kWorthShare). A file that cannot be read as listed is left to
// be stored, where reading it reports what is wrong.
bool WorthDeflating(int dirFd, const PackEntry& entry) {
  UniqueFd fd(openat(dirFd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != entry.size)
    return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
  for (std::size_t got = 0; got < bytes.size();) {
    const ssize_t n = pread(fd.Get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  try {
    const std::size_t deflated = TRawDeflater(kQuickLevel).Compress(bytes, true).size();
    return deflated <= entry.size - entry.size / kWorthShare;
  } catch (const std::exception&) {
    return false;  // stored, as listed
  }
}

// Whether the blocks describe the previous archive's deflated member `old`
// exactly as a pack of ours cut it: blocks of kDeflateBlock bytes but the
// last, adding up to its size, its compressed size and its CRC.
bool BlocksDescribe(const std::vector<TDeflatedBlock>& blocks, const zip_stat_t& old) {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  if (blocks.empty() || (old.valid & kNeeded) != kNeeded || old.comp_method != ZIP_CM_DEFLATE) return false;
  std::uint64_t size = 0, compressed = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const TDeflatedBlock& block = blocks[b];
    const bool last = b + 1 == blocks.size();
    if (block.Size == 0 || block.Size > kDeflateBlock || (!last && block.Size != kDeflateBlock) ||
        block.CompressedSize == 0)
      return false;
    size += block.Size;
    compressed += block.CompressedSize;
    crc = crc32_combine(crc, block.Crc, static_cast<z_off_t>(block.Size));
  }
  return size == old.size && compressed == old.comp_size && crc == old.crc;
}

// Marks, for every entry to deflate that the previous archive holds deflated
// with blocks the caller still knows, the blocks whose bytes equal the
// previous member's block at the same place: their compressed bytes stand
// on their own and are taken from there. The last block of either member is
// always compressed again (only a stream's last block ends it). The blocks
// are read and compared on every core.
void MarkReusableBlocks(PackJob& job, std::vector<PackEntry>& entries,
                        const std::vector<std::size_t>& toDeflate) {
  if (!job.previous || !job.previousBlocks || job.previousBlocks->empty()) return;
  struct Candidate {
    std::size_t entry = 0, block = 0;
    const TDeflatedBlock* old = nullptr;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i : toDeflate) {
    PackEntry& entry = entries[i];
    if (entry.copied || entry.quick) continue;
    const auto known = job.previousBlocks->find(entry.name);
    const std::optional<zip_stat_t> old = job.previous->Find(entry.name);
    if (known == job.previousBlocks->end() || !old || !BlocksDescribe(known->second, *old)) continue;
    const auto blocks = static_cast<std::size_t>((entry.size + kDeflateBlock - 1) / kDeflateBlock);
    const std::size_t shared = std::min(blocks, known->second.size());
    if (shared < 2) continue;
    entry.previous = old->index;
    entry.reuse.assign(blocks, 0);
    for (std::size_t b = 0; b + 1 < shared; ++b) candidates.push_back({i, b, &known->second[b]});
  }
  ForEachOnCores(candidates.size(), [&](std::size_t k) {
    const Candidate& c = candidates[k];
    const PackEntry& entry = entries[c.entry];
    UniqueFd fd(openat(job.dirFd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return;  // compressed, where reading reports what is wrong
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kDeflateBlock));
    const std::uint64_t from = c.block * kDeflateBlock;
    for (std::size_t got = 0; got < bytes.size();) {
      const ssize_t n =
          pread(fd.Get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      got += static_cast<std::size_t>(n);
    }
    if (crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) == c.old->Crc &&
        DigestOf(bytes) == c.old->Digest)
      entries[c.entry].reuse[c.block] = 1;
  });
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
        old_.reset();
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
          // written at (bits 1 and 2: maximum, normal, fast), the pack's
          // level for all its members; a copied member was written by a
          // pack at the same level.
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
      made_.clear();
      old_.reset();
      oldAt_ = 0;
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
          if (!delivered_) job_.blocks[entry_.name] = made_;
          delivered_ = true;
          return 0;
        }
        std::optional<ParallelDeflate::Block> next;
        if (nextBlock_ < entry_.reuse.size() && entry_.reuse[nextBlock_]) {
          next = TakeOver(nextBlock_);
          if (!next) return -1;
          ++job_.blocksTakenOver;
        } else {
          next = parallel_->Take(slot_, nextBlock_);
          if (!next) return Fail(job_.failure, ZIP_ER_INTERNAL, 0);
        }
        crc_ = crc32_combine(crc_, next->crc, static_cast<z_off_t>(next->size));
        compSize_ += next->data.size();
        made_.push_back({next->size, static_cast<std::uint32_t>(next->crc), next->digest, next->data.size()});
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

  // The compressed bytes of the previous member's block `b`, read on from
  // where the last one taken ended (blocks are taken in order).
  std::optional<ParallelDeflate::Block> TakeOver(std::size_t b) {
    const std::vector<TDeflatedBlock>& known = job_.previousBlocks->at(entry_.name);
    const TDeflatedBlock& old = known[b];
    std::uint64_t at = 0;
    for (std::size_t k = 0; k < b; ++k) at += known[k].CompressedSize;
    if (!old_) {
      old_.reset(zip_fopen_index(job_.previous->za.get(), entry_.previous, ZIP_FL_COMPRESSED));
      oldAt_ = 0;
    }
    const auto failed = [&] {
      Fail("Cannot read " + Quoted(entry_.name) + " of the previous archive", ZIP_ER_READ, 0);
      return std::nullopt;
    };
    if (!old_ || at < oldAt_) return failed();
    ParallelDeflate::Block block;
    std::vector<std::uint8_t> skipped(std::min<std::uint64_t>(at - oldAt_, kChunk));
    while (oldAt_ < at) {
      const zip_int64_t n =
          zip_fread(old_.get(), skipped.data(), std::min<std::uint64_t>(skipped.size(), at - oldAt_));
      if (n <= 0) return failed();
      oldAt_ += static_cast<std::uint64_t>(n);
    }
    block.data.resize(static_cast<std::size_t>(old.CompressedSize));
    for (std::size_t got = 0; got < block.data.size();) {
      const zip_int64_t n = zip_fread(old_.get(), block.data.data() + got, block.data.size() - got);
      if (n <= 0) return failed();
      got += static_cast<std::size_t>(n);
    }
    oldAt_ += old.CompressedSize;
    block.crc = old.Crc;
    block.digest = old.Digest;
    block.size = old.Size;
    block.ready = true;
    return block;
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
  // The blocks delivered so far, for the report.
  std::vector<TDeflatedBlock> made_;
  // The previous archive's member, compressed, from which blocks are taken
  // over, and how far it has been read.
  std::unique_ptr<zip_file_t, ZipFileCloser> old_;
  std::uint64_t oldAt_ = 0;
  zip_error_t error_;
  UniqueFd fd_;
  std::unique_ptr<zip_file_t, ZipFileCloser> copy_;
  std::uint64_t done_ = 0;
  bool opened_ = false;
};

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
    PackEntry entry;
    entry.name = name;
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.mtime = st.st_mtime;
    entries.push_back(std::move(entry));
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
  std::vector<std::size_t> toDeflate, trials;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool listed = HasSuffix(entries[i].name, options.AddStoreSuffixes);
    if (entries[i].copied || entries[i].size == 0) continue;
    if (!listed)
      toDeflate.push_back(i);
    else if (entries[i].size <= kTrialBytes)
      trials.push_back(i);
  }
  std::vector<char> worth(trials.size(), 0);
  ForEachOnCores(trials.size(), [&](std::size_t k) { worth[k] = WorthDeflating(job.dirFd, entries[trials[k]]) ? 1 : 0; });
  for (std::size_t k = 0; k < trials.size(); ++k) {
    entries[trials[k]].quick = worth[k] != 0;
    if (worth[k]) toDeflate.push_back(trials[k]);
  }
  std::sort(toDeflate.begin(), toDeflate.end());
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
  MarkReusableBlocks(job, entries, toDeflate);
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
      // The member's compressed bytes are the previous one's: so are its
      // blocks, for the next pack.
      if (job.previousBlocks) {
        const auto known = job.previousBlocks->find(entry.name);
        if (known != job.previousBlocks->end() &&
            BlocksDescribe(known->second, *job.previous->Find(entry.name)))
          job.blocks[entry.name] = known->second;
      }
      // A deflated member keeps libzip's default, which takes the source's
      // deflated bytes as they are; a stored one is stored again.
      const bool wasStored = job.previous->Find(entry.name)->comp_method == ZIP_CM_STORE;
      if ((wasStored && zip_set_file_compression(za.get(), at, ZIP_CM_STORE, 0) != 0) ||
          zip_file_set_external_attributes(za.get(), at, 0, ZIP_OPSYS_UNIX, kMemberAttributes) != 0)
        return Failure("Cannot add " + Quoted(entry.name) + ": " + zip_strerror(za.get()));
      continue;
    }
    const bool stored = HasSuffix(entry.name, options.AddStoreSuffixes) && !entry.quick;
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

}  // namespace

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
  // The names taken so far looked up in a set, not by a scan per name: a
  // project of thousands of pages takes thousands of members from the
  // previous archive. A name asked for twice is taken once.
  std::unordered_set<std::string_view> taken;
  taken.reserve(entries.size() + options.CopyFromPrevious.size());
  for (const PackEntry& e : entries) taken.insert(e.name);
  std::vector<PackEntry> fromPrevious;
  for (const std::string& name : options.CopyFromPrevious) {
    if (!taken.insert(name).second) continue;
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
    fromPrevious.push_back(std::move(copied));
  }
  // Appended once the look-ups are done: the set borrows the entries' names.
  std::move(fromPrevious.begin(), fromPrevious.end(), std::back_inserter(entries));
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
  job.previousBlocks = previous ? &options.PreviousBlocks : nullptr;
  std::vector<std::string> copied;
  if (TZipResult written = WriteArchive(temp, entries, options, job, copied); !written.Ok()) return written;

  struct stat old {};
  const mode_t mode = stat(archive.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  if (std::string failed = replacement.Replace(mode); !failed.empty()) return Failure(std::move(failed));
  if (options.Report) {
    options.Report->Written = StampOf(archive);
    options.Report->CopiedMembers = std::move(copied);
    options.Report->Blocks = std::move(job.blocks);
    options.Report->BlocksTakenOver = job.blocksTakenOver;
  }
  return {};
}

}  // namespace archive

TZipResult PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                      const TZipAddOptions& options, const TZipProgressEvent& progress) {
  archive::ProgressReporter reporter(progress);
  TZipResult result = archive::PackInto(folder, archive, options, reporter);
  reporter.End();
  return result;
}

}  // namespace veltra::platform
