// What the screen encoder's tests share: the library loaded from the
// program folder by its file name with its four entry points looked up by
// name, as the board does, and a look into a recorded file through FFmpeg's
// own demuxer.
#pragma once

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace veltra::test {

class TFramegrabLibrary {
 public:
  TFramegrabLibrary() {
    handle_ = ::dlopen((BinDir() / "libFramegrab.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      error_ = ::dlerror();
      return;
    }
    StartEnc = reinterpret_cast<int (*)(const char*, int)>(::dlsym(handle_, "StartEnc"));
    PauseEnc = reinterpret_cast<void (*)()>(::dlsym(handle_, "PauseEnc"));
    ResumeEnc = reinterpret_cast<void (*)()>(::dlsym(handle_, "ResumeEnc"));
    EndEnc = reinterpret_cast<void (*)()>(::dlsym(handle_, "EndEnc"));
  }
  ~TFramegrabLibrary() {
    if (handle_) ::dlclose(handle_);
  }
  TFramegrabLibrary(const TFramegrabLibrary&) = delete;
  TFramegrabLibrary& operator=(const TFramegrabLibrary&) = delete;

  [[nodiscard]] bool Loaded() const { return StartEnc && PauseEnc && ResumeEnc && EndEnc; }
  [[nodiscard]] const std::string& Error() const { return error_; }

  int (*StartEnc)(const char*, int) = nullptr;
  void (*PauseEnc)() = nullptr;
  void (*ResumeEnc)() = nullptr;
  void (*EndEnc)() = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// What a player finds in a recorded file.
struct TRecordedFile {
  bool Opened = false;
  std::string Format;
  std::string VideoCodec, AudioCodec;
  int Width = 0, Height = 0;
  double FrameRate = 0;  // of the video stream
  double Duration = 0;   // seconds, as the container says
  int VideoFrames = 0;   // video packets read through to the end
  int DecodedFrames = 0;  // video frames that decode
};

inline TRecordedFile ProbeRecording(const std::filesystem::path& file) {
  TRecordedFile r;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return r;
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return r;
  }
  r.Opened = true;
  r.Format = format->iformat->name;
  r.Duration = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0;
  int video = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
      video = static_cast<int>(i);
      r.VideoCodec = avcodec_get_name(p->codec_id);
      r.Width = p->width;
      r.Height = p->height;
      const AVRational rate = format->streams[i]->avg_frame_rate.num ? format->streams[i]->avg_frame_rate
                                                                     : format->streams[i]->r_frame_rate;
      r.FrameRate = rate.den ? av_q2d(rate) : 0;
    }
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && r.AudioCodec.empty()) r.AudioCodec = avcodec_get_name(p->codec_id);
  }
  AVCodecContext* decoder = nullptr;
  if (video >= 0) {
    const AVCodec* codec = avcodec_find_decoder(format->streams[video]->codecpar->codec_id);
    decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && (avcodec_parameters_to_context(decoder, format->streams[video]->codecpar) < 0 ||
                    avcodec_open2(decoder, codec, nullptr) < 0))
      avcodec_free_context(&decoder);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (decoder && avcodec_receive_frame(decoder, frame) >= 0) {
      ++r.DecodedFrames;
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      ++r.VideoFrames;
      if (decoder && avcodec_send_packet(decoder, packet) >= 0) drain();
    }
    av_packet_unref(packet);
  }
  if (decoder) {
    avcodec_send_packet(decoder, nullptr);
    drain();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return r;
}

// The names in a folder, to see that nothing was left behind.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace veltra::test
