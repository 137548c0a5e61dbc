// uObjectStore: the memory of small objects made by the hundred thousand
// and owned one by one (pen and eraser points), taken from large blocks
// instead of the general heap. The heap would round each up and keep its own
// bookkeeping beside it, and ask the system for fresh memory a little at a
// time; here the objects lie side by side. A freed object's place is taken by
// the next one, and the blocks go back when the last object is freed (as when
// a document is emptied). Several threads may make and free objects at once.
//
// A type routes its class operator new and delete here; under the address
// sanitizer (kPlainObjectHeap) it keeps the general heap, so that an object
// used after it was freed is still found.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace veltra {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPlainObjectHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPlainObjectHeap = true;
#else
inline constexpr bool kPlainObjectHeap = false;
#endif
#else
inline constexpr bool kPlainObjectHeap = false;
#endif

// Places of Size bytes aligned to Align, BlockObjects to a block.
template <std::size_t Size, std::size_t Align, std::size_t BlockObjects = 65536>
class TObjectStore {
 public:
  void* Take() {
    const std::lock_guard lock(FMutex);
    ++FLive;
    if (FFree) {
      std::byte* place = FFree;
      std::memcpy(&FFree, place, sizeof FFree);
      return place;
    }
    if (FUsed == BlockObjects) {
      // Not zeroed: a block's pages are touched only as objects are made.
      FBlocks.push_back(std::make_unique_for_overwrite<TPlace[]>(BlockObjects));
      FUsed = 0;
    }
    return &FBlocks.back()[FUsed++];
  }
  void Give(void* p) {
    const std::lock_guard lock(FMutex);
    if (--FLive == 0) {
      FBlocks.clear();
      FFree = nullptr;
      FUsed = BlockObjects;
      return;
    }
    auto* place = static_cast<std::byte*>(p);
    std::memcpy(place, &FFree, sizeof FFree);
    FFree = place;
  }

 private:
  struct TPlace {
    alignas(Align) std::byte Bytes[Size];
  };
  static_assert(sizeof(TPlace) == Size && Size >= sizeof(std::byte*));
  std::mutex FMutex;  // guards everything below
  std::vector<std::unique_ptr<TPlace[]>> FBlocks;
  std::size_t FUsed = BlockObjects;  // places taken in the last block
  std::byte* FFree = nullptr;        // the freed places, each holding the next one's address
  std::size_t FLive = 0;
};

// The store of a type, made once and never destroyed: objects held by
// global lists may be freed after any other static is gone.
template <typename T>
auto& ObjectStoreOf() {
  static auto* store = new TObjectStore<sizeof(T), alignof(T)>;
  return *store;
}

}  // namespace veltra
