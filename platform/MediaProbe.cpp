// Opens the container, reads enough packets to know its streams and takes the
// container's duration, else the longest stream's; the first audio and the
// first video stream describe the formats.
#include "platform/MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>
#include <system_error>

namespace veltra::platform {

namespace {

// Deleter for the unique_ptr in ProbeMediaInfo. avformat_close_input wants the address of the
// pointer and nulls it, which here only touches the by-value parameter.
struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

double StreamSeconds(const AVStream* stream) {
  if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) return 0;
  return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
}

std::string CodecName(const AVCodecParameters* par) {
  const char* name = avcodec_get_name(par->codec_id);
  return name ? name : "";
}

}  // namespace

// Defined by the programs that load FFmpeg on demand; where FFmpeg is
// linked directly it is not, and FFmpeg is there.
extern "C" bool veltra_ffmpeg_loadable(char* why, size_t size) __attribute__((weak));

bool FfmpegLoadable(std::string& why) {
  // A weak function that no linked object defines has a null address, so this test must come
  // before the call.
  if (!veltra_ffmpeg_loadable) return true;
  char text[512] = {};
  if (veltra_ffmpeg_loadable(text, sizeof text)) return true;
  why = text;
  return false;
}

std::optional<TMediaInfo> ProbeMediaInfo(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing; directories are
  // turned away here too.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::string why;
  if (!FfmpegLoadable(why)) return std::nullopt;

  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  // Ownership starts only after a successful open, because a failed avformat_open_input frees the
  // context itself. From here on each return closes the file.
  std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);
  if (avformat_find_stream_info(ctx.get(), nullptr) < 0) return std::nullopt;

  TMediaInfo info;
  info.Container = ctx->iformat && ctx->iformat->name ? ctx->iformat->name : "";
  // The container's duration is in AV_TIME_BASE units, microseconds: 12500000 becomes 12.5
  // seconds.
  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
    info.Duration = static_cast<double>(ctx->duration) / AV_TIME_BASE;
  } else {
    double longest = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
      longest = std::max(longest, StreamSeconds(ctx->streams[i]));
    if (longest > 0) info.Duration = longest;
  }

  // The Has flags make the first stream of each kind win. Cover art appears as a video stream
  // marked as an attached picture; skipping it keeps a song with a cover from counting as video.
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* stream = ctx->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && !info.HasAudio) {
      info.HasAudio = true;
      info.AudioCodec = CodecName(par);
      info.SampleRate = par->sample_rate;
      info.Channels = par->ch_layout.nb_channels;
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && !info.HasVideo &&
               !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      info.HasVideo = true;
      info.VideoCodec = CodecName(par);
      info.Width = par->width;
      info.Height = par->height;
      // Rates are fractions, such as 30000/1001 for about 29.97. The average is preferred; if
      // neither rate is usable, FrameRate stays 0.
      const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) info.FrameRate = av_q2d(rate);
    }
  }
  return info;
}

std::optional<double> ProbeMediaDuration(const std::filesystem::path& file) {
  const auto info = ProbeMediaInfo(file);
  if (!info) return std::nullopt;
  // May itself be empty, so callers cannot tell an unopened file from one without a duration.
  return info->Duration;
}

std::optional<TMediaPictureSize> ProbeMediaPictureSize(const std::filesystem::path& file) {
  const auto info = ProbeMediaInfo(file);
  if (!info || !info->HasVideo || info->Width <= 0 || info->Height <= 0) return std::nullopt;
  return TMediaPictureSize{info->Width, info->Height};
}

}  // namespace veltra::platform
