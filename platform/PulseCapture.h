// TPulseCapture: one record stream from a PulseAudio source, for the
// recorder. It takes sound in blocks of a chosen length (asking the server
// for fragments of that length, and waiting for a whole block when the server
// sends less at a time), takes whatever larger length the server hands over,
// and stamps every block with the steady-clock time its first sample was
// taken (the moment it is read, less the stream's latency), so that the
// recorder can place the sound in time whatever the block size. Sound is
// delivered as interleaved signed 16-bit samples.
//
// One thread reads; the stream lives from Open to destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltra::platform {

class TPulseCapture {
 public:
  TPulseCapture();
  ~TPulseCapture();
  TPulseCapture(const TPulseCapture&) = delete;
  TPulseCapture& operator=(const TPulseCapture&) = delete;

  // Connects to the server (PULSE_SERVER or the user's own) and starts
  // recording from the source ("" or "default": the server's default input,
  // followed when the default changes). A named source that is removed ends
  // the stream (Read fails) instead of being replaced by another.
  // False, with the reason, when the server or the source cannot be reached
  // within timeoutUs.
  [[nodiscard]] bool Open(const std::string& source, int sampleRate, int channels, std::int64_t blockUs,
                          std::int64_t timeoutUs, std::string& error);

  enum class TRead { Data, Timeout, Failed };
  // Waits up to waitUs for a block of sound; on Data, `samples` holds whole
  // frames (all that had arrived, up to a block or a fifth of a second,
  // whichever is longer) and capturedUs the steady-clock time (microseconds)
  // of the first. Stretches the server
  // reports as lost are skipped; the stamps of what follows show the gap.
  [[nodiscard]] TRead Read(std::vector<std::int16_t>& samples, std::int64_t& capturedUs, std::int64_t waitUs,
                           std::string& error);

  // The length of the blocks the server agreed to send (microseconds).
  [[nodiscard]] std::int64_t BlockUs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::platform
