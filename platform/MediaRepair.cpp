// The demuxer reads a cut ASF file packet by packet from its header on,
// whatever the header says of the file's length; the end of the file (or the
// first packet that cannot be read) ends the copy. An ASF file's data packets
// all have the size its header states, so the demuxer is shown the file only
// up to the end of its last whole data packet: the demuxer would take a cut
// packet's missing bytes for data. Each stream's packets go to the new file
// in their order with their own stamps; a packet that is still incomplete
// (a sound packet shorter than its block, one the demuxer marks corrupt, a
// picture whose last pieces lay in the cut packet) or that would go back in
// time is left out, so that the result decodes to its end.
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
#include <array>
#include <cerrno>
#include <cstring>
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

// ---------------------------------------------------------------- ASF layout

// What the repair reads of an ASF file's layout: the header object (its
// size), the file properties object inside it (the fixed size of the data
// packets), and the data object right after the header (its size; 50 bytes
// of it come before the first packet). Little-endian throughout.
using Guid = std::array<std::uint8_t, 16>;
constexpr Guid kHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFilePropertiesGuid = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                      0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kDataGuid = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::size_t kObjectSizeAt = 16;      // every object: GUID, then its size
constexpr std::size_t kObjectHeaderSize = 24;  // GUID and size
constexpr std::size_t kHeaderObjectsAt = 30;   // the header's objects follow its count
constexpr std::size_t kMinPacketSizeAt = 92;   // in the file properties object
constexpr std::size_t kMaxPacketSizeAt = 96;
constexpr std::size_t kFilePropertiesSize = 104;
constexpr std::size_t kDataObjectHeaderSize = 50;
// A header larger than this is no header of ours; its layout is not used.
constexpr std::uint64_t kMaxHeaderSize = 1 << 20;

std::uint64_t ReadLe(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

bool GuidAt(const std::vector<std::uint8_t>& bytes, std::size_t at, const Guid& guid) {
  return at + guid.size() <= bytes.size() && std::memcmp(bytes.data() + at, guid.data(), guid.size()) == 0;
}

std::vector<std::uint8_t> ReadAt(int fd, std::uint64_t at, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  const ssize_t n = ::pread(fd, bytes.data(), size, static_cast<off_t>(at));
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// Where the last whole data packet of an ASF file of `fileSize` bytes ends
// (the end of its data object when that is known and whole); the file's size
// when its layout is not the one expected.
std::uint64_t WholePacketsEnd(int fd, std::uint64_t fileSize) {
  std::vector<std::uint8_t> head = ReadAt(fd, 0, kHeaderObjectsAt);
  if (head.size() < kHeaderObjectsAt || !GuidAt(head, 0, kHeaderGuid)) return fileSize;
  const std::uint64_t headerSize = ReadLe(head, kObjectSizeAt, 8);
  if (headerSize < kHeaderObjectsAt || headerSize > kMaxHeaderSize ||
      headerSize + kDataObjectHeaderSize > fileSize)
    return fileSize;
  head = ReadAt(fd, 0, static_cast<std::size_t>(headerSize + kDataObjectHeaderSize));
  if (head.size() < headerSize + kDataObjectHeaderSize || !GuidAt(head, headerSize, kDataGuid))
    return fileSize;
  std::uint64_t packetSize = 0;
  for (std::size_t at = kHeaderObjectsAt; at + kObjectHeaderSize <= headerSize;) {
    const std::uint64_t size = ReadLe(head, at + kObjectSizeAt, 8);
    if (size < kObjectHeaderSize || size > headerSize - at) return fileSize;
    if (GuidAt(head, at, kFilePropertiesGuid) && size >= kFilePropertiesSize) {
      const std::uint64_t least = ReadLe(head, at + kMinPacketSizeAt, 4);
      if (least == ReadLe(head, at + kMaxPacketSizeAt, 4)) packetSize = least;
    }
    at += static_cast<std::size_t>(size);
  }
  if (packetSize == 0) return fileSize;
  const std::uint64_t first = headerSize + kDataObjectHeaderSize;
  // A finished file states its data's size (an index may follow); a cut one
  // states only the data object's own header.
  std::uint64_t dataEnd = fileSize;
  const std::uint64_t dataSize = ReadLe(head, headerSize + kObjectSizeAt, 8);
  if (dataSize > kDataObjectHeaderSize && headerSize + dataSize <= fileSize) dataEnd = headerSize + dataSize;
  return first + (dataEnd - first) / packetSize * packetSize;
}

// The broken file as the demuxer reads it: through a descriptor of its own,
// and only up to its last whole data packet.
class LimitedSource {
 public:
  LimitedSource() = default;
  LimitedSource(const LimitedSource&) = delete;
  LimitedSource& operator=(const LimitedSource&) = delete;
  ~LimitedSource() {
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // Empty, or why the file cannot be read.
  std::string Open(const fs::path& file, std::uint64_t fileSize) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return std::system_category().message(errno);
    limit_ = static_cast<std::int64_t>(WholePacketsEnd(fd_, fileSize));
    constexpr int kBufferBytes = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer)
      io_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &LimitedSource::Read, nullptr,
                               &LimitedSource::Seek);
    if (!io_) {
      av_free(buffer);
      return "out of memory";
    }
    return {};
  }

  [[nodiscard]] AVIOContext* Io() const { return io_; }

 private:
  static int Read(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<LimitedSource*>(opaque);
    const std::int64_t left = self->limit_ - self->at_;
    if (left <= 0) return AVERROR_EOF;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, left));
    ssize_t n = 0;
    do n = ::pread(self->fd_, data, wanted, static_cast<off_t>(self->at_));
    while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    self->at_ += n;
    return static_cast<int>(n);
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<LimitedSource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return self->limit_;
    std::int64_t at = offset;
    if (whence == SEEK_CUR) at += self->at_;
    if (whence == SEEK_END) at += self->limit_;
    if (at < 0) return AVERROR(EINVAL);
    self->at_ = at;
    return at;
  }

  int fd_ = -1;
  std::int64_t limit_ = 0;
  std::int64_t at_ = 0;
  AVIOContext* io_ = nullptr;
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

  LimitedSource source;
  if (const std::string reason = source.Open(broken, size); !reason.empty())
    return Failure("cannot read " + Quoted(broken) + ": " + reason);
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return Failure("out of memory");
  raw->pb = source.Io();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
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
