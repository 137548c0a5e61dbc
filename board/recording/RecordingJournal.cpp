// The recording's journal: its frames, the writer with its sync thread, the
// payloads of the recording's facts and records, the document's diff and the
// replay that rebuilds the lists.
#include "board/recording/RecordingJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "shared/RecordCodec.h"
#include "shared/RecordLayout.h"

namespace veltra {

namespace {

// ---------------------------------------------------------------- CRC-32

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  // Entry i is what eight single-bit CRC steps make of the byte i, so that JournalCrc32 can take a
  // whole byte with one lookup. The table is built at compile time.
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// ---------------------------------------------------------------- payloads

class TPayloadWriter {
 public:
  explicit TPayloadWriter(std::vector<uint8_t>& out) : out_(out) {}
  template <typename T>
  void Int(T v) {
    // The place is kept as an index, not a pointer, because resize may move the storage.
    const std::size_t at = out_.size();
    out_.resize(at + sizeof(T));
    rec::PutLE<T>(out_.data() + at, v);
  }
  // Stores the bit pattern, so the value reads back exactly.
  void Double(double v) { Int<uint64_t>(std::bit_cast<uint64_t>(v)); }
  void Bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  // The length counts UTF-16 units, not bytes: "ab" takes 4 bytes of length and 4 of text.
  void Text(std::u16string_view text) {
    Int<uint32_t>(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) Int<uint16_t>(c);
  }
  void List(const std::vector<std::u16string>& list) {
    Int<uint32_t>(static_cast<uint32_t>(list.size()));
    for (const std::u16string& s : list) Text(s);
  }

 private:
  std::vector<uint8_t>& out_;
};

// Reads fields in order; any read past the end makes the whole read fail.
class TPayloadReader {
 public:
  explicit TPayloadReader(std::span<const uint8_t> in) : in_(in) {}
  template <typename T>
  T Int() {
    // After a failed read ok_ stays false and every later field comes back as zero or empty. A
    // Decode can therefore read all its fields in a row and ask Whole once at the end.
    if (!Take(sizeof(T))) return T{};
    // Take has already moved at_ past the field, so the field starts sizeof(T) before it.
    return rec::GetLE<T>(in_.data() + at_ - sizeof(T));
  }
  double Double() { return std::bit_cast<double>(Int<uint64_t>()); }
  std::span<const uint8_t> Bytes(std::size_t n) {
    if (!Take(n)) return {};
    return in_.subspan(at_ - n, n);
  }
  std::u16string Text() {
    const uint32_t n = Int<uint32_t>();
    // Checked against what is left before anything is allocated.
    if (!ok_ || n > (in_.size() - at_) / 2) {
      ok_ = false;
      return {};
    }
    std::u16string s(n, u'\0');
    for (char16_t& c : s) c = Int<uint16_t>();
    return s;
  }
  std::vector<std::u16string> List() {
    const uint32_t n = Int<uint32_t>();
    // Every entry takes at least its 4-byte length.
    if (!ok_ || n > (in_.size() - at_) / 4) {
      ok_ = false;
      return {};
    }
    std::vector<std::u16string> list;
    list.reserve(n);
    for (uint32_t i = 0; i < n && ok_; ++i) list.push_back(Text());
    return list;
  }
  // Every field read and nothing left over.
  [[nodiscard]] bool Whole() const { return ok_ && at_ == in_.size(); }

 private:
  bool Take(std::size_t n) {
    // Compared with what is left instead of adding n to at_: at_ never passes the size, so the
    // subtraction cannot wrap, while a huge n could make the sum wrap.
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return false;
    }
    at_ += n;
    return true;
  }
  std::span<const uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

constexpr std::size_t kRecordHead = 6;  // family, slot, index

void PutRecordHead(std::vector<uint8_t>& out, TSlotFamily family, int slot, std::size_t index) {
  TPayloadWriter w(out);
  w.Int<uint8_t>(static_cast<uint8_t>(family));
  w.Int<uint8_t>(static_cast<uint8_t>(slot));
  w.Int<uint32_t>(static_cast<uint32_t>(index));
}

std::string SystemText(int err) {
  return std::strerror(err);
}

// ---------------------------------------------------------------- the fields of each record

constexpr std::array<uint64_t, 16> MakeOddConstants() {
  std::array<uint64_t, 16> odd{};
  uint64_t x = 0x243F6A8885A308D3ull;
  for (uint64_t& k : odd) {
    // splitmix64
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Clears the two lowest bits and sets the lowest, which makes every constant odd and 1 modulo
    // 4.
    k = ((z ^ (z >> 31)) & ~uint64_t{3}) | 1;
  }
  return odd;
}

// Hashes the stored fields of a record a 64-bit word at a time: the sum of
// the words, each times an odd constant of its place. Multiplying by an odd
// number is a bijection, so a change of one word always changes the sum; and
// as every constant is 1 modulo 4, the same change of two words (a moved
// object's points) cancels only for a change of 2^63. The products are
// independent of each other, so a record costs a few cycles, not a chain of
// multiplications: Sync hashes every master and detail each time.
class TFieldHash {
 public:
  // The constants repeat after sixteen words, so words sixteen places apart share one. Only a
  // master can get that far: it adds three words and one for every four units of its name, so a
  // name of 53 units reaches the seventeenth.
  void Add(uint64_t v) { h_ += v * kOdd[n_++ % kOdd.size()]; }
  [[nodiscard]] uint64_t Value() const { return h_; }

 private:
  static constexpr std::array<uint64_t, 16> kOdd = MakeOddConstants();
  uint64_t h_ = 0;
  std::size_t n_ = 0;
};

// Hashes the bit pattern, so 0.0 and -0.0 count as different. The 64-bit result lets callers shift
// other fields in above it.
uint64_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}
uint64_t Word(TMyPoint p) {
  // The casts to 32 bits keep a negative X from spreading its sign over Y's half: X = -1, Y = 2
  // gives 0x00000002FFFFFFFF.
  return static_cast<uint32_t>(p.X) | uint64_t{static_cast<uint32_t>(p.Y)} << 32;
}
uint64_t Word(const TMyRect& r) {
  return Word(TMyPoint{r.X, r.Y});
}
uint64_t Size(const TMyRect& r) {
  // Width lies in the low 16 bits and Height above it, so 100 by 50 gives 50 * 65536 + 100 =
  // 3276900. Callers put another field from bit 32 up.
  return r.Width | uint64_t{r.Height} << 16;
}

// Each field has its own bits within a word, so changes of two fields cannot cover each other.
// Sync learns of a change to a journaled object only through these hashes: a stored field left out
// here would change without a new record being written.
uint64_t FieldHash(const TEventMaster& m) {
  TFieldHash h;
  h.Add(Bits(m.MediaPos) | uint64_t{static_cast<uint8_t>(m.Kind)} << 32 | uint64_t{m.StrData} << 40 |
        uint64_t{m.TouchIndex} << 56);
  h.Add(Bits(m.Scale) | uint64_t{m.EventID} << 32 | uint64_t{m.VScroll} << 48);
  // The length goes in with the name because the last word is filled up with zeros; without it a
  // name that ends in a zero unit could hash like the shorter one.
  h.Add(m.HScroll | uint64_t{m.NoteName.size()} << 16);
  const std::u16string& name = m.NoteName;
  // Packs four UTF-16 units into a word: a name of five units gives two words, the second holding
  // one unit.
  for (std::size_t i = 0; i < name.size(); i += 4) {
    uint64_t w = 0;
    for (std::size_t k = 0; k < 4 && i + k < name.size(); ++k) w |= uint64_t{name[i + k]} << (16 * k);
    h.Add(w);
  }
  return h.Value();
}

// A detail whose hash changes also makes Sync look at the points that carry its EventID, so this
// hash decides for both.
uint64_t FieldHash(const TEventDetail& d) {
  TFieldHash h;
  h.Add(d.EventID | uint64_t{d.PenColor} << 16 | uint64_t{static_cast<uint16_t>(d.PenWidth)} << 48);
  h.Add(Word(d.osP));
  h.Add(Word(d.oeP));
  h.Add(Word(d.msP));
  h.Add(Word(d.meP));
  h.Add(Word(d.OriginRF));
  h.Add(Word(d.BoundRF));
  h.Add(Size(d.OriginRF) | Size(d.BoundRF) << 32);
  h.Add(Bits(d.Angle) | uint64_t{d.Deleted} << 32 | uint64_t{d.Transparent} << 40 |
        uint64_t{d.isTablet} << 48);
  h.Add(d.NoteWidth | uint64_t{d.NoteHeight} << 16);
  return h.Value();
}

uint64_t FieldHash(const TEventDetailSub& s) {
  TFieldHash h;
  h.Add(s.EventID | uint64_t{s.EraseID} << 16 | uint64_t{s.Size} << 32);
  h.Add(Word(s.BoundRF));
  h.Add(Size(s.BoundRF) | Bits(s.Angle) << 32);
  return h.Value();
}

uint64_t FieldHash(const TModifyEvent& m) {
  TFieldHash h;
  h.Add(Bits(m.MediaPos) | uint64_t{m.DetailID} << 32 | uint64_t{static_cast<uint8_t>(m.Kind)} << 48 |
        uint64_t{m.TouchIndex} << 56);
  h.Add(Word(m.BoundRF));
  h.Add(Word(m.msP));
  h.Add(Word(m.meP));
  h.Add(Size(m.BoundRF) | uint64_t{m.StrData} << 32);
  h.Add(Bits(m.Angle));
  return h.Value();
}

// Taken for each point when it is first journaled; Sync compares it again only after the detail of
// the same EventID has changed.
uint64_t FieldHash(const TFreePenPoints& p) {
  TFieldHash h;
  h.Add(p.EventID | uint64_t{static_cast<uint8_t>(p.MouseAction)} << 16);
  h.Add(Bits(p.MediaPos) | Bits(p.Press) << 32);
  h.Add(Word(p.oP));
  h.Add(Word(p.mP));
  return h.Value();
}

// The record bytes of each family, as its .dat file holds them.
template <typename Info>
void PutRecord(std::vector<uint8_t>& out, const Info& info) {
  // Encodes straight into the grown tail of the payload, behind the record head that is already
  // there.
  const std::size_t at = out.size();
  out.resize(at + Info::kSize);
  rec::EncodeRecord(info, std::span<uint8_t, Info::kSize>(out.data() + at, Info::kSize));
}
// Only a master's ToInfo takes the code page. The template below accepts and ignores it, so that
// AppendRecord can call either in the same way.
void PutObject(std::vector<uint8_t>& out, const TEventMaster& m, int codePage) {
  PutRecord(out, ToInfo(m, codePage));
}
template <typename Object>
void PutObject(std::vector<uint8_t>& out, const Object& o, int) {
  PutRecord(out, ToInfo(o));
}

template <typename Object>
void AppendRecord(TJournalWriter& out, std::vector<uint8_t>& scratch, TSlotFamily family, int slot,
                  std::size_t index, const Object& object, int codePage) {
  // One buffer serves all records and keeps its capacity. It can be reused at once because Append
  // copies the payload into the writer's own buffer.
  scratch.clear();
  PutRecordHead(scratch, family, slot, index);
  PutObject(scratch, object, codePage);
  out.Append(TJournalKind::Record, scratch);
}

// ---------------------------------------------------------------- replay

template <typename Info, typename List, typename Convert>
void PlaceRecord(List& list, std::size_t index, std::span<const uint8_t> bytes, Convert convert) {
  // The fixed-size span is made without a check here; TJournalRecord::Decode has already refused a
  // payload of any other length.
  auto object =
      convert(rec::DecodeRecord<Info>(std::span<const uint8_t, Info::kSize>(bytes.data(), Info::kSize)));
  // An index equal to the size appends and a smaller one replaces what stands there; ApplyJournal
  // refuses larger ones before this is called. The point list holds its objects by value, the
  // other lists through unique_ptr, hence the two ways of replacing.
  if (index == list.size())
    AppendObject(list, std::move(object));
  else if constexpr (std::is_same_v<List, TPenPointList>)
    list[index] = object;
  else
    list[index] = std::make_unique<decltype(object)>(std::move(object));
}

// The slot indexes the arrays unchecked; TJournalRecord::Decode has limited it to below
// kSlotCount.
std::size_t ListSize(TDocumentLists& lists, TSlotFamily family, int slot) {
  switch (family) {
    case TSlotFamily::EM:
      return lists.Masters[slot].size();
    case TSlotFamily::FreePts:
      return lists.FreePens[slot].size();
    case TSlotFamily::ED:
      return lists.Details[slot].size();
    case TSlotFamily::ModifyEvent:
      return lists.Modifies[slot].size();
    case TSlotFamily::ErasePts:
      return lists.ErasePoints[slot].size();
    case TSlotFamily::EDSub:
      return lists.DetailSubs[slot].size();
  }
  return 0;
}

void PlaceRecord(TDocumentLists& lists, const TJournalRecord& r, int codePage) {
  const int s = r.Slot;
  switch (r.Family) {
    case TSlotFamily::EM:
      PlaceRecord<TEMInfo>(lists.Masters[s], r.Index, r.Bytes,
                           [&](const TEMInfo& i) { return FromInfo(i, codePage); });
      break;
    case TSlotFamily::FreePts:
      PlaceRecord<TFreePenInfo>(lists.FreePens[s], r.Index, r.Bytes,
                                [](const TFreePenInfo& i) { return FromInfo(i); });
      break;
    case TSlotFamily::ED:
      PlaceRecord<TEDInfo>(lists.Details[s], r.Index, r.Bytes, [](const TEDInfo& i) { return FromInfo(i); });
      break;
    case TSlotFamily::ModifyEvent:
      PlaceRecord<TModifyEventInfo>(lists.Modifies[s], r.Index, r.Bytes,
                                    [](const TModifyEventInfo& i) { return FromInfo(i); });
      break;
    case TSlotFamily::ErasePts:
      PlaceRecord<TErasePointsInfo>(lists.ErasePoints[s], r.Index, r.Bytes,
                                    [](const TErasePointsInfo& i) { return FromInfo(i); });
      break;
    case TSlotFamily::EDSub:
      PlaceRecord<TEDSubInfo>(lists.DetailSubs[s], r.Index, r.Bytes,
                              [](const TEDSubInfo& i) { return FromInfo(i); });
      break;
  }
}

void ClearList(TDocumentLists& lists, TSlotFamily family, int slot) {
  switch (family) {
    case TSlotFamily::EM:
      lists.Masters[slot].clear();
      break;
    case TSlotFamily::FreePts:
      lists.FreePens[slot].clear();
      break;
    case TSlotFamily::ED:
      lists.Details[slot].clear();
      break;
    case TSlotFamily::ModifyEvent:
      lists.Modifies[slot].clear();
      break;
    case TSlotFamily::ErasePts:
      lists.ErasePoints[slot].clear();
      break;
    case TSlotFamily::EDSub:
      lists.DetailSubs[slot].clear();
      break;
  }
}

// Takes the families to be numbered from 0 without gaps, as Sync also does when it uses a family
// as an array index.
bool ValidFamily(uint8_t family) {
  return family < kSlotFamilies.size();
}

}  // namespace

// ---------------------------------------------------------------- frames

uint32_t JournalCrc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // The register is inverted on entry and on exit, so the result for one block can be passed in as
  // crc to go on with the next, as if both were one. Starting from 0, the ASCII text "123456789"
  // gives 0xCBF43926.
  crc = ~crc;
  for (uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

// Lays a frame out as 4 magic bytes, the kind, a 4-byte length, the payload and a 4-byte CRC. The
// payload must not lie inside `out`, whose storage may move when it grows.
void AppendJournalFrame(std::vector<uint8_t>& out, TJournalKind kind, std::span<const uint8_t> payload) {
  const std::size_t at = out.size();
  out.resize(at + kJournalFrameHead + payload.size() + kJournalFrameTail);
  uint8_t* p = out.data() + at;
  std::copy(kJournalMagic.begin(), kJournalMagic.end(), p);
  p[4] = static_cast<uint8_t>(kind);
  rec::PutLE<uint32_t>(p + 5, static_cast<uint32_t>(payload.size()));
  // An empty span may have a null pointer, which memcpy must not be given.
  if (!payload.empty()) std::memcpy(p + kJournalFrameHead, payload.data(), payload.size());
  // The checksum covers the kind, the length and the payload, so a damaged length is caught too;
  // the magic is compared on its own when reading.
  const uint32_t crc = JournalCrc32(std::span<const uint8_t>(p + 4, 5 + payload.size()));
  rec::PutLE<uint32_t>(p + kJournalFrameHead + payload.size(), crc);
}

// Walks the frames from the start and stops at the first that is not whole; what stands before it
// remains usable. The entries are spans into contents.Bytes, so that vector must live, unchanged,
// as long as they are used.
TJournalContents ParseJournal(std::vector<uint8_t> bytes) {
  TJournalContents contents;
  contents.Bytes = std::move(bytes);
  const std::span<const uint8_t> all(contents.Bytes);
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t left = all.size() - at;
    const uint8_t* p = all.data() + at;
    if (left < kJournalFrameHead || !std::equal(kJournalMagic.begin(), kJournalMagic.end(), p)) break;
    const uint32_t length = rec::GetLE<uint32_t>(p + 5);
    // The length comes from the file and may be garbage, so it is checked against the limit and
    // the bytes left before it is used to reach the CRC.
    if (length > kMaxJournalPayload || left < kJournalFrameHead + length + kJournalFrameTail) break;
    const uint32_t crc = JournalCrc32(std::span<const uint8_t>(p + 4, 5 + std::size_t{length}));
    if (crc != rec::GetLE<uint32_t>(p + kJournalFrameHead + length)) break;
    contents.Entries.push_back(
        {static_cast<TJournalKind>(p[4]), all.subspan(at + kJournalFrameHead, length)});
    at += kJournalFrameHead + length + kJournalFrameTail;
  }
  // In a file of 100 bytes whose last frame of 20 is torn, ValidLength is 80 and Damaged is true.
  // An empty file is not damaged.
  contents.ValidLength = at;
  contents.Damaged = at < all.size();
  return contents;
}

TJournalContents ReadJournal(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Only a file that cannot be opened or read sets Error here; a torn tail is reported by
  // ParseJournal through Damaged.
  if (!in) {
    TJournalContents failed;
    failed.Error = "Cannot open " + file.string() + ": " + SystemText(errno);
    return failed;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    TJournalContents failed;
    failed.Error = "Cannot read " + file.string();
    return failed;
  }
  return ParseJournal(std::move(bytes));
}

// ---------------------------------------------------------------- the writer

TJournalWriter::TJournalWriter(const std::filesystem::path& file) {
  // With O_APPEND each write goes to the current end of the file, so after a truncation the next
  // frame lands right behind the last whole one.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError("Cannot open " + file.string(), errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetError("Cannot examine " + file.string(), errno);
    ::close(fd);
    return;
  }
  if (st.st_size > 0) {
    // New frames must follow whole ones, never the torn tail of a crash.
    TJournalContents old = ReadJournal(file);
    if (!old.Error.empty()) {
      std::lock_guard lock(mutex_);
      error_ = old.Error;
      ::close(fd);
      return;
    }
    if (old.Damaged && ::ftruncate(fd, static_cast<off_t>(old.ValidLength)) != 0) {
      SetError("Cannot cut the damaged tail of " + file.string(), errno);
      ::close(fd);
      return;
    }
    written_ = old.ValidLength;
  }
  // Set only after every check has passed, so a journal that failed to open keeps no descriptor
  // and leaves its reason in Error.
  fd_ = fd;
  // What the file already held counts as durable, so the sync thread has nothing to do until the
  // first Flush. The thread starts last because it reads these members and fd_.
  flushed_ = synced_ = written_;
  syncThread_ = std::thread([this] { SyncLoop(); });
}

TJournalWriter::~TJournalWriter() {
  // A std::thread destroyed while still joinable ends the program; Close joins it first.
  if (IsOpen()) static_cast<void>(Close());
}

void TJournalWriter::Append(TJournalKind kind, std::span<const uint8_t> payload) {
  // Only adds to memory; nothing reaches the file before Flush. buffer_ is used without the mutex,
  // so Append, Flush and Close belong on one thread.
  AppendJournalFrame(buffer_, kind, payload);
}

bool TJournalWriter::Flush() {
  if (fd_ < 0 || broken_) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = "The journal is closed";
    return false;
  }
  // write may take only part of the buffer, so the loop goes on from where it stopped. If 120 of
  // 300 bytes went in behind a file of 1000 before the disk filled up, the file is cut back to
  // 1000 and all 300 stay in the buffer.
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and would otherwise loop forever, so it is treated as
    // an I/O error.
    const int err = n < 0 ? errno : EIO;
    SetError("Cannot write the journal", err);
    // Cut a torn frame off so that the next frames follow whole ones; the
    // buffer stays for another try.
    if (done > 0 && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
      // With a torn frame stuck in the file, whatever followed it would be lost to ParseJournal,
      // so from here on every Flush is refused.
      broken_ = true;
      SetError("Cannot cut a torn write off the journal", errno);
    }
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  std::lock_guard lock(mutex_);
  // Hands the new end of the file to SyncLoop; the sync itself happens on that thread, so the
  // caller does not wait for the disk. A sync that failed earlier makes this return false although
  // the bytes were written.
  flushed_ = written_;
  wake_.notify_one();
  return !syncFailed_;
}

bool TJournalWriter::Close() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the thread cannot miss it between testing its condition and going to
    // sleep.
    stop_ = true;
    wake_.notify_one();
  }
  // The thread uses fd_ without the lock, so it must have ended before the descriptor is closed.
  if (syncThread_.joinable()) syncThread_.join();
  // SyncLoop leaves on stop_ even when flushed bytes still wait, so this last sync covers them.
  if (::fdatasync(fd_) != 0) {
    SetError("Cannot make the journal durable", errno);
    ok = false;
  } else {
    std::lock_guard lock(mutex_);
    synced_ = flushed_;
    durable_.notify_all();
  }
  if (::close(fd_) != 0) {
    SetError("Cannot close the journal", errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

bool TJournalWriter::WaitDurable(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Waits for flushed bytes only; frames appended since the last Flush are not counted. A failed
  // sync ends the wait early, and as SyncLoop moves synced_ on even then, syncFailed_ has to be
  // tested again for the result.
  durable_.wait_for(lock, limit, [&] { return synced_ >= flushed_ || syncFailed_; });
  return synced_ >= flushed_ && !syncFailed_;
}

std::string TJournalWriter::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Takes mutex_ itself, so a caller must not hold it; SyncLoop, which does, writes error_ directly.
void TJournalWriter::SetError(const std::string& what, int err) {
  std::lock_guard lock(mutex_);
  error_ = what + ": " + SystemText(err);
}

void TJournalWriter::SyncLoop() {
  constexpr auto kRest = std::chrono::milliseconds(500);
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || flushed_ > synced_; });
    if (stop_) return;
    // Noted before the lock is let go, because bytes flushed during the sync may not be covered by
    // it. If target is 500 and a Flush moves flushed_ to 700 meanwhile, synced_ becomes 500 and
    // the next turn syncs again.
    const uint64_t target = flushed_;
    lock.unlock();
    const bool ok = ::fdatasync(fd_) == 0;
    // Kept before the lock is taken again, since that may change errno.
    const int err = errno;
    lock.lock();
    if (!ok) {
      syncFailed_ = true;
      error_ = "Cannot make the journal durable: " + SystemText(err);
    }
    // A failed sync is not retried: the kernel may already have dropped the
    // pages, and Flush reports the failure from now on.
    synced_ = std::max(synced_, target);
    durable_.notify_all();
    // At most one sync per rest while drawing goes on.
    wake_.wait_for(lock, kRest, [&] { return stop_; });
    if (stop_) return;
  }
}

// ---------------------------------------------------------------- the recording's facts

std::vector<uint8_t> TJournalStart::Encode() const {
  // The order of the fields is the file format: Decode must read them in the same order. Header
  // has no length before it, so its size is part of the format too.
  std::vector<uint8_t> out;
  TPayloadWriter w(out);
  w.Text(ContentsName);
  w.Int<uint8_t>(static_cast<uint8_t>(MediaKind));
  w.Bytes(Header);
  w.Int<int32_t>(RecStartNote);
  w.Int<int32_t>(RecStartEventIndex);
  w.Int<int64_t>(StartMs);
  w.Text(MediaName);
  w.Int<int32_t>(CodePage);
  return out;
}

std::optional<TJournalStart> TJournalStart::Decode(std::span<const uint8_t> payload) {
  TPayloadReader r(payload);
  TJournalStart s;
  s.ContentsName = r.Text();
  s.MediaKind = r.Int<uint8_t>();
  const std::span<const uint8_t> header = r.Bytes(s.Header.size());
  if (!header.empty()) std::copy(header.begin(), header.end(), s.Header.begin());
  s.RecStartNote = r.Int<int32_t>();
  s.RecStartEventIndex = r.Int<int32_t>();
  s.StartMs = r.Int<int64_t>();
  s.MediaName = r.Text();
  s.CodePage = r.Int<int32_t>();
  // One test covers every field above: a short payload and one with bytes left over are both
  // refused, as is a media kind outside 1 to kScreenMediaKind.
  if (!r.Whole() || s.MediaKind < 1 || s.MediaKind > kScreenMediaKind) return std::nullopt;
  return s;
}

std::vector<uint8_t> TJournalState::Encode() const {
  std::vector<uint8_t> out;
  TPayloadWriter w(out);
  // Both lists are written in full each time, so a replay needs only the last state entry and
  // never has to merge two.
  w.Int<int32_t>(CurrNote);
  w.List(NoteFileList);
  w.List(StrDataList);
  w.Double(CurrMediaPos);
  w.Int<uint8_t>(Paused ? 1 : 0);
  return out;
}

std::optional<TJournalState> TJournalState::Decode(std::span<const uint8_t> payload) {
  TPayloadReader r(payload);
  TJournalState s;
  s.CurrNote = r.Int<int32_t>();
  s.NoteFileList = r.List();
  s.StrDataList = r.List();
  s.CurrMediaPos = r.Double();
  const uint8_t paused = r.Int<uint8_t>();
  // Anything but 0 or 1 means the payload was not written by Encode.
  if (!r.Whole() || paused > 1) return std::nullopt;
  s.Paused = paused == 1;
  return s;
}

std::size_t JournalRecordSize(TSlotFamily family) {
  switch (family) {
    case TSlotFamily::EM:
      return TEMInfo::kSize;
    case TSlotFamily::FreePts:
      return TFreePenInfo::kSize;
    case TSlotFamily::ED:
      return TEDInfo::kSize;
    case TSlotFamily::ModifyEvent:
      return TModifyEventInfo::kSize;
    case TSlotFamily::ErasePts:
      return TErasePointsInfo::kSize;
    case TSlotFamily::EDSub:
      return TEDSubInfo::kSize;
  }
  return 0;
}

std::vector<uint8_t> TJournalRecord::Encode() const {
  std::vector<uint8_t> out;
  PutRecordHead(out, Family, Slot, Index);
  out.insert(out.end(), Bytes.begin(), Bytes.end());
  return out;
}

std::optional<TJournalRecord> TJournalRecord::Decode(std::span<const uint8_t> payload) {
  // Family and slot are checked before they are used, since both later index arrays during the
  // replay.
  if (payload.size() < kRecordHead || !ValidFamily(payload[0]) || payload[1] >= kSlotCount)
    return std::nullopt;
  TJournalRecord r;
  r.Family = static_cast<TSlotFamily>(payload[0]);
  r.Slot = payload[1];
  r.Index = rec::GetLE<uint32_t>(payload.data() + 2);
  // The size must match the family exactly; PlaceRecord relies on this when it views the bytes as
  // a fixed-size record.
  if (payload.size() - kRecordHead != JournalRecordSize(r.Family)) return std::nullopt;
  r.Bytes.assign(payload.begin() + kRecordHead, payload.end());
  return r;
}

// ---------------------------------------------------------------- the document

namespace {

// The Sync of one family of one slot; `changed` hears the index of each
// record re-journaled in place.
template <bool InPlace, typename Object, typename Changed>
std::size_t SyncFamily(TSlotFamily family, int slot, const TObjectList<Object>& list,
                       std::vector<uint64_t>& hashes, std::size_t& count, int codePage, TJournalWriter& out,
                       std::vector<uint8_t>& scratch, Changed changed) {
  // Objects below count are already journaled: with InPlace each is hashed and written again under
  // its old index when it differs, without it they are taken as unchanged. Those from count on are
  // new. The list must not be shorter than count, which Sync ensures by its resets.
  std::size_t records = 0;
  if constexpr (InPlace) {
    constexpr std::size_t kAhead = 8;  // the objects lie apart in memory
    for (std::size_t i = 0; i < count; ++i) {
      // Fetches the object eight places on while this one is hashed; it is a hint to the processor
      // and changes no result.
      if (i + kAhead < count) __builtin_prefetch(list[i + kAhead].get());
      const uint64_t h = FieldHash(*list[i]);
      if (h == hashes[i]) continue;
      // The hash moves on when the record is appended, not when it reaches the disk. The record
      // will not be made again, so Flush has to keep its buffer after a failed write.
      hashes[i] = h;
      AppendRecord(out, scratch, family, slot, i, *list[i], codePage);
      changed(i);
      ++records;
    }
  }
  for (std::size_t i = count; i < list.size(); ++i) {
    if constexpr (InPlace) hashes.push_back(FieldHash(*list[i]));
    AppendRecord(out, scratch, family, slot, i, *list[i], codePage);
    ++records;
  }
  count = list.size();
  return records;
}

}  // namespace

// Writes the difference between the document and what was journaled before, slot by slot: resets
// for lists that shrank, then changed and new records. The records go into the writer's memory, so
// a Flush has to follow. The result counts records, not resets.
std::size_t TDocumentJournal::Sync(TDocumentView doc, int codePage, TJournalWriter& out) {
  std::size_t records = 0;
  std::vector<uint16_t> movedObjects;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TSlotState& s = slots_[slot];
    auto state = [&](TSlotFamily f) -> TFamilyState& { return s.Families[static_cast<std::size_t>(f)]; };
    // Indexed by the number of the family, so the order here must follow the values of
    // TSlotFamily.
    const std::array<std::size_t, kSlotFamilies.size()> sizes = {
        doc.Masters[slot].size(),  doc.FreePens[slot].size(),    doc.Details[slot].size(),
        doc.Modifies[slot].size(), doc.ErasePoints[slot].size(), doc.DetailSubs[slot].size()};
    for (TSlotFamily f : kSlotFamilies) {
      TFamilyState& fs = state(f);
      // A list that shrank cannot be told by changed records alone. If 10 were journaled and 7 are
      // left, a Reset empties the list in the replay and all 7 are written again.
      if (sizes[static_cast<std::size_t>(f)] >= fs.Count) continue;
      const std::array<uint8_t, 2> reset = {static_cast<uint8_t>(f), static_cast<uint8_t>(slot)};
      out.Append(TJournalKind::Reset, reset);
      fs = {};
      // These indices point into the list as it was; the loop over new points fills the map again.
      if (f == TSlotFamily::FreePts) s.PointsOf.clear();
    }

    auto none = [](std::size_t) {};
    TFamilyState& em = state(TSlotFamily::EM);
    records += SyncFamily<true>(TSlotFamily::EM, slot, doc.Masters[slot], em.Hashes, em.Count, codePage, out,
                                scratch_, none);
    // Collects the EventID of each detail re-journaled in place. New details are not reported, as
    // their new points are written by the last loop anyway.
    movedObjects.clear();
    TFamilyState& ed = state(TSlotFamily::ED);
    const TObjectList<TEventDetail>& details = doc.Details[slot];
    records += SyncFamily<true>(TSlotFamily::ED, slot, details, ed.Hashes, ed.Count, codePage, out, scratch_,
                                [&](std::size_t i) { movedObjects.push_back(details[i]->EventID); });
    TFamilyState& me = state(TSlotFamily::ModifyEvent);
    records += SyncFamily<true>(TSlotFamily::ModifyEvent, slot, doc.Modifies[slot], me.Hashes, me.Count,
                                codePage, out, scratch_, none);
    TFamilyState& sub = state(TSlotFamily::EDSub);
    records += SyncFamily<true>(TSlotFamily::EDSub, slot, doc.DetailSubs[slot], sub.Hashes, sub.Count,
                                codePage, out, scratch_, none);
    TFamilyState& er = state(TSlotFamily::ErasePts);
    records += SyncFamily<false>(TSlotFamily::ErasePts, slot, doc.ErasePoints[slot], er.Hashes, er.Count,
                                 codePage, out, scratch_, none);

    // Points: those of every object whose detail changed, then the new ones.
    TFamilyState& fp = state(TSlotFamily::FreePts);
    const TPenPointList& points = doc.FreePens[slot];
    // Points are many, so they are not all hashed at each Sync. A change to a journaled point is
    // noticed only when the detail with its EventID changes in the same Sync; code that moves
    // points has to change that detail too.
    for (uint16_t id : movedObjects) {
      const auto found = s.PointsOf.find(id);
      if (found == s.PointsOf.end()) continue;
      for (uint32_t i : found->second) {
        const uint64_t h = FieldHash(points[i]);
        // Also makes an EventID that was collected twice harmless: on the second pass the hashes
        // already agree.
        if (h == fp.Hashes[i]) continue;
        fp.Hashes[i] = h;
        AppendRecord(out, scratch_, TSlotFamily::FreePts, slot, i, points[i], codePage);
        ++records;
      }
    }
    std::vector<uint32_t>* lastIndex = nullptr;
    uint16_t lastID = 0;
    for (std::size_t i = fp.Count; i < points.size(); ++i) {
      const TFreePenPoints& p = points[i];
      fp.Hashes.push_back(FieldHash(p));
      AppendRecord(out, scratch_, TSlotFamily::FreePts, slot, i, p, codePage);
      ++records;
      // Points of one stroke follow each other: look the stroke up once.
      if (lastIndex == nullptr || lastID != p.EventID) {
        // Records which points belong to the stroke, for the lookup above in later Syncs. For
        // EventIDs 5, 5, 5, 6 the map is searched twice.
        lastIndex = &s.PointsOf[p.EventID];
        lastID = p.EventID;
      }
      lastIndex->push_back(static_cast<uint32_t>(i));
    }
    fp.Count = points.size();
  }
  return records;
}

// ---------------------------------------------------------------- replay

TJournalReplay ApplyJournal(std::span<const TJournalEntry> entries, TDocumentLists& lists, int codePage) {
  TJournalReplay replay;
  // The replay ends at the first bad entry, and the lists keep all that was applied before it.
  // Applied is then the zero-based number of that entry: after three good ones the message names
  // entry 3.
  auto fail = [&](std::string problem) {
    replay.Damaged = true;
    replay.Problem = "Journal entry " + std::to_string(replay.Applied) + ": " + std::move(problem);
    return replay;
  };
  for (const TJournalEntry& entry : entries) {
    switch (entry.Kind) {
      case TJournalKind::Start: {
        auto start = TJournalStart::Decode(entry.Payload);
        if (!start) return fail("bad recording start");
        replay.Start = std::move(*start);
        // A start after an end means that recording went on in the same journal, so the earlier
        // end no longer counts.
        replay.Ended = false;
        break;
      }
      case TJournalKind::State: {
        auto state = TJournalState::Decode(entry.Payload);
        if (!state) return fail("bad recording state");
        // Each state replaces the one before; the last one read is what the caller gets.
        replay.State = std::move(*state);
        break;
      }
      case TJournalKind::Record: {
        const auto record = TJournalRecord::Decode(entry.Payload);
        if (!record) return fail("bad record");
        // An index equal to the size is the next append. A list of 4 takes 0 to 4; 5 would leave a
        // gap and is refused.
        if (record->Index > ListSize(lists, record->Family, record->Slot))
          return fail("record index " + std::to_string(record->Index) + " beyond its list");
        PlaceRecord(lists, *record, codePage);
        break;
      }
      case TJournalKind::Reset: {
        const std::span<const uint8_t> p = entry.Payload;
        // The payload is the family and the slot, one byte each, as Sync writes them.
        if (p.size() != 2 || !ValidFamily(p[0]) || p[1] >= kSlotCount) return fail("bad reset");
        ClearList(lists, static_cast<TSlotFamily>(p[0]), p[1]);
        break;
      }
      case TJournalKind::End:
        if (!entry.Payload.empty()) return fail("bad end");
        replay.Ended = true;
        break;
      // The meaning of an unknown entry cannot be skipped over, since later records may depend on
      // what it did to the lists.
      default:
        return fail("unknown kind " + std::to_string(static_cast<int>(entry.Kind)));
    }
    ++replay.Applied;
  }
  return replay;
}

}  // namespace veltra
