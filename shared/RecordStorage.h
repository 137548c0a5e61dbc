// The one family of record stores: an in-memory stream of fixed-size records
// of one layout, with a cursor on the current record and a buffer holding a
// decoded copy of it. Writers append records and save the stream to a file;
// loaders load a file and walk it record by record. Every member of the family
// (TEMStorage, TEDStorage, TDrawStorage ...) is this template over its record.
//
// The cursor always stands on a record boundary inside the store, between 0
// and the end of the last whole record: it never goes before the start of an
// empty store. A partial record trailing a damaged file is never read or
// counted, and a record appended to such a store takes its place.
//
// Files are read whole and replaced atomically; failures throw EStreamError.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/RecordLayout.h"

namespace veltra {

// A record file that cannot be read or written, or a store that would grow
// beyond what a 32-bit position can address.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace rec {

// The largest stream a store holds: positions and counts are 32-bit signed.
constexpr int64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();

// The whole file; throws EStreamError when it cannot be opened or read, or
// is larger than kMaxStreamSize.
[[nodiscard]] std::vector<uint8_t> ReadStoreFile(const std::filesystem::path& fileName);
// Creates or replaces the file with the bytes: written to a new file beside
// it and renamed over it, so a failed save leaves the old file as it was.
// Throws EStreamError on failure.
void WriteStoreFile(const std::filesystem::path& fileName, std::span<const uint8_t> bytes);

}  // namespace rec

template <rec::RecordLayout Info>
class TRecordStorage {
  static_assert(rec::RecordIsPacked<Info>(), "record layout table does not cover the record");

 public:
  // Record size in bytes.
  static constexpr int32_t R = static_cast<int32_t>(Info::kSize);

  // Carried for the programs' own use; only EventClear touches them.
  int32_t BackUpEventID = 0;
  int32_t EventID = 0;
  int32_t GroupID = 0;
  std::vector<std::u16string> DeletedList;

  void GoFirst() { ReadAt(0); }

  void GoLast() { ReadAt(RecCount() == 0 ? 0 : static_cast<int64_t>(RecCount() - 1) * R); }

  // At the last record it stays and reads that record again.
  void GoNext() {
    int64_t p = position_;
    if ((p + R) / R != RecCount()) p += R;
    ReadAt(p);
  }

  // At the first record it stays and reads that record again.
  void GoPrev() {
    int64_t p = position_;
    if (p >= R) p -= R;
    ReadAt(p);
  }

  // 1-based number of the record at the cursor.
  [[nodiscard]] int32_t GetCurrRec() const { return static_cast<int32_t>(position_ / R + 1); }

  // Moves the cursor without reading the buffer; numbers below 1 do nothing,
  // numbers past the end stop at the end.
  void SetCurrRec(int32_t RecNo) {
    if (RecNo < 1) return;
    position_ = std::min(static_cast<int64_t>(RecNo - 1) * R, WholeEnd());
  }

  [[nodiscard]] int32_t GetPosition() const { return static_cast<int32_t>(position_); }
  [[nodiscard]] int32_t RecCount() const { return static_cast<int32_t>(data_.size() / R); }
  [[nodiscard]] int32_t Size() const { return static_cast<int32_t>(data_.size()); }

  // Zeroes the three integers and empties the stream.
  void EventClear() {
    EventID = 0;
    GroupID = 0;
    BackUpEventID = 0;
    data_.clear();
    position_ = 0;
  }

  // Appends a copy of the record after the last whole record; the cursor ends
  // after it.
  void SaveRec(const Info& info) {
    const int64_t at = WholeEnd();
    Grow(at + R);
    data_.resize(static_cast<std::size_t>(at + R));
    rec::EncodeRecord(info, Slot(at));
    position_ = at + R;
  }

  // Writes the buffer over the current record (over the last one when the
  // cursor is at the end; as the first record of an empty store); the cursor
  // ends after the written record.
  void WriteRec() {
    int64_t at = position_;
    if (at >= WholeEnd() && at >= R) at -= R;
    if (static_cast<int64_t>(data_.size()) < at + R) {
      Grow(at + R);
      data_.resize(static_cast<std::size_t>(at + R));
    }
    rec::EncodeRecord(buffer_, Slot(at));
    position_ = at + R;
  }

  void SaveRecToFile(const std::filesystem::path& fileName) const { rec::WriteStoreFile(fileName, data_); }

  // Replaces the stream by the file's bytes, then GoFirst.
  void LoadRecFromFile(const std::filesystem::path& fileName) {
    data_ = rec::ReadStoreFile(fileName);
    position_ = 0;
    GoFirst();
  }

  // Replaces the stream by the bytes, then GoFirst.
  void LoadRecFromBytes(std::span<const uint8_t> bytes) {
    if (static_cast<int64_t>(bytes.size()) > rec::kMaxStreamSize) throw EStreamError("Record data too large");
    data_.assign(bytes.begin(), bytes.end());
    position_ = 0;
    GoFirst();
  }

  // The stream as it would be saved.
  [[nodiscard]] std::span<const uint8_t> Bytes() const { return data_; }

  // The current-record buffer; the named members of the family give it its
  // own name (EMInfo, EDInfo ...).
  [[nodiscard]] Info& Buffer() { return buffer_; }
  [[nodiscard]] const Info& Buffer() const { return buffer_; }

 private:
  // End of the last whole record.
  [[nodiscard]] int64_t WholeEnd() const { return static_cast<int64_t>(RecCount()) * R; }

  [[nodiscard]] std::span<uint8_t, Info::kSize> Slot(int64_t at) {
    return std::span<uint8_t, Info::kSize>(data_.data() + at, Info::kSize);
  }

  static void Grow(int64_t newSize) {
    if (newSize > rec::kMaxStreamSize) throw EStreamError("Record store full");
  }

  // Fills the buffer from the whole record at p (zeros when there is none)
  // and steps back R from where the read ended, keeping the cursor on a
  // record boundary inside the store: a step past the end comes back to the
  // end, and an empty store keeps its cursor at 0.
  void ReadAt(int64_t p) {
    std::array<uint8_t, Info::kSize> raw{};
    int64_t n = 0;
    if (p >= 0 && p + R <= WholeEnd()) {
      n = R;
      std::copy_n(data_.begin() + p, R, raw.begin());
    }
    buffer_ = rec::DecodeRecord<Info>(std::span<const uint8_t, Info::kSize>(raw));
    const int64_t after = std::clamp<int64_t>(p + n - R, 0, WholeEnd());
    position_ = after - after % R;
  }

  std::vector<uint8_t> data_;
  int64_t position_ = 0;
  Info buffer_{};
};

}  // namespace veltra
