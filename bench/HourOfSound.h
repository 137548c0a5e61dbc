// An hour of lesson sound for the recording benchmarks: WMA v2 at 32 kbit/s
// in ASF, as the recorder writes it, encoded from a generated tone straight
// through FFmpeg, far faster than real time. Either finished (as a stop
// leaves it) or cut off (as a killed recorder leaves it: the header and the
// packets, no trailer).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltra::bench {

// Writes the hour to `file` unless it is there already. Empty on failure,
// with the reason in `why`.
inline std::optional<std::filesystem::path> HourOfSound(const std::filesystem::path& file, bool finished,
                                                        std::string& why) {
  if (std::filesystem::exists(file)) return file;
  constexpr int kRate = 32000;
  constexpr std::int64_t kSamples = std::int64_t{kRate} * 3600;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "asf", file.c_str()) < 0) {
    why = "no asf muxer";
    return std::nullopt;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  enc->sample_rate = kRate;
  av_channel_layout_default(&enc->ch_layout, 2);
  enc->bit_rate = 32000;
  enc->time_base = AVRational{1, kRate};
  enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVStream* stream = avformat_new_stream(out, nullptr);
  if (avcodec_open2(enc, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, enc) < 0 ||
      avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
    why = "cannot encode the hour";
    return std::nullopt;
  }
  AVFrame* frame = av_frame_alloc();
  frame->nb_samples = enc->frame_size;
  frame->format = enc->sample_fmt;
  frame->sample_rate = kRate;
  av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(enc, packet) >= 0) {
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  for (std::int64_t done = 0; done < kSamples; done += frame->nb_samples) {
    av_frame_make_writable(frame);
    for (int c = 0; c < 2; ++c) {
      auto* samples = reinterpret_cast<float*>(frame->data[c]);
      for (int i = 0; i < frame->nb_samples; ++i)
        samples[i] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(done + i) / kRate));
    }
    frame->pts = done;
    avcodec_send_frame(enc, frame);
    drain();
  }
  if (finished) {
    avcodec_send_frame(enc, nullptr);
    drain();
    av_write_trailer(out);
  } else {
    // What the muxer has written stays; the trailer never comes.
    avio_flush(out->pb);
  }
  avio_closep(&out->pb);
  avformat_free_context(out);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  return file;
}

}  // namespace veltra::bench
