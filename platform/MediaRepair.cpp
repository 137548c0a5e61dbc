// The demuxer reads a cut ASF file packet by packet from its header on,
// whatever the header says of the file's length; the end of the file (or the
// first packet that cannot be read) ends the copy. Each stream's packets go
// to the new file in their order with their own stamps; a packet that was
// cut (a sound packet shorter than its block, one the demuxer marks corrupt)
// or that would go back in time is left out, so that the result decodes to
// its end.
#include "platform/MediaRepair.h"

#include "platform/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

namespace veltra::platform {

namespace {

namespace fs = std::filesystem;

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string Quoted(const fs::path& file) {
  return "\"" + file.string() + "\"";
}

// What is known of one copied stream.
struct Copied {
  int output = -1;  // the stream's index in the new file; -1: not copied
  int blockAlign = 0;
  std::int64_t lastDts = std::numeric_limits<std::int64_t>::min();
};

// The muxer that writes files like the broken one: its own format where
// FFmpeg writes it, else the one its name calls for.
const char* MuxerFor(const AVInputFormat* format) {
  if (!format || !format->name) return nullptr;
  const std::string name = format->name;
  if (name == "asf" || name == "wav") return format->name;
  return nullptr;
}

// Forces what was written to the disk before the new file takes the old
// one's place, so that a crash right after leaves the one or the other.
// Empty when it went well, else the system's reason.
std::string SyncFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::system_category().message(errno);
  std::string reason;
  if (::fdatasync(fd) != 0) reason = std::system_category().message(errno);
  ::close(fd);
  return reason;
}

TRepairResult Failure(std::string text) {
  TRepairResult result;
  result.Error = std::move(text);
  return result;
}

}  // namespace

TRepairResult RepairRecording(const fs::path& broken, const fs::path& repaired) {
  std::error_code ec;
  if (!fs::is_regular_file(broken, ec)) return Failure("there is no recording " + Quoted(broken));
  const auto size = fs::file_size(broken, ec);
  if (ec || size == 0) return Failure(Quoted(broken) + " is empty: nothing was recorded");
  if (repaired.empty()) return Failure("no file name was given for the repaired recording");
  if (fs::exists(repaired, ec) && fs::equivalent(broken, repaired, ec))
    return Failure("the repaired recording must not replace " + Quoted(broken) + " itself");
  std::string why;
  if (!FfmpegLoadable(why)) return Failure(why);

  AVFormatContext* raw = nullptr;
  int r = avformat_open_input(&raw, broken.c_str(), nullptr, nullptr);
  if (r < 0) return Failure(Quoted(broken) + " cannot be read as a recording: " + AvError(r));
  std::unique_ptr<AVFormatContext, InputCloser> in(raw);
  r = avformat_find_stream_info(in.get(), nullptr);
  if (r < 0) return Failure(Quoted(broken) + " cannot be read as a recording: " + AvError(r));
  const char* muxer = MuxerFor(in->iformat);
  if (!muxer)
    return Failure(Quoted(broken) + " is no recording of this program (" +
                   (in->iformat && in->iformat->name ? in->iformat->name : "unknown") + " file)");

  // The new file is written beside its final place and takes it when whole.
  const fs::path part = repaired.string() + ".part";
  raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, muxer, part.c_str()) < 0 || !raw)
    return Failure(std::string("this system cannot write \"") + muxer + "\" files");
  std::unique_ptr<AVFormatContext, OutputCloser> out(raw);

  std::vector<Copied> streams(in->nb_streams);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* source = in->streams[i];
    const AVCodecParameters* par = source->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO && par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (par->codec_id == AV_CODEC_ID_NONE) continue;
    AVStream* target = avformat_new_stream(out.get(), nullptr);
    if (!target || avcodec_parameters_copy(target->codecpar, par) < 0) return Failure("out of memory");
    // The muxer picks the tag of its own table for the codec.
    target->codecpar->codec_tag = 0;
    target->time_base = source->time_base;
    streams[i].output = target->index;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) streams[i].blockAlign = par->block_align;
  }
  if (out->nb_streams == 0)
    return Failure("nothing in " + Quoted(broken) + " can be read as sound or picture");

  auto removePart = [&] {
    out.reset();
    fs::remove(part, ec);
  };
  r = avio_open(&out->pb, part.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    out.reset();
    return Failure("cannot write " + Quoted(part) + ": " + AvError(r));
  }
  r = avformat_write_header(out.get(), nullptr);
  if (r < 0) {
    removePart();
    return Failure("cannot write " + Quoted(part) + ": " + AvError(r));
  }

  TRepairResult result;
  double end = 0;
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) {
    removePart();
    return Failure("out of memory");
  }
  // A read error is where the file was cut: what came before is the recording.
  while (av_read_frame(in.get(), packet.get()) >= 0) {
    const auto index = static_cast<std::size_t>(packet->stream_index);
    if (index >= streams.size() || streams[index].output < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    Copied& stream = streams[index];
    if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
    const bool cut = (packet->flags & AV_PKT_FLAG_CORRUPT) || packet->size <= 0 ||
                     (stream.blockAlign > 0 && packet->size % stream.blockAlign != 0);
    const bool unplaced = packet->dts == AV_NOPTS_VALUE || packet->dts <= stream.lastDts;
    if (cut || unplaced) {
      ++result.Dropped;
      av_packet_unref(packet.get());
      continue;
    }
    stream.lastDts = packet->dts;
    const AVStream* source = in->streams[index];
    const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const double packetEnd =
        static_cast<double>(stamp + std::max<std::int64_t>(packet->duration, 0)) * av_q2d(source->time_base);
    AVStream* target = out->streams[stream.output];
    av_packet_rescale_ts(packet.get(), source->time_base, target->time_base);
    packet->stream_index = stream.output;
    packet->pos = -1;
    r = av_interleaved_write_frame(out.get(), packet.get());
    if (r < 0) {
      removePart();
      return Failure("cannot write " + Quoted(part) + ": " + AvError(r));
    }
    end = std::max(end, packetEnd);
    ++result.Packets;
  }
  if (result.Packets == 0) {
    removePart();
    return Failure("nothing in " + Quoted(broken) + " can be read as sound or picture");
  }
  r = av_write_trailer(out.get());
  if (r >= 0 && out->pb && out->pb->error < 0) r = out->pb->error;
  if (r >= 0) r = avio_closep(&out->pb);
  if (r < 0) {
    removePart();
    return Failure("cannot write " + Quoted(part) + ": " + AvError(r));
  }
  out.reset();
  if (const std::string reason = SyncFile(part); !reason.empty()) {
    fs::remove(part, ec);
    return Failure("cannot write " + Quoted(part) + ": " + reason);
  }
  fs::rename(part, repaired, ec);
  if (ec) {
    const std::string reason = ec.message();
    fs::remove(part, ec);
    return Failure("cannot write " + Quoted(repaired) + ": " + reason);
  }
  result.Duration = end;
  return result;
}

}  // namespace veltra::platform
