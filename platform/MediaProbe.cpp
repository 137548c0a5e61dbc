// Opens the container, reads enough packets to know its streams and takes the
// container's duration, else the longest stream's.
#include "platform/MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>
#include <system_error>

namespace veltra::platform {

namespace {

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

double StreamSeconds(const AVStream* stream) {
  if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) return 0;
  return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
}

}  // namespace

std::optional<double> ProbeMediaDuration(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;

  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);
  if (avformat_find_stream_info(ctx.get(), nullptr) < 0) return std::nullopt;

  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
    return static_cast<double>(ctx->duration) / AV_TIME_BASE;

  double longest = 0;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) longest = std::max(longest, StreamSeconds(ctx->streams[i]));
  if (longest > 0) return longest;
  return std::nullopt;
}

}  // namespace veltra::platform
