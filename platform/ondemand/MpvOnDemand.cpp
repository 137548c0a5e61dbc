// libmpv reached on demand: the player's own definitions of the libmpv
// functions its media control and video widget call, each loading the real
// library at its first call and handing the call on.
//
// libmpv brings FFmpeg and some 200 other shared libraries with it (codecs,
// sound servers, network, video acceleration); mapping them cost the player
// more at start-up than everything else before its window shows, although a
// lesson's media is opened only after the window is up. Linked into the
// player only, these definitions take the library's place at link time, so
// the program does not name it and the loader does not map it; the media
// control makes its engine, and so loads the library, at the first open.
// The definitions are hidden: libmpv itself and anything loaded with it
// bind to the real functions, never to these.
//
// The libmpv headers declare these functions with default visibility, which
// a definition may not narrow (gcc drops the narrowing with a warning, so
// the program exported them; clang refuses it). Each definition is therefore
// made under a name of its own and given the library's symbol name, and is
// checked to have the type the installed headers declare: a signature that
// drifts from them does not compile.
#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <QtGlobal>
#include <mutex>
#include <type_traits>

namespace {

// The interface's major version is the library's soname version.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2, "the soname below names the installed interface");
constexpr const char* kSoname = "libmpv.so.2";

// The handle of the library once loaded; guarded by the mutex (the render
// functions are called from the video widget's thread, the rest from the
// window thread). Never closed: the functions it gave out stay in use until
// the program ends.
std::mutex libraryMutex;
void* library = nullptr;
bool libraryTried = false;

void* Library() {
  std::lock_guard lock(libraryMutex);
  if (!libraryTried) {
    libraryTried = true;
    library = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!library) qWarning("%s could not be loaded: %s", kSoname, ::dlerror());
  }
  return library;
}

// The real function of the name. Only mpv_create may find the library
// missing (it then makes no engine and the player plays no media); every
// other function is called with an engine, so the library is there and a
// missing function is an installation fault, ended with the reason.
void* Entry(const char* name) {
  void* handle = Library();
  if (!handle) qFatal("%s is needed for %s but could not be loaded", kSoname, name);
  void* function = ::dlsym(handle, name);
  if (!function) qFatal("%s has no %s", kSoname, name);
  return function;
}

}  // namespace

// The hidden definition of the symbol `name`, declared as veltra_<name>.
#define VELTRA_ON_DEMAND_DECLARE(ret, name, params)                                         \
  extern "C" __attribute__((visibility("hidden"))) ret veltra_##name params __asm__(#name); \
  static_assert(std::is_same_v<decltype(&veltra_##name), decltype(&name)>,                  \
                #name " differs from the installed libmpv headers");                        \
  extern "C" ret veltra_##name params

// One definition: the real function is looked up once, at the first call.
#define VELTRA_ON_DEMAND(ret, name, params, args)                             \
  VELTRA_ON_DEMAND_DECLARE(ret, name, params) {                               \
    static const auto real = reinterpret_cast<decltype(&name)>(Entry(#name)); \
    return real args;                                                         \
  }

// Without the library there is no engine: the media control reports it as
// unavailable, as it does for an engine that fails to start.
VELTRA_ON_DEMAND_DECLARE(mpv_handle*, mpv_create, (void)) {
  if (!Library()) return nullptr;
  static const auto real = reinterpret_cast<decltype(&mpv_create)>(Entry("mpv_create"));
  return real();
}

// client
VELTRA_ON_DEMAND(int, mpv_command, (mpv_handle * c, const char** a), (c, a))
VELTRA_ON_DEMAND(int, mpv_command_ret, (mpv_handle * c, const char** a, mpv_node* r), (c, a, r))
VELTRA_ON_DEMAND(void, mpv_free, (void* d), (d))
VELTRA_ON_DEMAND(void, mpv_free_node_contents, (mpv_node * n), (n))
VELTRA_ON_DEMAND(int, mpv_get_property, (mpv_handle * c, const char* n, mpv_format f, void* d), (c, n, f, d))
VELTRA_ON_DEMAND(char*, mpv_get_property_string, (mpv_handle * c, const char* n), (c, n))
VELTRA_ON_DEMAND(int, mpv_initialize, (mpv_handle * c), (c))
VELTRA_ON_DEMAND(int, mpv_observe_property, (mpv_handle * c, uint64_t u, const char* n, mpv_format f),
                 (c, u, n, f))
VELTRA_ON_DEMAND(int, mpv_request_log_messages, (mpv_handle * c, const char* l), (c, l))
VELTRA_ON_DEMAND(int, mpv_set_option_string, (mpv_handle * c, const char* n, const char* d), (c, n, d))
VELTRA_ON_DEMAND(int, mpv_set_property, (mpv_handle * c, const char* n, mpv_format f, void* d), (c, n, f, d))
VELTRA_ON_DEMAND(int, mpv_set_property_string, (mpv_handle * c, const char* n, const char* d), (c, n, d))
VELTRA_ON_DEMAND(void, mpv_set_wakeup_callback, (mpv_handle * c, void (*cb)(void* d), void* d), (c, cb, d))
VELTRA_ON_DEMAND(void, mpv_terminate_destroy, (mpv_handle * c), (c))
VELTRA_ON_DEMAND(mpv_event*, mpv_wait_event, (mpv_handle * c, double t), (c, t))

// render
VELTRA_ON_DEMAND(int, mpv_render_context_create,
                 (mpv_render_context * *r, mpv_handle* c, mpv_render_param* p), (r, c, p))
VELTRA_ON_DEMAND(void, mpv_render_context_free, (mpv_render_context * r), (r))
VELTRA_ON_DEMAND(int, mpv_render_context_render, (mpv_render_context * r, mpv_render_param* p), (r, p))
VELTRA_ON_DEMAND(void, mpv_render_context_set_update_callback,
                 (mpv_render_context * r, mpv_render_update_fn cb, void* d), (r, cb, d))
