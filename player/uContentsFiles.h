// uContentsFiles: the reading steps every contents loader (4.1.17, 4.1.18 and
// 4.3) takes alike: the text lists, the walk over a record file, the repair of
// record times and the look-up of an index entry that may be missing.
#pragma once

#include <concepts>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shared/RecordLayout.h"

namespace veltra::player {

// A text list of the contents: one entry per line, in the code page of the
// record files. Throws EStreamError when the file cannot be read.
std::vector<std::u16string> ReadTextList(const std::filesystem::path& file, int codePage);

// Calls each(store, index) for every record of the file, in file order, with
// the store standing on that record.
template <typename Store, typename Each>
void ForEachRecord(const std::filesystem::path& file, Each each) {
  Store store;
  store.LoadRecFromFile(file);
  store.GoFirst();
  const int n = store.RecCount();
  for (int i = 0; i < n; ++i) {
    each(store, i);
    store.GoNext();
  }
}

// Hands the whole records of a record file to slice(bytes, count), in file
// order, a slice of at most a few hundred kilobytes at a time; a partial
// record at the end is left out, as the stores leave it. Throws
// EStreamError when the file cannot be opened or read, or is larger than a
// store may be.
void ReadRecordSlices(const std::filesystem::path& file, std::size_t recordSize,
                      const std::function<void(const std::uint8_t* bytes, std::size_t count)>& slice);

// Calls each(record, index) for every record of the file, in file order,
// decoding the records straight from the file a slice at a time: a long
// lesson's record files are not held whole in memory beside the objects
// made of them.
template <rec::RecordLayout Info, typename Each>
void ForEachRecordInfo(const std::filesystem::path& file, Each each) {
  int index = 0;
  ReadRecordSlices(file, Info::kSize, [&](const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const Info info =
          rec::DecodeRecord<Info>(std::span<const std::uint8_t, Info::kSize>(bytes + k * Info::kSize, Info::kSize));
      each(info, index++);
    }
  });
}

// Calls each(record) for every record of the file, in file order.
template <typename Store, typename Each>
void ForEachRecordBuffer(const std::filesystem::path& file, Each each) {
  ForEachRecord<Store>(file, [&](Store& store, int) { each(store.Buffer()); });
}

// A time that is no finite number takes the time of the record before it,
// so that it is neither never due nor due before everything.
template <std::floating_point F>
F FiniteTime(F v, F& previous) {
  if (!std::isfinite(v)) v = previous;
  previous = v;
  return v;
}

// The entry of an index for a key, or an empty one when the key has none.
template <typename Map>
const typename Map::mapped_type& EntryOf(const Map& map, const typename Map::key_type& key) {
  static const typename Map::mapped_type kNone;
  const auto it = map.find(key);
  return it == map.end() ? kNone : it->second;
}

}  // namespace veltra::player
