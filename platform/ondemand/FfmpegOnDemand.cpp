// FFmpeg reached on demand: the board's own definitions of the FFmpeg
// functions its recorder and media probe call, each loading the real library
// at its first call and handing the call on.
//
// FFmpeg and what it drags in (some 180 shared libraries: codecs, sound
// servers, network and video acceleration) cost the board more at start-up
// than everything else before its window shows, although most lessons never
// record a camera or probe a video. Linked into the board only, these
// definitions take the place of the libraries at link time, so the program
// does not name them and the loader does not map them; the first recording
// or probe loads them. The definitions are hidden: a library loaded later
// (the screen encoder) binds to the real FFmpeg, never to them.
//
// Each definition repeats its declaration from the FFmpeg headers, so a
// signature that drifts from the installed headers does not compile.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavdevice/avdevice.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/rational.h>
#include <libavutil/time.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version_major.h>
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

#include <dlfcn.h>

#include <QtGlobal>
#include <array>
#include <cstdio>
#include <mutex>

namespace {

#define VELTRA_STR2(x) #x
#define VELTRA_STR(x) VELTRA_STR2(x)

enum class TLib { avutil, swresample, swscale, avcodec, avformat, avdevice, count };

// The names the loader knows the libraries by, with the major versions the
// program was built against (a library of another major version is another
// interface).
constexpr std::array<const char*, static_cast<std::size_t>(TLib::count)> kSonames = {
    "libavutil.so." VELTRA_STR(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." VELTRA_STR(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." VELTRA_STR(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." VELTRA_STR(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." VELTRA_STR(LIBAVFORMAT_VERSION_MAJOR),
    "libavdevice.so." VELTRA_STR(LIBAVDEVICE_VERSION_MAJOR),
};

// Handles of the libraries loaded so far; guarded by the mutex (the recorder
// calls from its own threads). A handle is never closed: the functions it
// gave out stay in use until the program ends.
std::mutex libraryMutex;
std::array<void*, static_cast<std::size_t>(TLib::count)> libraries{};

// The real function of the name. The recorder and the probe ask
// veltra_ffmpeg_loadable first, so a missing library is a recording that
// fails with its reason; a function missing from a loaded library is an
// installation fault the program cannot work around, the same fault the
// loader would have refused to start with, and ends it with the reason.
void* Entry(TLib lib, const char* name) {
  void* handle = nullptr;
  {
    std::lock_guard lock(libraryMutex);
    void*& slot = libraries[static_cast<std::size_t>(lib)];
    if (!slot) slot = ::dlopen(kSonames[static_cast<std::size_t>(lib)], RTLD_NOW | RTLD_LOCAL);
    handle = slot;
  }
  if (!handle) qFatal("%s could not be loaded: %s", kSonames[static_cast<std::size_t>(lib)], ::dlerror());
  void* function = ::dlsym(handle, name);
  if (!function) qFatal("%s has no %s", kSonames[static_cast<std::size_t>(lib)], name);
  return function;
}

}  // namespace

// Whether every FFmpeg library loads (they are then kept); false with the
// first one that does not and the loader's reason in why.
extern "C" __attribute__((visibility("hidden"))) bool veltra_ffmpeg_loadable(char* why, size_t size) {
  std::lock_guard lock(libraryMutex);
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    if (!libraries[i]) libraries[i] = ::dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
    if (libraries[i]) continue;
    if (why && size > 0) {
      const char* reason = ::dlerror();
      std::snprintf(why, size, "%s could not be loaded: %s", kSonames[i], reason ? reason : "not found");
    }
    return false;
  }
  return true;
}

// One definition: the real function is looked up once, at the first call.
#define VELTRA_ON_DEMAND(lib, ret, name, params, args)                                   \
  extern "C" __attribute__((visibility("hidden"))) ret name params {                     \
    static const auto real = reinterpret_cast<decltype(&name)>(Entry(TLib::lib, #name)); \
    return real args;                                                                    \
  }

// libavutil
VELTRA_ON_DEMAND(avutil, AVAudioFifo*, av_audio_fifo_alloc, (enum AVSampleFormat f, int c, int n), (f, c, n))
VELTRA_ON_DEMAND(avutil, void, av_audio_fifo_free, (AVAudioFifo * af), (af))
VELTRA_ON_DEMAND(avutil, int, av_audio_fifo_read, (AVAudioFifo * af, void** d, int n), (af, d, n))
VELTRA_ON_DEMAND(avutil, int, av_audio_fifo_size, (AVAudioFifo * af), (af))
VELTRA_ON_DEMAND(avutil, int, av_audio_fifo_write, (AVAudioFifo * af, void** d, int n), (af, d, n))
VELTRA_ON_DEMAND(avutil, int, av_channel_layout_check, (const AVChannelLayout* l), (l))
VELTRA_ON_DEMAND(avutil, int, av_channel_layout_copy, (AVChannelLayout * d, const AVChannelLayout* s), (d, s))
VELTRA_ON_DEMAND(avutil, void, av_channel_layout_default, (AVChannelLayout * l, int n), (l, n))
VELTRA_ON_DEMAND(avutil, void, av_channel_layout_uninit, (AVChannelLayout * l), (l))
VELTRA_ON_DEMAND(avutil, void, av_dict_free, (AVDictionary * *m), (m))
VELTRA_ON_DEMAND(avutil, int, av_dict_set, (AVDictionary * *pm, const char* k, const char* v, int f),
                 (pm, k, v, f))
VELTRA_ON_DEMAND(avutil, int, av_dict_set_int, (AVDictionary * *pm, const char* k, int64_t v, int f),
                 (pm, k, v, f))
VELTRA_ON_DEMAND(avutil, AVFrame*, av_frame_alloc, (void), ())
VELTRA_ON_DEMAND(avutil, void, av_frame_free, (AVFrame * *f), (f))
VELTRA_ON_DEMAND(avutil, int, av_frame_get_buffer, (AVFrame * f, int a), (f, a))
VELTRA_ON_DEMAND(avutil, int, av_frame_make_writable, (AVFrame * f), (f))
VELTRA_ON_DEMAND(avutil, void, av_frame_unref, (AVFrame * f), (f))
VELTRA_ON_DEMAND(avutil, void, av_free, (void* p), (p))
VELTRA_ON_DEMAND(avutil, void, av_freep, (void* p), (p))
VELTRA_ON_DEMAND(avutil, int64_t, av_gettime, (void), ())
VELTRA_ON_DEMAND(avutil, int64_t, av_gettime_relative, (void), ())
VELTRA_ON_DEMAND(avutil, int, av_log_get_level, (void), ())
VELTRA_ON_DEMAND(avutil, void*, av_malloc, (size_t s), (s))
VELTRA_ON_DEMAND(avutil, void, av_log_set_level, (int l), (l))
VELTRA_ON_DEMAND(avutil, int, av_reduce, (int* dn, int* dd, int64_t n, int64_t d, int64_t m),
                 (dn, dd, n, d, m))
VELTRA_ON_DEMAND(avutil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
VELTRA_ON_DEMAND(avutil, int64_t, av_rescale_q, (int64_t a, AVRational b, AVRational c), (a, b, c))
VELTRA_ON_DEMAND(avutil, int, av_strerror, (int e, char* b, size_t s), (e, b, s))

// libswresample
VELTRA_ON_DEMAND(swresample, int, swr_alloc_set_opts2,
                 (struct SwrContext * *ps, AVChannelLayout* ol, enum AVSampleFormat of, int orate,
                  AVChannelLayout* il, enum AVSampleFormat inf, int irate, int lo, void* lc),
                 (ps, ol, of, orate, il, inf, irate, lo, lc))
VELTRA_ON_DEMAND(swresample, int, swr_convert,
                 (struct SwrContext * s, uint8_t** out, int oc, const uint8_t** in, int ic),
                 (s, out, oc, in, ic))
VELTRA_ON_DEMAND(swresample, void, swr_free, (struct SwrContext * *s), (s))
VELTRA_ON_DEMAND(swresample, int64_t, swr_get_delay, (struct SwrContext * s, int64_t b), (s, b))
VELTRA_ON_DEMAND(swresample, int, swr_get_out_samples, (struct SwrContext * s, int n), (s, n))
VELTRA_ON_DEMAND(swresample, int, swr_init, (struct SwrContext * s), (s))
VELTRA_ON_DEMAND(swresample, int, swr_set_matrix, (struct SwrContext * s, const double* m, int st),
                 (s, m, st))

// libswscale
VELTRA_ON_DEMAND(swscale, void, sws_freeContext, (struct SwsContext * c), (c))
VELTRA_ON_DEMAND(swscale, struct SwsContext*, sws_getCachedContext,
                 (struct SwsContext * c, int sw, int sh, enum AVPixelFormat sf, int dw, int dh,
                  enum AVPixelFormat df, int fl, SwsFilter* sfl, SwsFilter* dfl, const double* p),
                 (c, sw, sh, sf, dw, dh, df, fl, sfl, dfl, p))
VELTRA_ON_DEMAND(swscale, int, sws_scale,
                 (struct SwsContext * c, const uint8_t* const src[], const int ss[], int y, int h,
                  uint8_t* const dst[], const int ds[]),
                 (c, src, ss, y, h, dst, ds))

// libavcodec
VELTRA_ON_DEMAND(avcodec, int, av_new_packet, (AVPacket * p, int s), (p, s))
VELTRA_ON_DEMAND(avcodec, AVPacket*, av_packet_alloc, (void), ())
VELTRA_ON_DEMAND(avcodec, void, av_packet_free, (AVPacket * *p), (p))
VELTRA_ON_DEMAND(avcodec, void, av_packet_rescale_ts, (AVPacket * p, AVRational s, AVRational d), (p, s, d))
VELTRA_ON_DEMAND(avcodec, void, av_packet_unref, (AVPacket * p), (p))
VELTRA_ON_DEMAND(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* c), (c))
VELTRA_ON_DEMAND(avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
VELTRA_ON_DEMAND(avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
VELTRA_ON_DEMAND(avcodec, void, avcodec_free_context, (AVCodecContext * *c), (c))
VELTRA_ON_DEMAND(avcodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
VELTRA_ON_DEMAND(avcodec, int, avcodec_open2, (AVCodecContext * c, const AVCodec* k, AVDictionary** o),
                 (c, k, o))
VELTRA_ON_DEMAND(avcodec, int, avcodec_parameters_copy, (AVCodecParameters * d, const AVCodecParameters* s),
                 (d, s))
VELTRA_ON_DEMAND(avcodec, int, avcodec_parameters_from_context,
                 (AVCodecParameters * p, const AVCodecContext* c), (p, c))
VELTRA_ON_DEMAND(avcodec, int, avcodec_parameters_to_context,
                 (AVCodecContext * c, const AVCodecParameters* p), (c, p))
VELTRA_ON_DEMAND(avcodec, int, avcodec_receive_frame, (AVCodecContext * c, AVFrame* f), (c, f))
VELTRA_ON_DEMAND(avcodec, int, avcodec_receive_packet, (AVCodecContext * c, AVPacket* p), (c, p))
VELTRA_ON_DEMAND(avcodec, int, avcodec_send_frame, (AVCodecContext * c, const AVFrame* f), (c, f))
VELTRA_ON_DEMAND(avcodec, int, avcodec_send_packet, (AVCodecContext * c, const AVPacket* p), (c, p))

// libavformat
VELTRA_ON_DEMAND(avformat, int, av_find_best_stream,
                 (AVFormatContext * ic, enum AVMediaType t, int w, int r, const AVCodec** d, int f),
                 (ic, t, w, r, d, f))
VELTRA_ON_DEMAND(avformat, const AVInputFormat*, av_find_input_format, (const char* n), (n))
VELTRA_ON_DEMAND(avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* p), (s, p))
VELTRA_ON_DEMAND(avformat, int, av_read_frame, (AVFormatContext * s, AVPacket* p), (s, p))
VELTRA_ON_DEMAND(avformat, int, av_write_trailer, (AVFormatContext * s), (s))
VELTRA_ON_DEMAND(avformat, AVFormatContext*, avformat_alloc_context, (void), ())
VELTRA_ON_DEMAND(avformat, int, avformat_alloc_output_context2,
                 (AVFormatContext * *c, const AVOutputFormat* o, const char* fn, const char* f),
                 (c, o, fn, f))
VELTRA_ON_DEMAND(avformat, void, avformat_close_input, (AVFormatContext * *s), (s))
VELTRA_ON_DEMAND(avformat, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** o), (ic, o))
VELTRA_ON_DEMAND(avformat, void, avformat_free_context, (AVFormatContext * s), (s))
VELTRA_ON_DEMAND(avformat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
VELTRA_ON_DEMAND(avformat, int, avformat_open_input,
                 (AVFormatContext * *ps, const char* u, const AVInputFormat* f, AVDictionary** o),
                 (ps, u, f, o))
VELTRA_ON_DEMAND(avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** o), (s, o))
VELTRA_ON_DEMAND(avformat, AVIOContext*, avio_alloc_context,
                 (unsigned char* b, int bs, int w, void* o, int (*r)(void*, uint8_t*, int),
                  int (*wr)(void*, uint8_t*, int), int64_t (*sk)(void*, int64_t, int)),
                 (b, bs, w, o, r, wr, sk))
VELTRA_ON_DEMAND(avformat, int, avio_closep, (AVIOContext * *s), (s))
VELTRA_ON_DEMAND(avformat, void, avio_context_free, (AVIOContext * *s), (s))
VELTRA_ON_DEMAND(avformat, void, avio_flush, (AVIOContext * s), (s))
VELTRA_ON_DEMAND(avformat, int, avio_open, (AVIOContext * *s, const char* u, int f), (s, u, f))

// libavdevice
VELTRA_ON_DEMAND(avdevice, void, avdevice_register_all, (void), ())
