// PointsView: the points of one pen or brush stroke, borrowed from the
// document for drawing and hit tests. A stroke's points usually lie
// together in their slot's list, and the view is then that run of the list
// itself: an index of a page of many strokes keeps two numbers a stroke
// instead of a pointer to every point. Points that do not lie together are
// viewed through a list of pointers to them.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra {

class TPointsView {
 public:
  TPointsView() = default;
  // count points of a slot's point list from first on.
  TPointsView(const TPenPointList& list, std::size_t first, std::size_t count)
      : FRun(&list), FFirst(first), FCount(count) {}
  TPointsView(std::span<const TFreePenPoints* const> list) : FList(list.data()), FCount(list.size()) {}
  TPointsView(const std::vector<const TFreePenPoints*>& list) : FList(list.data()), FCount(list.size()) {}

  [[nodiscard]] std::size_t size() const { return FCount; }
  [[nodiscard]] bool empty() const { return FCount == 0; }
  [[nodiscard]] const TFreePenPoints* operator[](std::size_t i) const {
    return FRun ? &(*FRun)[FFirst + i] : FList[i];
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = const TFreePenPoints*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const TFreePenPoints*;
    iterator() = default;
    iterator(const TPointsView* view, std::size_t i) : FView(view), FIndex(i) {}
    const TFreePenPoints* operator*() const { return (*FView)[FIndex]; }
    iterator& operator++() {
      ++FIndex;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++FIndex;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.FIndex == b.FIndex; }

   private:
    const TPointsView* FView = nullptr;
    std::size_t FIndex = 0;
  };
  [[nodiscard]] iterator begin() const { return {this, 0}; }
  [[nodiscard]] iterator end() const { return {this, FCount}; }

 private:
  const TPenPointList* FRun = nullptr;
  const TFreePenPoints* const* FList = nullptr;
  std::size_t FFirst = 0;  // of the run in FRun
  std::size_t FCount = 0;
};

}  // namespace veltra
