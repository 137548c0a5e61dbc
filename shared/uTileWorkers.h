// TTileWorkers: threads that share out the parts of one job with the
// calling thread, for painting a picture tile by tile. The board's page
// picture and the player's note picture run their tiles and their object
// recordings through it; a job's parts must not depend on one another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltra {

// The caller returns as soon as every part is done: a worker that wakes
// late (on a busy machine a woken thread may wait a whole time slice for a
// core) finds nothing left of that job and goes back to sleep. Parts are
// handed out by a counter that carries the job's number in its upper half,
// so that a late worker can never take a part of the next job for one of
// the last.
class TTileWorkers {
 public:
  // threads counts the calling thread as one; 0 takes one per core (at most 8).
  explicit TTileWorkers(int threads = 0);
  ~TTileWorkers();
  TTileWorkers(const TTileWorkers&) = delete;
  TTileWorkers& operator=(const TTileWorkers&) = delete;

  [[nodiscard]] int Count() const { return static_cast<int>(FThreads.size()) + 1; }

  // job(index, worker) for every index below count; worker numbers a
  // thread (0: the caller) so that a job can use that thread's own tools.
  // Fewer parts than least are done on the calling thread alone: waking
  // the workers would cost more than they save. Runs on one thread at a
  // time (the owner's).
  void Run(std::size_t count, const std::function<void(std::size_t, int)>& job, std::size_t least = 2);

 private:
  void Work(int worker, std::uint64_t generation, const std::function<void(std::size_t, int)>& job,
            std::size_t count);
  void Loop(int worker);

  std::vector<std::thread> FThreads;
  // Guards the hand-over of a job (FJob, FCount, FGeneration, FStop) and
  // the waits on FWake and FAllDone.
  std::mutex FMutex;
  std::condition_variable FWake, FAllDone;
  const std::function<void(std::size_t, int)>* FJob = nullptr;
  std::size_t FCount = 0;
  std::uint64_t FGeneration = 0;
  bool FStop = false;
  std::atomic<std::uint64_t> FNext{0};  // job number << 32 | next part
  std::atomic<std::size_t> FDone{0};    // parts of the current job finished
};

}  // namespace veltra
