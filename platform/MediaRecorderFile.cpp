// The recording's file: the muxer and its output through the file sink, the
// writing of encoded packets, and the thread that forces the file to the
// disk.
#include "platform/MediaRecorderInternal.h"

namespace veltra::platform {

bool TMediaRecorder::Impl::OpenOutput(std::string& message) {
  const std::string fileName = settings.FileName.string();
  const char* muxer = settings.Kind == TRecordKind::MicrophoneWave ? "wav" : "asf";
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, muxer, fileName.c_str()) < 0 || !raw)
    return Refuse(message, std::string("this system cannot write \"") + muxer + "\" files");
  output.reset(raw);

  if (audio && !OpenAudioEncoder(message)) return false;
  if (video && !OpenVideoEncoder(message)) return false;

  sink = std::make_unique<FileSink>();
  if (!sink->Open(settings.FileName, message)) return false;
  output->pb = sink->Io();
  output->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* muxerOptions = nullptr;
  if (const int size = SoundPacketSize(); size > 0) av_dict_set_int(&muxerOptions, "packet_size", size, 0);
  const int header = avformat_write_header(output.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (header < 0) return Refuse(message, "cannot write \"" + fileName + "\": " + AvError(header));
  // The header is on the disk before the first sound is taken: a file cut
  // off at any moment from now on can be repaired.
  avio_flush(output->pb);
  if (const int code = sink->Failure()) return Refuse(message, sink->WriteError(code));
  if (std::string reason = sink->Sync(); !reason.empty()) return Refuse(message, std::move(reason));
  headerWritten = true;
  return true;
}

// The size of the ASF data packets of a recording of sound alone; 0 for
// the muxer's own (3,200 bytes). The muxer hands a data packet to the file
// only once it is full, and puts a sound frame whole into one packet: at
// 32 kbit/s its own size holds eleven frames, 0.7 s that a kill would
// lose. A packet sized for a quarter of a second of whole frames (each
// with its payload header) reaches the file as soon, and wastes less on
// padding than the default. With a picture, packets fill in a tenth of a
// second anyway.
int TMediaRecorder::Impl::SoundPacketSize() const {
  if (video || !audio || !audio->encoder || settings.Kind == TRecordKind::MicrophoneWave) return 0;
  const AVCodecContext* enc = audio->encoder.get();
  if (enc->block_align <= 0 || audio->frameSize <= 0 || audio->rate <= 0) return 0;
  constexpr int kPayloadHeader = 17;  // stream, object number, offset, replicated data, length
  constexpr int kPacketHeader = 16;   // error correction, flags, send time, duration, room for padding
  constexpr std::int64_t kPacketUs = 250'000;
  const std::int64_t frameUs = av_rescale(audio->frameSize, kMicrosPerSecond, audio->rate);
  const int frames =
      static_cast<int>(std::max<std::int64_t>(1, kPacketUs / std::max<std::int64_t>(1, frameUs)));
  const int size = frames * (enc->block_align + kPayloadHeader) + kPacketHeader;
  return size <= 3200 ? std::max(size, 100) : 0;
}

// Forces the file to the disk every few seconds, off the capture threads,
// and sees a disk that refuses it or a file that was removed.
void TMediaRecorder::Impl::SyncLoop() {
  std::unique_lock lock(syncMutex);
  while (!syncWake.wait_for(lock, kSyncPeriod, [this] { return syncStop; })) {
    lock.unlock();
    const std::string reason = sink->Sync();
    if (!reason.empty()) return Fail(reason);
    lock.lock();
  }
}

void TMediaRecorder::Impl::StopSync() {
  {
    const std::lock_guard lock(syncMutex);
    syncStop = true;
  }
  syncWake.notify_all();
  if (syncThread.joinable()) syncThread.join();
}

bool TMediaRecorder::Impl::FailOut(const std::string& text) {
  Fail(text);
  return false;
}

// Sends one frame (null: the end) and writes every packet that comes out.
bool TMediaRecorder::Impl::Encode(AVCodecContext* enc, const AVFrame* frame, AVStream* stream,
                                  bool videoPackets) {
  int r = avcodec_send_frame(enc, frame);
  if (r < 0 && r != AVERROR_EOF) return FailOut("cannot encode: " + AvError(r));
  PacketPtr packet(av_packet_alloc());
  if (!packet) return FailOut("out of memory");
  while ((r = avcodec_receive_packet(enc, packet.get())) >= 0) {
    // Without a duration the container ends the video one frame early.
    if (videoPackets && packet->duration <= 0) packet->duration = 1;
    // An encoder that needs a frame to warm up (WMA) stamps that frame
    // before the file's start. The container would shift every stream by
    // it, putting all sound and pictures that much after their time; the
    // frame holds nothing to hear, so it is left out.
    if (packet->pts != AV_NOPTS_VALUE && packet->pts + std::max<std::int64_t>(packet->duration, 0) <= 0) {
      av_packet_unref(packet.get());
      continue;
    }
    av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
    packet->stream_index = stream->index;
    int written = 0;
    int failure = 0;
    {
      const std::lock_guard lock(muxMutex);
      written = av_interleaved_write_frame(output.get(), packet.get());
      // What the muxer completed goes to the file now, not when a buffer
      // fills: a crash loses no more than the packet being filled.
      avio_flush(output->pb);
      failure = sink->Failure();
    }
    if (failure != 0) return FailOut(sink->WriteError(failure));
    if (written < 0)
      return FailOut("cannot write \"" + settings.FileName.string() + "\": " + AvError(written));
  }
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) return FailOut("cannot encode: " + AvError(r));
  return true;
}

}  // namespace veltra::platform
