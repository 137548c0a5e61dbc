/*
 * Run publishes a job under FMutex, wakes the pool threads and works on it too through Work, then
 * sleeps until FDone reaches the count. Each pool thread waits in Loop, copies the job under the
 * same lock and enters the same Work, where parts are claimed by compare-and-swap on FNext. The
 * destructor sets FStop and joins the threads.
 */
#include "shared/uTileWorkers.h"

#include <algorithm>

namespace veltra {

TTileWorkers::TTileWorkers(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  for (int i = 1; i < threads; ++i) FThreads.emplace_back([this, i] { Loop(i); });
}

TTileWorkers::~TTileWorkers() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& t : FThreads) t.join();
}

void TTileWorkers::Run(std::size_t count, const std::function<void(std::size_t, int)>& job, std::size_t least) {
  if (count == 0) return;
  if (FThreads.empty() || count < std::max<std::size_t>(least, 2)) {
    for (std::size_t i = 0; i < count; ++i) job(i, 0);
    return;
  }
  std::uint64_t generation;
  {
    const std::lock_guard lock(FMutex);
    generation = ++FGeneration;
    FJob = &job;
    FCount = count;
    FDone.store(0);
    // Job 3 starts at 3 << 32; after two claims the counter holds (3 << 32) + 2, so part 2 is the
    // next one.
    FNext.store(generation << 32);
  }
  FWake.notify_all();
  Work(0, generation, job, count);
  std::unique_lock lock(FMutex);
  FAllDone.wait(lock, [&] { return FDone.load() == count; });
}

// Takes and runs parts of job `generation` until none is left.
void TTileWorkers::Work(int worker, std::uint64_t generation, const std::function<void(std::size_t, int)>& job,
                        std::size_t count) {
  for (;;) {
    std::uint64_t v = FNext.load();
    do {
      if ((v >> 32) != generation || (v & 0xFFFFFFFFu) >= count) return;
    } while (!FNext.compare_exchange_weak(v, v + 1));
    job(static_cast<std::size_t>(v & 0xFFFFFFFFu), worker);
    if (FDone.fetch_add(1) + 1 == count) {
      // Without this lock the notification could fall between the caller's test of FDone and its
      // going to sleep, and be lost.
      const std::lock_guard lock(FMutex);
      FAllDone.notify_one();
    }
  }
}

void TTileWorkers::Loop(int worker) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(std::size_t, int)>* job;
    std::size_t count;
    std::uint64_t generation;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
      if (FStop) return;
      seen = generation = FGeneration;
      job = FJob;
      count = FCount;
    }
    // The job lives while a part of it is unfinished, and a part can only
    // be taken while the counter still names this job.
    Work(worker, generation, *job, count);
  }
}

}  // namespace veltra
