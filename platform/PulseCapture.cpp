// The stream runs on libpulse's threaded main loop; the reading thread takes
// the loop's lock and waits on it for data. A wait that must end (a time
// limit, the recorder's stop) is woken by a timer event of the loop.
#include "platform/PulseCapture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstring>

namespace veltra::platform {

namespace {

// One read hands over at most this much of what has arrived.
constexpr std::int64_t kMaxReadUs = 200'000;

}  // namespace

struct TPulseCapture::Impl {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_sample_spec sampleFormat{};
  std::int64_t wantedBlockUs = 0;  // the block length asked for
  std::int64_t blockUs = 0;        // the server's fragment

  ~Impl() {
    if (loop) pa_threaded_mainloop_stop(loop);
    if (stream) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  static void Wake(void* self) { pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0); }
  static void ContextChanged(pa_context*, void* self) { Wake(self); }
  static void StreamChanged(pa_stream*, void* self) { Wake(self); }
  static void Readable(pa_stream*, size_t, void* self) { Wake(self); }
  static void TimeUp(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) { Wake(self); }

  // Waits (lock held) until something happens or the deadline (steady
  // microseconds) passes; false when it has passed.
  bool WaitUntil(std::int64_t deadline) {
    const std::int64_t now = static_cast<std::int64_t>(pa_rtclock_now());
    if (now >= deadline) return false;
    pa_time_event* timer =
        pa_context_rttime_new(context, static_cast<pa_usec_t>(deadline), &Impl::TimeUp, this);
    pa_threaded_mainloop_wait(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return true;
  }

  std::string ContextError() const {
    return context ? pa_strerror(pa_context_errno(context)) : std::string("no connection");
  }

  bool Healthy() const {
    return context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && stream &&
           PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
  }

  // The steady time at which the oldest sound not yet read was taken.
  std::int64_t OldestUnreadStamp() const {
    const std::int64_t now = static_cast<std::int64_t>(pa_rtclock_now());
    // What waits in the stream is at least as old as its own length: a
    // certain bound that holds whatever the server's timing says.
    std::size_t readable = pa_stream_readable_size(stream);
    if (readable == static_cast<std::size_t>(-1)) readable = 0;
    const std::int64_t waiting = now - static_cast<std::int64_t>(pa_bytes_to_usec(readable, &sampleFormat));
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0) return waiting;
    // The server's timing is only refreshed now and then; on a busy machine
    // the last refresh may predate a backlog, and the estimate would place
    // the sound later than it can have been taken.
    const std::int64_t estimated =
        negative ? now + static_cast<std::int64_t>(latency) : now - static_cast<std::int64_t>(latency);
    return std::min(estimated, waiting);
  }
};

TPulseCapture::TPulseCapture() : impl_(std::make_unique<Impl>()) {}
TPulseCapture::~TPulseCapture() = default;

std::int64_t TPulseCapture::BlockUs() const {
  return impl_->blockUs;
}

bool TPulseCapture::Open(const std::string& source, int sampleRate, int channels, std::int64_t blockUs,
                         std::int64_t timeoutUs, std::string& error) {
  Impl& p = *impl_;
  p.wantedBlockUs = blockUs;
  p.sampleFormat.format = PA_SAMPLE_S16LE;
  p.sampleFormat.rate = static_cast<std::uint32_t>(sampleRate);
  p.sampleFormat.channels = static_cast<std::uint8_t>(channels);
  if (!pa_sample_spec_valid(&p.sampleFormat)) {
    error = "the sound format is not valid for the sound server";
    return false;
  }
  p.loop = pa_threaded_mainloop_new();
  if (!p.loop) {
    error = "out of memory";
    return false;
  }
  p.context = pa_context_new(pa_threaded_mainloop_get_api(p.loop), "Veltra");
  if (!p.context) {
    error = "out of memory";
    return false;
  }
  pa_context_set_state_callback(p.context, &Impl::ContextChanged, &p);
  // Never start a server of our own: a machine without one has no input.
  if (pa_context_connect(p.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = "no sound server: " + p.ContextError();
    return false;
  }
  pa_threaded_mainloop_lock(p.loop);
  const std::int64_t deadline = static_cast<std::int64_t>(pa_rtclock_now()) + timeoutUs;
  auto fail = [&](std::string text) {
    pa_threaded_mainloop_unlock(p.loop);
    error = std::move(text);
    return false;
  };
  if (pa_threaded_mainloop_start(p.loop) < 0) return fail("the sound server's connection cannot run");
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(p.context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return fail("no sound server: " + p.ContextError());
    if (!p.WaitUntil(deadline)) return fail("the sound server does not answer");
  }

  pa_channel_map map;
  pa_channel_map_init_extend(&map, p.sampleFormat.channels, PA_CHANNEL_MAP_WAVEEX);
  p.stream = pa_stream_new(p.context, "Lesson recording", &p.sampleFormat, &map);
  if (!p.stream) return fail("cannot record: " + p.ContextError());
  pa_stream_set_state_callback(p.stream, &Impl::StreamChanged, &p);
  pa_stream_set_read_callback(p.stream, &Impl::Readable, &p);
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);  // the server's choice for the rest
  attr.fragsize =
      static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(blockUs), &p.sampleFormat));
  const char* device = source.empty() || source == "default" ? nullptr : source.c_str();
  // A named source that goes away ends the stream: the server would move it
  // to another source (the monitor of an output, another microphone), and
  // the recording would go on with what the teacher never chose. The
  // default input follows the server's default.
  pa_stream_flags_t flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
  if (device) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(p.stream, device, &attr, flags) < 0)
    return fail("cannot record: " + p.ContextError());
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(p.stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return fail("cannot record: " + p.ContextError());
    if (!p.WaitUntil(deadline)) return fail("the sound server does not start the recording");
  }
  if (const pa_buffer_attr* agreed = pa_stream_get_buffer_attr(p.stream))
    p.blockUs = static_cast<std::int64_t>(pa_bytes_to_usec(agreed->fragsize, &p.sampleFormat));
  pa_threaded_mainloop_unlock(p.loop);
  return true;
}

TPulseCapture::TRead TPulseCapture::Read(std::vector<std::int16_t>& samples, std::int64_t& capturedUs,
                                         std::int64_t waitUs, std::string& error) {
  Impl& p = *impl_;
  samples.clear();
  pa_threaded_mainloop_lock(p.loop);
  const std::int64_t deadline = static_cast<std::int64_t>(pa_rtclock_now()) + waitUs;
  const std::size_t frameBytes = pa_frame_size(&p.sampleFormat);
  const std::size_t blockBytes = pa_usec_to_bytes(static_cast<pa_usec_t>(p.wantedBlockUs), &p.sampleFormat);
  const std::size_t maxBytes = std::max(pa_usec_to_bytes(kMaxReadUs, &p.sampleFormat), blockBytes);
  TRead result = TRead::Timeout;
  for (;;) {
    if (!p.Healthy()) {
      error = "the sound server ended the recording: " + p.ContextError();
      result = TRead::Failed;
      break;
    }
    // Sound is taken a whole block at a time.
    if (samples.empty() && pa_stream_readable_size(p.stream) < blockBytes) {
      if (!p.WaitUntil(deadline)) break;
      continue;
    }
    const void* data = nullptr;
    std::size_t length = 0;
    if (pa_stream_peek(p.stream, &data, &length) < 0) {
      error = "the sound server ended the recording: " + p.ContextError();
      result = TRead::Failed;
      break;
    }
    if (length == 0) {
      if (!samples.empty()) break;  // all that had arrived
      if (!p.WaitUntil(deadline)) break;
      continue;
    }
    if (!data) {
      // Lost sound: what follows is stamped after the gap.
      pa_stream_drop(p.stream);
      if (!samples.empty()) break;
      continue;
    }
    if (samples.empty()) capturedUs = p.OldestUnreadStamp();
    const std::size_t bytes = length - length % frameBytes;
    const std::size_t old = samples.size();
    samples.resize(old + bytes / sizeof(std::int16_t));
    std::memcpy(samples.data() + old, data, bytes);
    pa_stream_drop(p.stream);
    result = TRead::Data;
    if (samples.size() * sizeof(std::int16_t) >= maxBytes) break;
  }
  pa_threaded_mainloop_unlock(p.loop);
  return result;
}

}  // namespace veltra::platform
