// TBlockList: a list of small records held by value and side by side, for
// the document's pen and brush points (TPenPointList in uEvent_43.h). A page
// keeps those by the ten million; owned one by one, each would also cost its
// list an 8-byte pointer beside its 28 bytes. Here they lie in blocks of
// kBlockRecords that never move: appending keeps every record where it is
// (the kept picture borrows points between redraws), while erasing closes
// the gap as a vector does. Emptying the list gives its blocks back.
// Otherwise it reads as a std::vector of records, and it has a stamp that
// changes with every change other than appending: an erased record's place
// is taken by the next one appended, which its address alone cannot tell.
// A list is used by one thread at a time.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltra {

template <typename T>
class TBlockList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  // 448 KiB of 28-byte points: the list's own table stays small, and a
  // block's pages are touched only as records are added.
  static constexpr std::size_t kBlockShift = 14;
  static constexpr std::size_t kBlockRecords = std::size_t{1} << kBlockShift;

  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using List = std::conditional_t<Const, const TBlockList, TBlockList>;

    Iterator() = default;
    Iterator(List* list, std::size_t at) : FList(list), FAt(at) {}
    // A list's iterator is also one over its unchangeable records.
    operator Iterator<true>() const
      requires(!Const)
    {
      return {FList, FAt};
    }

    reference operator*() const { return (*FList)[FAt]; }
    pointer operator->() const { return &(*FList)[FAt]; }
    reference operator[](difference_type n) const { return (*FList)[Shifted(n)]; }
    Iterator& operator++() {
      ++FAt;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++FAt;
      return was;
    }
    Iterator& operator--() {
      --FAt;
      return *this;
    }
    Iterator operator--(int) {
      Iterator was = *this;
      --FAt;
      return was;
    }
    Iterator& operator+=(difference_type n) {
      FAt = Shifted(n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.FAt) - static_cast<difference_type>(b.FAt);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.FAt == b.FAt; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.FAt <=> b.FAt; }
    // The place in the list.
    [[nodiscard]] std::size_t Index() const { return FAt; }

   private:
    [[nodiscard]] std::size_t Shifted(difference_type n) const {
      return static_cast<std::size_t>(static_cast<difference_type>(FAt) + n);
    }
    List* FList = nullptr;
    std::size_t FAt = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  TBlockList() = default;
  TBlockList(TBlockList&& other) noexcept
      : FBlocks(std::move(other.FBlocks)), FSize(std::exchange(other.FSize, 0)), FStamp(NewStamp()) {
    other.FBlocks.clear();
    other.FStamp = NewStamp();
  }
  TBlockList& operator=(TBlockList&& other) noexcept {
    if (this != &other) {
      FBlocks = std::move(other.FBlocks);
      FSize = std::exchange(other.FSize, 0);
      other.FBlocks.clear();
      other.FStamp = NewStamp();
      FStamp = NewStamp();
    }
    return *this;
  }
  // Lists of millions of records are not copied by accident.
  TBlockList(const TBlockList&) = delete;
  TBlockList& operator=(const TBlockList&) = delete;

  [[nodiscard]] std::size_t size() const { return FSize; }
  // Unique to the list's state but for the records appended since, among
  // all lists of the type.
  [[nodiscard]] std::uint64_t Stamp() const { return FStamp; }
  [[nodiscard]] bool empty() const { return FSize == 0; }
  [[nodiscard]] T& operator[](std::size_t i) { return FBlocks[i >> kBlockShift][i & (kBlockRecords - 1)]; }
  [[nodiscard]] const T& operator[](std::size_t i) const {
    return FBlocks[i >> kBlockShift][i & (kBlockRecords - 1)];
  }
  [[nodiscard]] T& front() { return (*this)[0]; }
  [[nodiscard]] const T& front() const { return (*this)[0]; }
  [[nodiscard]] T& back() { return (*this)[FSize - 1]; }
  [[nodiscard]] const T& back() const { return (*this)[FSize - 1]; }
  [[nodiscard]] iterator begin() { return {this, 0}; }
  [[nodiscard]] iterator end() { return {this, FSize}; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, FSize}; }
  [[nodiscard]] const_iterator cbegin() const { return begin(); }
  [[nodiscard]] const_iterator cend() const { return end(); }

  T& push_back(const T& value) {
    if (FSize == FBlocks.size() * kBlockRecords) FBlocks.push_back(NewBlock());
    T* place = &FBlocks.back()[FSize & (kBlockRecords - 1)];
    ++FSize;
    return *std::construct_at(place, value);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    return push_back(T{std::forward<Args>(args)...});
  }
  void pop_back() { Shrink(FSize - 1); }
  // Room for n records in the list's table of blocks (the blocks themselves
  // are made as records come).
  void reserve(std::size_t n) { FBlocks.reserve((n + kBlockRecords - 1) >> kBlockShift); }
  void clear() {
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FSize = 0;
    FStamp = NewStamp();
  }
  void shrink_to_fit() { FBlocks.shrink_to_fit(); }

  // The records from first up to last leave; those after them close the gap.
  iterator erase(const_iterator first, const_iterator last) {
    const std::size_t from = first.Index(), to = last.Index();
    if (from == to) return {this, from};
    for (std::size_t i = to; i < FSize; ++i) (*this)[from + (i - to)] = (*this)[i];
    Shrink(FSize - (to - from));
    return {this, from};
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  // Takes out the records for which leave is true, the others keeping their
  // order; returns how many left.
  template <typename Predicate>
  friend std::size_t erase_if(TBlockList& list, Predicate leave) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.FSize; ++i) {
      if (leave(std::as_const(list[i]))) continue;
      if (kept != i) list[kept] = list[i];
      ++kept;
    }
    const std::size_t gone = list.FSize - kept;
    if (gone > 0) list.Shrink(kept);
    return gone;
  }

  // The records in order as runs of records side by side, one per block:
  // for work on many records at once (a digest of the list's memory).
  template <typename Take>
  void ForEachRun(Take take) const {
    for (std::size_t b = 0, left = FSize; left > 0; ++b) {
      const std::size_t n = std::min(left, kBlockRecords);
      take(std::span<const T>(FBlocks[b].get(), n));
      left -= n;
    }
  }

  friend bool operator==(const TBlockList& a, const TBlockList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  struct TFree {
    void operator()(T* block) const { std::allocator<T>().deallocate(block, kBlockRecords); }
  };
  using TBlock = std::unique_ptr<T[], TFree>;

  // Not zeroed: a block's pages are touched only as records are added.
  static TBlock NewBlock() { return TBlock(std::allocator<T>().allocate(kBlockRecords)); }

  // Keeps the first n records and gives back the blocks past them.
  void Shrink(std::size_t n) {
    FStamp = NewStamp();
    FSize = n;
    FBlocks.resize((n + kBlockRecords - 1) >> kBlockShift);
    if (FBlocks.empty()) FBlocks.shrink_to_fit();
  }

  static std::uint64_t NewStamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }

  std::vector<TBlock> FBlocks;
  std::size_t FSize = 0;
  std::uint64_t FStamp = NewStamp();
};

}  // namespace veltra
