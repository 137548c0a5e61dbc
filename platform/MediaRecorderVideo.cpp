// The picture half of a recording: the encoder, the scaling of a camera's
// frames onto the profile's frame grid, and the live preview.
#include "platform/MediaRecorderInternal.h"

namespace veltra::platform {

bool TMediaRecorder::Impl::OpenVideoEncoder(std::string& message) {
  const AVCodec* codec = VideoEncoderFor(video->fourcc);
  if (!codec) return Refuse(message, "this system has no Windows Media video encoder");
  video->encoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* enc = video->encoder.get();
  if (!enc) return Refuse(message, "out of memory");
  AVRational timeBase{1, 15};
  av_reduce(&timeBase.num, &timeBase.den, video->period, kMediaUnitsPerSecond, 65535);
  enc->width = video->width;
  enc->height = video->height;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = timeBase;
  enc->framerate = av_inv_q(timeBase);
  enc->bit_rate = video->bitRate;
  enc->max_b_frames = 0;
  const std::int64_t spacing = video->keyFrameSpacing > 0 ? video->keyFrameSpacing : 8 * kMediaUnitsPerSecond;
  enc->gop_size = static_cast<int>(std::clamp<std::int64_t>(spacing / video->period, 1, 600));
  if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int r = avcodec_open2(enc, codec, nullptr);
  if (r < 0)
    return Refuse(message, "cannot encode video at " + std::to_string(video->width) + " x " +
                               std::to_string(video->height) + ": " + AvError(r));
  video->stream = avformat_new_stream(output.get(), nullptr);
  if (!video->stream || avcodec_parameters_from_context(video->stream->codecpar, enc) < 0)
    return Refuse(message, "out of memory");
  video->stream->time_base = enc->time_base;
  video->frame.reset(av_frame_alloc());
  if (!video->frame) return Refuse(message, "out of memory");
  AVFrame* frame = video->frame.get();
  frame->format = enc->pix_fmt;
  frame->width = enc->width;
  frame->height = enc->height;
  if (av_frame_get_buffer(frame, 0) < 0) return Refuse(message, "out of memory");
  // Black, for a camera lost before its first picture.
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
    std::memset(frame->data[plane], plane == 0 ? 16 : 128,
                static_cast<std::size_t>(frame->linesize[plane]) * static_cast<std::size_t>(rows));
  }
  return true;
}

bool TMediaRecorder::Impl::HandleVideo(AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0) return true;
  VideoPath& v = *video;
  const std::int64_t captured = videoIn->CaptureTime(frame);
  videoIn->Delivered(captured);
  if (settings.Preview) ShowPreview(frame);

  const std::optional<std::int64_t> media = [&] {
    const std::lock_guard lock(clockMutex);
    return clock.Timeline().MediaTime(captured);
  }();
  videoIn->handledUpTo = captured;
  if (!media) return true;
  // A picture fills the frame of the profile's grid in which it was taken,
  // so that the pictures end with the recording.
  const std::int64_t index = *media * 10 / v.period;
  if (index <= v.lastIndex) return true;  // faster than the profile's frame rate
  if (!v.encoder) {
    v.lastIndex = index;
    return true;
  }

  v.scaler.reset(sws_getCachedContext(v.scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), v.width, v.height,
                                      AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!v.scaler) return FailOut(videoIn->what + " delivers a picture format that cannot be converted");
  AVFrame* out = v.frame.get();
  if (av_frame_make_writable(out) < 0) return FailOut("out of memory");
  sws_scale(v.scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
  if (v.lastIndex < 0 && index > 0) {
    // The file's pictures begin with the file: the first picture also
    // stands for the time before the camera's first frame (a stream that
    // begins later would make the container state a longer file), on every
    // frame of the grid, as a camera that opened at once would have filled
    // them.
    if (!RepeatPicture(index - 1)) return false;
    if (av_frame_make_writable(out) < 0) return FailOut("out of memory");
    sws_scale(v.scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
  }
  v.lastIndex = index;
  out->pts = index;
  return Encode(v.encoder.get(), out, v.stream, true);
}

void TMediaRecorder::Impl::ShowPreview(const AVFrame* frame) {
  VideoPath& v = *video;
  v.previewScaler.reset(sws_getCachedContext(v.previewScaler.release(), frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), v.width, v.height,
                                             AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!v.previewScaler) return;
  QImage image(v.width, v.height, QImage::Format_RGB888);
  if (image.isNull()) return;
  std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(v.previewScaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  settings.Preview->Push(std::move(image));
}

}  // namespace veltra::platform
