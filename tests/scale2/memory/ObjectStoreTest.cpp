// The store of small objects owned one by one: places side by side in
// blocks, a freed place taken again, the blocks given back with the last
// object, threads taking and giving at once; and the player's pen and eraser
// points, which a long lesson makes by the hundred thousand, come from it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "player/uContents43.h"
#include "shared/uObjectStore.h"

namespace veltra::test {
namespace {

// Bytes the heap has handed out and not taken back.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// A store of 24-byte places, 1,000 to a block: a few thousand objects fill
// several blocks.
using TSmallStore = TObjectStore<24, 8, 1000>;

// What object `n` holds: its number in every word.
void Fill(void* place, std::uint64_t n) {
  const std::uint64_t words[3] = {n, ~n, n * 7};
  std::memcpy(place, words, sizeof words);
}
bool Holds(const void* place, std::uint64_t n) {
  std::uint64_t words[3];
  std::memcpy(words, place, sizeof words);
  return words[0] == n && words[1] == ~n && words[2] == n * 7;
}

TEST(ObjectStore, PlacesAreAlignedApartAndKeepWhatTheyHoldAcrossBlocks) {
  TSmallStore store;
  std::vector<void*> places;
  for (std::uint64_t n = 0; n < 3500; ++n) {
    places.push_back(store.Take());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(places.back()) % 8, 0u) << n;
    Fill(places.back(), n);
  }
  const std::set<void*> distinct(places.begin(), places.end());
  EXPECT_EQ(distinct.size(), places.size());
  for (std::uint64_t n = 0; n < places.size(); ++n) ASSERT_TRUE(Holds(places[n], n)) << n;
  for (void* p : places) store.Give(p);
}

TEST(ObjectStore, AFreedPlaceIsTakenAgainBeforeANewOne) {
  TSmallStore store;
  std::vector<void*> places;
  for (std::uint64_t n = 0; n < 2500; ++n) {
    places.push_back(store.Take());
    Fill(places.back(), n);
  }
  // Every third object freed (strokes erased), then as many made.
  std::set<void*> freed;
  for (std::size_t i = 0; i < places.size(); i += 3) {
    store.Give(places[i]);
    freed.insert(places[i]);
  }
  std::set<void*> again;
  for (std::size_t i = 0; i < places.size(); i += 3) {
    places[i] = store.Take();
    again.insert(places[i]);
    Fill(places[i], 100000 + i);
  }
  EXPECT_EQ(again, freed);
  for (std::size_t i = 0; i < places.size(); ++i)
    ASSERT_TRUE(Holds(places[i], i % 3 == 0 ? 100000 + i : i)) << i;
  for (void* p : places) store.Give(p);
}

TEST(ObjectStore, TheBlocksGoBackWithTheLastObject) {
  if (kPlainObjectHeap) GTEST_SKIP() << "the address sanitizer keeps its own count of the heap";
  TObjectStore<32, 8, 65536> store;
  const double before = HeapInUse();
  std::vector<void*> places;
  for (int n = 0; n < 4 * 65536; ++n) places.push_back(store.Take());
  places.shrink_to_fit();
  const double held = HeapInUse() - before - static_cast<double>(places.capacity() * sizeof(void*));
  // Four blocks of the objects' own size, nothing beside each object.
  EXPECT_GE(held, 32.0 * 4 * 65536);
  EXPECT_LE(held, 32.5 * 4 * 65536);
  for (void* p : places) store.Give(p);
  std::vector<void*>().swap(places);
  EXPECT_LT(HeapInUse() - before, 64 * 1024.0);
}

TEST(ObjectStore, ThreadsTakeAndGiveAtOnce) {
  TSmallStore store;
  constexpr int kThreads = 4, kEach = 20000;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&store, &mine = held[static_cast<std::size_t>(t)], t] {
      for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < kEach; ++n) {
          mine.push_back(store.Take());
          Fill(mine.back(), static_cast<std::uint64_t>(t) << 32 | static_cast<std::uint64_t>(n));
        }
        // The first round's objects go back while the others still take.
        if (round == 0) {
          for (std::size_t i = 0; i < mine.size(); i += 2) store.Give(mine[i]);
          std::vector<void*> kept;
          for (std::size_t i = 1; i < mine.size(); i += 2) kept.push_back(mine[i]);
          mine.swap(kept);
        }
      }
    });
  for (std::thread& t : threads) t.join();
  std::set<void*> all;
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<void*>& mine = held[static_cast<std::size_t>(t)];
    ASSERT_EQ(mine.size(), std::size_t{kEach / 2 + kEach});
    for (std::size_t i = 0; i < mine.size(); ++i) {
      const auto n = i < kEach / 2 ? 2 * i + 1 : i - kEach / 2;
      ASSERT_TRUE(Holds(mine[i], static_cast<std::uint64_t>(t) << 32 | n)) << t << " " << i;
      all.insert(mine[i]);
    }
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads} * (kEach / 2 + kEach));
  for (const auto& mine : held)
    for (void* p : mine) store.Give(p);
}

// The player's points: a point costs the heap its own size, not the general
// heap's rounding and bookkeeping (48 bytes for the 32 of a pen point).
TEST(ObjectStore, ThePlayersPointsCostLittleMoreThanTheirFields) {
  if (kPlainObjectHeap) GTEST_SKIP() << "under the address sanitizer every point comes from the general heap";
  constexpr int kPoints = 3 * 65536;
  std::vector<std::unique_ptr<player43::TPenPoint43>> pens;
  std::vector<std::unique_ptr<player43::TErasePoint43>> erases;
  pens.reserve(kPoints);
  erases.reserve(kPoints);
  double before = HeapInUse();
  for (int i = 0; i < kPoints; ++i) {
    auto p = std::make_unique<player43::TPenPoint43>();
    p->EventID = static_cast<uint16_t>(i / 50);
    p->oP = {i % 1920, i % 1080};
    p->Drawed = i % 2 == 0;
    pens.push_back(std::move(p));
  }
  EXPECT_LE((HeapInUse() - before) / kPoints, sizeof(player43::TPenPoint43) + 0.5) << "bytes a pen point";
  before = HeapInUse();
  for (int i = 0; i < kPoints; ++i) {
    auto e = std::make_unique<player43::TErasePoint43>();
    e->EventID = static_cast<uint16_t>(i / 40);
    e->oP = {i % 1000, i % 700};
    erases.push_back(std::move(e));
  }
  EXPECT_LE((HeapInUse() - before) / kPoints, sizeof(player43::TErasePoint43) + 0.5) << "bytes an eraser point";
  for (int i = 0; i < kPoints; i += 331) {
    const auto k = static_cast<std::size_t>(i);
    ASSERT_EQ(pens[k]->EventID, i / 50);
    ASSERT_EQ(pens[k]->oP, (TMyPoint{i % 1920, i % 1080}));
    ASSERT_EQ(pens[k]->Drawed, i % 2 == 0);
    ASSERT_EQ(erases[k]->oP, (TMyPoint{i % 1000, i % 700}));
  }
  const double held = HeapInUse();
  pens.clear();
  erases.clear();
  EXPECT_LT(HeapInUse(), held - 0.9 * 32.0 * kPoints) << "the points' blocks stayed";
}

}  // namespace
}  // namespace veltra::test
