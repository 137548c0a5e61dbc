// Talks to PulseAudio with a private, single-threaded main loop per call:
// connect, ask or change one thing, disconnect. Nothing is kept open between
// calls, so a server that goes away leaves no dangling state behind.
#include "platform/Volume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <utility>

namespace veltra::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kServerTimeLimit{2000};

// One connection to the sound server, alive for one call.
class PulseSession {
 public:
  // The deadline is set once, so connecting and all requests of the session share the two seconds.
  // Any failure returns early with ready_ still false; callers test Ready() before they use
  // Context().
  PulseSession() : deadline_(Clock::now() + kServerTimeLimit) {
    loop_ = pa_mainloop_new();
    if (!loop_) return;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Veltra");
    if (!context_) return;
    // Never start a server of our own: no server means no volume controls.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) {
        ready_ = true;
        return;
      }
      // The context's state moves on only while the loop is run, so each check is followed by one
      // round of it. A failed or ended connection, or the deadline, leaves the session not ready.
      if (!PA_CONTEXT_IS_GOOD(state) || !Iterate()) return;
    }
  }
  // Also cleans up after a constructor that gave up half-way, hence the null checks. The context
  // goes first because it works through the loop's API.
  ~PulseSession() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  bool Ready() const { return ready_; }
  pa_context* Context() const { return context_; }

  // Runs the loop until the operation is done; false when the time is up or
  // the connection broke. The operation is released in every case.
  bool Wait(pa_operation* op) {
    // libpulse returns a null operation when the request could not be issued.
    if (!op) return false;
    bool done = true;
    // The reply callbacks run inside Iterate, on the calling thread. That is why callers can pass
    // pointers to their own local variables and read them without a lock once Wait returns.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || !Iterate()) {
        done = false;
        // After the cancel the callback is not called any more, so it cannot write to the caller's
        // locals once they are gone. The server may still carry out the request.
        pa_operation_cancel(op);
        break;
      }
    }
    // An operation also stops running when it is cancelled, for instance by a lost connection;
    // only DONE counts as a reply.
    if (done) done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
  }

 private:
  // One round of the loop, waiting at most until the deadline.
  bool Iterate() {
    // The poll time-out is an int in microseconds; the full limit of 2,000,000 fits in it.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  Clock::time_point deadline_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

struct DeviceState {
  bool found = false;
  bool isMonitor = false;
  pa_cvolume volume{};
  bool mute = false;
};

// Called once per matching sink and once more with eol set, which is positive at the end of the
// list and negative on an error; info is null then. The values are copied because info is valid
// only during the call.
void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  auto* state = static_cast<DeviceState*>(userdata);
  state->found = true;
  state->volume = info->volume;
  state->mute = info->mute != 0;
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  if (eol != 0 || !info) return;
  auto* state = static_cast<DeviceState*>(userdata);
  state->found = true;
  // A monitor source records what a sink plays; its monitor_of_sink holds that sink's index.
  state->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
  state->volume = info->volume;
  state->mute = info->mute != 0;
}

// An unknown name still completes the operation, but without a device entry, so found decides and
// not the result of Wait alone.
std::optional<DeviceState> QueryDevice(PulseSession& session, TEndpointKind kind, const std::string& name) {
  DeviceState state;
  pa_operation* op =
      kind == TEndpointKind::ekRender
          ? pa_context_get_sink_info_by_name(session.Context(), name.c_str(), OnSink, &state)
          : pa_context_get_source_info_by_name(session.Context(), name.c_str(), OnSource, &state);
  if (!session.Wait(op) || !state.found) return std::nullopt;
  return state;
}

struct SuccessFlag {
  bool ok = false;
};

// A finished operation means only that the server replied; whether it accepted the change is in
// success.
void OnSuccess(pa_context*, int success, void* userdata) {
  static_cast<SuccessFlag*>(userdata)->ok = success != 0;
}

// A connection of its own, kept open on a loop thread of its own, that only
// listens for the server's change events.
class PulseChangeWatch final : public TEndpointChangeWatch {
 public:
  PulseChangeWatch(TEndpointKind kind, std::function<void()> onChange)
      : kind_(kind), onChange_(std::move(onChange)) {}
  // Once the loop thread is stopped, the context and loop can be released without the loop's lock.
  // The stop waits for that thread, so the watch must not be destroyed from within its own
  // handler. After a failed Start there is no thread to stop.
  ~PulseChangeWatch() override {
    // Stopping joins the loop thread: no event arrives after this.
    if (started_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }
  PulseChangeWatch(const PulseChangeWatch&) = delete;
  PulseChangeWatch& operator=(const PulseChangeWatch&) = delete;

  // Callbacks are set and the connection is begun before the loop thread exists, so no lock is
  // needed here. True means that the attempt is under way: OnState subscribes later, when the
  // context becomes ready.
  bool Start() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Veltra volume watch");
    if (!context_) return false;
    pa_context_set_state_callback(context_, &PulseChangeWatch::OnState, this);
    pa_context_set_subscribe_callback(context_, &PulseChangeWatch::OnEvent, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    started_ = pa_threaded_mainloop_start(loop_) >= 0;
    return started_;
  }

 private:
  // On the loop thread.
  static void OnState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseChangeWatch*>(userdata);
    if (pa_context_get_state(context) != PA_CONTEXT_READY) return;
    const pa_subscription_mask_t mask =
        self->kind_ == TEndpointKind::ekRender ? PA_SUBSCRIPTION_MASK_SINK : PA_SUBSCRIPTION_MASK_SOURCE;
    // Dropping our reference at once does not cancel the request; OnSubscribed still gets the
    // reply.
    if (pa_operation* op = pa_context_subscribe(context, mask, &PulseChangeWatch::OnSubscribed, self))
      pa_operation_unref(op);
  }
  // A change made after the watcher read the state and before the server
  // took the subscription is news that never comes: the watcher is told
  // once when the watch begins, and reads the state afresh.
  static void OnSubscribed(pa_context*, int success, void* userdata) {
    auto* self = static_cast<PulseChangeWatch*>(userdata);
    if (success && self->onChange_) self->onChange_();
  }
  static void OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) {
    auto* self = static_cast<PulseChangeWatch*>(userdata);
    // The event type packs two fields into one number: the kind of object and what happened to it.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned wanted =
        self->kind_ == TEndpointKind::ekRender ? PA_SUBSCRIPTION_EVENT_SINK : PA_SUBSCRIPTION_EVENT_SOURCE;
    // Devices that appear or vanish are passed over. The index is not looked at, so a change to
    // another device of the same kind is reported too.
    if (facility == wanted && (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE &&
        self->onChange_)
      self->onChange_();
  }

  TEndpointKind kind_;
  std::function<void()> onChange_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool started_ = false;
};

}  // namespace

// The handler runs on the loop thread. When Start fails, the half-built watch is released here by
// its destructor.
std::unique_ptr<TEndpointChangeWatch> TEndpointVolume::WatchChanges(std::function<void()> onChange) const {
  auto watch = std::make_unique<PulseChangeWatch>(kind_, std::move(onChange));
  if (!watch->Start()) return nullptr;
  return watch;
}

// Asks the server for its default names, then looks the chosen device up over the same connection.
// The name is fixed from here on: a later change of the server's default is not followed by this
// object.
std::unique_ptr<TEndpointVolume> TEndpointVolume::OpenDefault(TEndpointKind kind) {
  PulseSession session;
  if (!session.Ready()) return nullptr;

  struct Defaults {
    std::string sink, source;
  } defaults;
  pa_operation* op = pa_context_get_server_info(
      session.Context(),
      [](pa_context*, const pa_server_info* info, void* userdata) {
        if (!info) return;
        auto* d = static_cast<Defaults*>(userdata);
        // The server may have no default, and the name is null then; the string stays empty and
        // the open fails below.
        if (info->default_sink_name) d->sink = info->default_sink_name;
        if (info->default_source_name) d->source = info->default_source_name;
      },
      &defaults);
  if (!session.Wait(op)) return nullptr;

  std::string name = kind == TEndpointKind::ekRender ? defaults.sink : defaults.source;
  if (name.empty()) return nullptr;
  const auto state = QueryDevice(session, kind, name);
  // Without a microphone the server can name a monitor as its default source, which is no input.
  // For a sink isMonitor stays false.
  if (!state || state->isMonitor) return nullptr;
  // The constructor is private, which make_unique could not reach.
  return std::unique_ptr<TEndpointVolume>(new TEndpointVolume(kind, std::move(name)));
}

std::optional<float> TEndpointVolume::GetMasterVolumeLevelScalar() const {
  PulseSession session;
  if (!session.Ready()) return std::nullopt;
  const auto state = QueryDevice(session, kind_, device_);
  if (!state || !pa_cvolume_valid(&state->volume)) return std::nullopt;
  // PA_VOLUME_NORM is 100 percent. Channels at half and a quarter of it give 0.5; a device
  // amplified beyond it gives 1.0 after the clamp.
  const double level = static_cast<double>(pa_cvolume_max(&state->volume)) / PA_VOLUME_NORM;
  return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

bool TEndpointVolume::SetMasterVolumeLevelScalar(float level) {
  PulseSession session;
  if (!session.Ready()) return false;
  const auto state = QueryDevice(session, kind_, device_);
  if (!state) return false;
  const double clamped = std::clamp(static_cast<double>(level), 0.0, 1.0);
  // Starts from the device's present channels, since scaling needs their proportions. With
  // channels at 50 and 25 percent, a level of 0.25 makes them 25 and 12.5.
  pa_cvolume volume = state->volume;
  const auto target = static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM));
  // A device turned all the way down has no balance left to keep.
  if (pa_cvolume_max(&volume) == PA_VOLUME_MUTED)
    pa_cvolume_set(&volume, volume.channels, target);
  else
    pa_cvolume_scale(&volume, target);
  SuccessFlag flag;
  pa_operation* op =
      kind_ == TEndpointKind::ekRender
          ? pa_context_set_sink_volume_by_name(session.Context(), device_.c_str(), &volume, OnSuccess, &flag)
          : pa_context_set_source_volume_by_name(session.Context(), device_.c_str(), &volume, OnSuccess,
                                                 &flag);
  return session.Wait(op) && flag.ok;
}

std::optional<bool> TEndpointVolume::GetMute() const {
  PulseSession session;
  if (!session.Ready()) return std::nullopt;
  const auto state = QueryDevice(session, kind_, device_);
  if (!state) return std::nullopt;
  return state->mute;
}

// Needs no query first, as the old state plays no part; a device that is gone shows up as a
// request without success.
bool TEndpointVolume::SetMute(bool mute) {
  PulseSession session;
  if (!session.Ready()) return false;
  SuccessFlag flag;
  pa_operation* op = kind_ == TEndpointKind::ekRender
                         ? pa_context_set_sink_mute_by_name(session.Context(), device_.c_str(), mute ? 1 : 0,
                                                            OnSuccess, &flag)
                         : pa_context_set_source_mute_by_name(session.Context(), device_.c_str(),
                                                              mute ? 1 : 0, OnSuccess, &flag);
  return session.Wait(op) && flag.ok;
}

}  // namespace veltra::platform
