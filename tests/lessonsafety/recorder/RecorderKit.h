// What the recorder's safety tests share: the profiles of the build, a
// window that keeps every notice the recorder posts, a full decode of a
// recorded file that counts what the decoders refuse, and readings of the
// recorder's clock next to the steady clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/MediaProfile.h"
#include "platform/MediaRecorder.h"
#include "platform/Messages.h"

namespace veltra::test {

// Sets an environment variable for the life of the object.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, const std::string& value);
  ~TScopedVariable();
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

platform::TMediaProfile LoadProfile(const char* folder, const char* name);

// A window that keeps the notices (and the level messages) it receives.
struct TNoticeWindow {
  static constexpr std::uint32_t kNotify = platform::WM_USER + 310;
  static constexpr std::uint32_t kLevel = platform::WM_USER + 311;

  struct TNotice {
    platform::TRecorderNotice Notice;
    platform::TRecordedDevice Device;
  };

  TNoticeWindow();
  // Points the settings' notices and levels at this window.
  void Receive(platform::TRecordSettings& settings) const;
  [[nodiscard]] int Count(platform::TRecorderNotice notice, platform::TRecordedDevice device) const;
  // Runs the event loop until such a notice has come `times` times in all.
  bool WaitFor(platform::TRecorderNotice notice, platform::TRecordedDevice device, int times = 1,
               int timeoutMs = 10000) const;

  platform::TMessageWindow Window;
  std::vector<TNotice> Notices;
};

// Everything in a file decoded to its end.
struct TDecodedFile {
  bool Opened = false;
  double AudioSeconds = 0;  // decoded samples / rate
  double AudioRms = 0;
  int VideoFrames = 0;
  double VideoEnd = 0;  // seconds: the end of the last decoded picture
  int Errors = 0;       // packets or frames the decoders refused
  // Each decoded picture: its time (seconds) and the sum of its luma, which
  // tells a repeated picture from a new one.
  struct TPicture {
    double Time;
    std::uint64_t LumaSum;
  };
  std::vector<TPicture> Pictures;
};

TDecodedFile DecodeFile(const std::filesystem::path& file);

std::int64_t SteadyUs();

// The recorder's clock in seconds.
double ClockSeconds(const platform::TMediaRecorder& recorder);

// Runs the event loop until the recorder's clock has reached `seconds` (false
// when it has not within the time limit, which is generous: the clock is the
// judge, not the wall).
bool WaitForClock(const platform::TMediaRecorder& recorder, double seconds, int timeoutMs = 30000);

// The size of a file now (0 when it does not exist).
std::uintmax_t SizeOf(const std::filesystem::path& file);

}  // namespace veltra::test
