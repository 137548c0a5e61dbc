// Helpers of the media-player control tests: short media files made with the
// FFmpeg command-line program, a recorder of the control's events, and a
// small HTTP server on the loopback address that serves one file.
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaPlayer.h"

class QTcpSocket;

namespace veltra::test {

// Media of about two seconds, made once per test process: a sine tone as
// WMA v2 in ASF, and a 320x240 test picture with the tone as WMV. (Named
// apart from the shared fixtures' samples: two functions of one name would
// make the link depend on which library member the linker happens to take.)
const std::filesystem::path& SampleWmaFile();
const std::filesystem::path& SampleWmvFile();
constexpr double kSampleSeconds = 2.0;
// The same tone lasting kLongSampleSeconds, for tests that play on after
// something happened mid-way.
const std::filesystem::path& LongSampleWma();
constexpr double kLongSampleSeconds = 10.0;
constexpr int kSampleWidth = 320;
constexpr int kSampleHeight = 240;

// A control that plays headless.
std::unique_ptr<platform::TWindowsMediaPlayer> HeadlessPlayer();

// Every event of one control, in the order of delivery: "open 13",
// "play 10", "end", "buffering 1".
struct EventLog {
  std::vector<std::string> events;
  void Attach(platform::TWindowsMediaPlayer& player);
  int Count(const std::string& event) const;
  // Position of the first occurrence; -1 when absent.
  int IndexOf(const std::string& event) const;
  // The play-state events alone, as numbers.
  std::vector<int> PlayStates() const;
};

// Sets the URL and runs the event loop until the control reports ready.
[[nodiscard]] bool OpenAndWaitReady(platform::TWindowsMediaPlayer& player, const std::filesystem::path& file);

// Serves one file at every path, with byte ranges, on 127.0.0.1.
class LoopbackFileServer {
 public:
  explicit LoopbackFileServer(QByteArray body);
  QString Url(const QString& path) const;
  int Requests() const { return requests_; }

 private:
  void Serve(QTcpSocket* socket);
  QTcpServer server_;
  QByteArray body_;
  int requests_ = 0;
};

}  // namespace veltra::test
