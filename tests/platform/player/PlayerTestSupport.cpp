/*
 * Supplies the player tests with sample media, a control without picture or sound output, a log of
 * its events and a small HTTP server. The samples are made by ffmpeg when first asked for and then
 * shared by the whole process, so a test that changes or deletes one must work on a copy. An
 * EventLog has to be attached before the open whose events it should hold. Both the log and the
 * server depend on the event loop: nothing is recorded or answered unless the test lets it run.
 */
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>

#include "support/TestSupport.h"

namespace veltra::test {
namespace {

// Runs ffmpeg with the output path last, where it expects it, and waits up to 60 seconds. A
// failure is recorded in the running test, but the path is returned all the same; the callers keep
// it, so a failed sample is not tried again in this process.
std::filesystem::path MakeMedia(const std::string& name, const QStringList& arguments) {
  const auto file = FreshDir("player-media-" + name) / name;
  QProcess ffmpeg;
  QStringList all{"-v", "error", "-y"};
  all << arguments << QString::fromStdString(file.string());
  ffmpeg.start("ffmpeg", all);
  const bool done = ffmpeg.waitForFinished(60000);
  EXPECT_TRUE(done && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  return file;
}

QString Seconds() {
  return QString::number(kSampleSeconds);
}

}  // namespace

// The static is set on the first call, and the reference stays valid until the process ends. The
// other samples work the same way.
const std::filesystem::path& SampleWmaFile() {
  static const auto file = MakeMedia(
      "tone.wma", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + Seconds(), "-ac",
                   "2", "-c:a", "wmav2", "-b:a", "64k"});
  return file;
}

const std::filesystem::path& LongSampleWma() {
  static const auto file = MakeMedia("long-tone.wma", {"-f", "lavfi", "-i",
                                                       "sine=frequency=440:sample_rate=44100:duration=" +
                                                           QString::number(kLongSampleSeconds),
                                                       "-ac", "2", "-c:a", "wmav2", "-b:a", "64k"});
  return file;
}

// A test picture at 25 frames a second, one every 40 ms, together with a tone of the same length,
// so both kinds of stream are present.
const std::filesystem::path& SampleWmvFile() {
  static const auto file = MakeMedia(
      "picture.wmv",
      {"-f", "lavfi", "-i",
       QString("testsrc=size=%1x%2:rate=25:duration=%3").arg(kSampleWidth).arg(kSampleHeight).arg(Seconds()),
       "-f", "lavfi", "-i", "sine=duration=" + Seconds(), "-c:v", "wmv2", "-b:v", "500k", "-c:a", "wmav2",
       "-ac", "2"});
  return file;
}

// Null outputs need neither a display nor a sound device, and the playback clock still runs with
// them.
std::unique_ptr<platform::TWindowsMediaPlayer> HeadlessPlayer() {
  platform::TMediaPlayerOptions options;
  options.videoOutput = "null";
  options.audioOutput = "null";
  auto player = std::make_unique<platform::TWindowsMediaPlayer>(nullptr, options);
  EXPECT_TRUE(player->Available());
  return player;
}

// Writes each state as the number of its enum value. The handlers hold this log's address, so it
// must stay in place while events can still be delivered. A test may set its own handler
// afterwards, which then has to do the logging for that event.
void EventLog::Attach(platform::TWindowsMediaPlayer& player) {
  player.SetOnOpenStateChange(
      [this](platform::TOpenState s) { events.push_back("open " + std::to_string(static_cast<int>(s))); });
  player.SetOnPlayStateChange(
      [this](platform::TPlayState s) { events.push_back("play " + std::to_string(static_cast<int>(s))); });
  player.SetOnEndOfStream([this] { events.push_back("end"); });
  player.SetOnBuffering([this](bool start) { events.push_back(start ? "buffering 1" : "buffering 0"); });
}

int EventLog::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// Gives -1 for a missing event, which sorts before every real index; an order check therefore
// needs a check that the earlier event came.
int EventLog::IndexOf(const std::string& event) const {
  const auto it = std::find(events.begin(), events.end(), event);
  return it == events.end() ? -1 : static_cast<int>(it - events.begin());
}

// The blank in the prefix matters: "play 10" gives 10, while a test's own entry such as "playing
// early" is passed over and never reaches stoi.
std::vector<int> EventLog::PlayStates() const {
  std::vector<int> states;
  for (const auto& e : events)
    if (e.rfind("play ", 0) == 0) states.push_back(std::stoi(e.substr(5)));
  return states;
}

// SetURL moves the state to transitioning at once, so the ready state of a medium opened before is
// not mistaken for the new one. False means a refused address or no ready state within 10 seconds.
bool OpenAndWaitReady(platform::TWindowsMediaPlayer& player, const std::filesystem::path& file) {
  if (!player.SetURL(QString::fromStdString(file.string()))) return false;
  return WaitUntil([&] { return player.playState() == platform::TPlayState::psReady; }, 10000);
}

LoopbackFileServer::LoopbackFileServer(QByteArray body) : body_(std::move(body)) {
  // Port 0 lets the system pick a free one; Url reads it back.
  EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QString LoopbackFileServer::Url(const QString& path) const {
  // The path is filled in last, so a percent sign in it is not taken for a place marker.
  return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackFileServer::Serve(QTcpSocket* socket) {
  // A request may arrive in pieces, so what has come so far is kept on the socket until the blank
  // line that ends the header.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  if (!request.contains("\r\n\r\n")) return;
  // Cleared so that later bytes do not count this request a second time.
  socket->setProperty("request", QByteArray());
  ++requests_;

  qsizetype from = 0;
  static const QRegularExpression range("\\r\\nRange:\\s*bytes=(\\d+)-",
                                        QRegularExpression::CaseInsensitiveOption);
  const auto match = range.match(QString::fromLatin1(request));
  const bool partial = match.hasMatch();
  // With a body of 1000 bytes, "bytes=200-" gives from = 200, a part of 800 bytes and the header
  // "bytes 200-999/1000".
  if (partial) from = std::min<qsizetype>(match.captured(1).toLongLong(), body_.size());
  const QByteArray part = body_.mid(from);

  QByteArray head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  head += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
  head += "Content-Length: " + QByteArray::number(part.size()) + "\r\n";
  if (partial)
    head += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(body_.size() - 1) +
            "/" + QByteArray::number(body_.size()) + "\r\n";
  socket->write(head + "\r\n");
  // HEAD gets the same header, length included, but no body.
  if (!request.startsWith("HEAD ")) socket->write(part);
  // Qt closes the connection only after the written bytes have gone out.
  socket->disconnectFromHost();
}

}  // namespace veltra::test
