/*
 * Opens a media file with FFmpeg, picks its best audio and best video stream, decodes both and
 * sums them up in a few figures. Packets are read in file order and handed to the decoder of their
 * stream, which is drained after each packet it accepts. At the end the decoders are flushed, so
 * that frames they held back count as well. A file that cannot be opened, or whose streams cannot
 * be read, gives the result with its zeros.
 */
#include "MediaCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <memory>
#include <vector>

namespace veltra::test {

namespace {

struct Decoder {
  AVCodecContext* ctx = nullptr;
  int stream = -1;
  // Also right after an Open that found no stream: FFmpeg accepts a pointer to a null context
  // here.
  ~Decoder() { avcodec_free_context(&ctx); }
  bool Open(AVFormatContext* format, AVMediaType type) {
    stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, par);
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }
};

}  // namespace

DecodedMedia DecodeMedia(const std::filesystem::path& file) {
  DecodedMedia result;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return result;
  // Declared before the decoders, so it is destroyed after them, and the early return below closes
  // the file too.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) return result;

  Decoder audio, video;
  const bool hasAudio = audio.Open(format, AVMEDIA_TYPE_AUDIO);
  const bool hasVideo = video.Open(format, AVMEDIA_TYPE_VIDEO);
  double squares = 0;
  long long samples = 0;
  std::vector<double> variances;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();

  auto drain = [&](Decoder& d) {
    while (avcodec_receive_frame(d.ctx, frame) >= 0) {
      if (&d == &audio) {
        const int channels = frame->ch_layout.nb_channels;
        for (int c = 0; c < channels; ++c)
          for (int i = 0; i < frame->nb_samples; ++i) {
            double v = 0;
            // Planar float has one plane per channel. S16 is interleaved in plane 0: in stereo,
            // sample 3 of channel 1 is at 3 * 2 + 1 = 7.
            if (frame->format == AV_SAMPLE_FMT_FLTP) v = reinterpret_cast<const float*>(frame->data[c])[i];
            if (frame->format == AV_SAMPLE_FMT_S16)
              v = reinterpret_cast<const int16_t*>(frame->data[0])[i * channels + c] / 32768.0;
            squares += v * v;
          }
        // Counts every channel's samples, as the squares do, while the seconds count them once:
        // 2048 stereo samples at 32000 Hz add 4096 here and 0.064 s below.
        samples += static_cast<long long>(frame->nb_samples) * channels;
        result.audioSeconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
      } else {
        ++result.videoFrames;
        const AVStream* st = format->streams[d.stream];
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
          const double start = frame->best_effort_timestamp * av_q2d(st->time_base);
          const double length = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(st->time_base) : 0;
          result.videoSeconds = std::max(result.videoSeconds, start + length);
        }
        double sum = 0, sum2 = 0;
        const int n = frame->width * frame->height;
        for (int y = 0; y < frame->height; ++y)
          for (int x = 0; x < frame->width; ++x) {
            const double v = frame->data[0][y * frame->linesize[0] + x];
            sum += v;
            sum2 += v * v;
          }
        // Mean of the squares less the square of the mean: a picture half 0 and half 200 gives
        // 20000 - 10000 = 10000, an even one 0.
        variances.push_back(n > 0 ? sum2 / n - (sum / n) * (sum / n) : 0);
      }
      av_frame_unref(frame);
    }
  };

  while (av_read_frame(format, packet) >= 0) {
    Decoder* d = nullptr;
    if (hasAudio && packet->stream_index == audio.stream) d = &audio;
    if (hasVideo && packet->stream_index == video.stream) d = &video;
    if (d && avcodec_send_packet(d->ctx, packet) >= 0) drain(*d);
    av_packet_unref(packet);
  }
  for (Decoder* d : {&audio, &video})
    if (d->ctx) {
      // A null packet tells the decoder that no more input comes, and it then gives out its
      // delayed frames.
      avcodec_send_packet(d->ctx, nullptr);
      drain(*d);
    }
  av_frame_free(&frame);
  av_packet_free(&packet);
  if (samples > 0) result.audioRms = std::sqrt(squares / static_cast<double>(samples));
  if (!variances.empty()) result.videoVariance = variances[variances.size() / 2];
  return result;
}

}  // namespace veltra::test
