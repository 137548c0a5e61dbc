/*
 * Runs a TCP connection with blocking calls on top of a Qt socket, giving back a status for each
 * connect, read and write. Connect comes first; the other transfers return Closed when the socket
 * is not connected and they would have to wait or write. Long waits are cut into short slices,
 * between which the shared cancel flag, the socket state and the clock are looked at. Both write
 * paths queue data in the socket and rely on Flush to push it out.
 */
#include "platform/TcpClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace veltra::platform {

namespace {

// Waits are cut into slices so that a Cancel is seen soon.
constexpr int kSliceMs = 20;
// Pieces queued in the socket before the next is read from the file.
constexpr std::int64_t kQueuedPieces = 4;

}  // namespace

struct TTcpClient::TImpl {
  QTcpSocket Socket;
};

TTcpClient::TTcpClient() : impl_(std::make_unique<TImpl>()) {}

TTcpClient::~TTcpClient() { Close(); }

// Only sets the flag and leaves the socket alone. The call that is waiting finds it at its next
// slice and aborts the socket itself. Close and Connect do not clear it, so a later Connect
// returns Cancelled at once.
void TTcpClient::Cancel() { cancelled_.store(true); }

bool TTcpClient::IsOpen() const { return impl_->Socket.state() == QAbstractSocket::ConnectedState; }

// Aborting drops whatever is still queued for sending, so data that must go out has to be flushed
// first.
void TTcpClient::Close() {
  if (impl_->Socket.state() != QAbstractSocket::UnconnectedState) impl_->Socket.abort();
}

std::int64_t TTcpClient::Buffered() const { return impl_->Socket.bytesAvailable(); }

TTcpStatus TTcpClient::Connect(const std::string& host, std::uint16_t port, int timeoutMs) {
  Close();
  if (cancelled_.load()) return TTcpStatus::Cancelled;
  QElapsedTimer clock;
  clock.start();
  QHostAddress address;
  // An IPv4 literal skips the name look-up. Anything else is resolved, and the first IPv4 address
  // is taken; the look-up's time counts against timeoutMs, since the clock already runs.
  if (!address.setAddress(QString::fromStdString(host)) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    address.clear();
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    for (const QHostAddress& a : info.addresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        address = a;
        break;
      }
    if (address.isNull()) return TTcpStatus::Refused;
  }
  QTcpSocket& s = impl_->Socket;
  // A wait for the connect that times out gives the attempt up, so the
  // connect is awaited in this thread's own loop, which also hears Cancel.
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kSliceMs);
  QObject::connect(&s, &QTcpSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(&s, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (cancelled_.load() || clock.elapsed() >= timeoutMs) loop.quit();
  });
  tick.start();
  s.connectToHost(address, port);
  // The state may already be settled here. A quit sent before exec() is lost, and the loop would
  // then run until the tick saw the timeout.
  if (s.state() != QAbstractSocket::ConnectedState && s.state() != QAbstractSocket::UnconnectedState) loop.exec();
  tick.stop();
  QObject::disconnect(&s, nullptr, &loop, nullptr);
  if (s.state() != QAbstractSocket::ConnectedState) {
    const bool cancelled = cancelled_.load();
    // Read before abort(), which makes every socket unconnected: a timeout would then look like a
    // refusal.
    const bool refused = s.state() == QAbstractSocket::UnconnectedState;
    s.abort();
    if (cancelled) return TTcpStatus::Cancelled;
    return refused ? TTcpStatus::Refused : TTcpStatus::Timeout;
  }
  // Packets go out as written, not gathered behind the next one.
  s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  return TTcpStatus::Ok;
}

// Nothing is taken from the socket until the whole amount has arrived, so after a Timeout the
// partial data stays buffered and a later call can still read it.
TTcpStatus TTcpClient::ReadExact(std::span<std::uint8_t> out, int timeoutMs) {
  QTcpSocket& s = impl_->Socket;
  QElapsedTimer clock;
  clock.start();
  while (s.bytesAvailable() < static_cast<qint64>(out.size())) {
    if (cancelled_.load()) {
      s.abort();
      return TTcpStatus::Cancelled;
    }
    if (s.state() != QAbstractSocket::ConnectedState) return TTcpStatus::Closed;
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return TTcpStatus::Timeout;
    s.waitForReadyRead(static_cast<int>(std::min<qint64>(left, kSliceMs)));
  }
  const qint64 got = s.read(reinterpret_cast<char*>(out.data()), static_cast<qint64>(out.size()));
  return got == static_cast<qint64>(out.size()) ? TTcpStatus::Ok : TTcpStatus::Closed;
}

// Waits until at most `leave` bytes are queued. The timeout limits a stall, not the whole
// transfer: with 5000 ms, a minute-long send goes through as long as the queue shrinks at least
// once every five seconds.
TTcpStatus TTcpClient::Flush(std::int64_t leave, int timeoutMs) {
  QTcpSocket& s = impl_->Socket;
  QElapsedTimer stalled;
  stalled.start();
  qint64 last = s.bytesToWrite();
  while (s.bytesToWrite() > leave) {
    if (cancelled_.load()) {
      s.abort();
      return TTcpStatus::Cancelled;
    }
    if (s.state() != QAbstractSocket::ConnectedState) return TTcpStatus::Closed;
    if (stalled.elapsed() >= timeoutMs) return TTcpStatus::Timeout;
    s.waitForBytesWritten(kSliceMs);
    if (s.bytesToWrite() < last) {
      last = s.bytesToWrite();
      stalled.restart();
    }
  }
  return TTcpStatus::Ok;
}

TTcpStatus TTcpClient::Write(std::span<const std::uint8_t> bytes, int timeoutMs) {
  QTcpSocket& s = impl_->Socket;
  if (cancelled_.load()) {
    s.abort();
    return TTcpStatus::Cancelled;
  }
  if (s.state() != QAbstractSocket::ConnectedState) return TTcpStatus::Closed;
  if (s.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size()))
    return TTcpStatus::Closed;
  // Ok means the socket's queue is empty, not that the peer has read the data.
  return Flush(0, timeoutMs);
}

TTcpStatus TTcpClient::WriteFile(const std::filesystem::path& file, std::int64_t count, int stallMs,
                                 const TProgress& progress) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return TTcpStatus::FileError;
  QTcpSocket& s = impl_->Socket;
  std::vector<char> piece(static_cast<std::size_t>(PieceSize));
  std::int64_t done = 0;
  while (done < count) {
    const qint64 want = std::min<std::int64_t>(PieceSize, count - done);
    const qint64 got = in.read(piece.data(), want);
    if (got < 0) return TTcpStatus::FileError;
    // The file ended before `count` bytes. Pieces queued earlier are not taken back, so the peer
    // may already hold part of the data.
    if (got == 0) return TTcpStatus::FileShort;
    // Room is made before the piece is added: at most three pieces may remain, so the queue holds
    // no more than four and a large file does not pile up in memory.
    if (const TTcpStatus st = Flush((kQueuedPieces - 1) * PieceSize, stallMs); st != TTcpStatus::Ok) return st;
    if (s.write(piece.data(), got) != got) return TTcpStatus::Closed;
    done += got;
    // Counts bytes handed to the socket, which can run ahead of those sent by the queued pieces;
    // the last Flush waits for them.
    if (progress) progress(done);
  }
  return Flush(0, stallMs);
}

}  // namespace veltra::platform
