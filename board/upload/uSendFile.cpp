/*
 * Converts upload packets to bytes and back, and drives one connection from connect to close in a
 * single loop. Each pass first takes the requests left under FLock, then waits up to 50 ms for a
 * packet and acts on its command. A file moves from FTransmit (requested) to FArmed (announced),
 * is written when the server answers, and then awaits its receipt. Results reach the window
 * through Post in the order they happened.
 */
#include "board/upload/uSendFile.h"

#include "platform/TcpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace veltra {

using platform::TTcpClient;
using platform::TTcpStatus;

namespace {

// How long one wait for a packet lasts before the requests are looked at.
constexpr int kSliceMs = 50;

}  // namespace

// Byte 0 is the command, bytes 1 to 4 the value with its low byte first, and the text starts at
// byte 5. Value 1000 becomes E8 03 00 00 and "A" becomes 41 00. With at most 254 units, bytes 513
// and 514 stay zero as the end mark.
std::optional<TUploadBytes> EncodeUploadPacket(std::uint8_t command, std::int32_t value, std::u16string_view text) {
  if (text.size() > kUploadMaxTextUnits) return std::nullopt;
  TUploadBytes bytes{};
  bytes[0] = command;
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[5 + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    bytes[6 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return bytes;
}

// The reverse of EncodeUploadPacket. A text without an end mark is read up to all 255 units and no
// further.
TUploadPacket DecodeUploadPacket(std::span<const std::uint8_t, kUploadPacketSize> bytes) {
  TUploadPacket p;
  p.Command = bytes[0];
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[1 + i]) << (8 * i);
  p.Value = static_cast<std::int32_t>(v);
  for (std::size_t i = 0; i < kUploadTextUnits; ++i) {
    const auto unit = static_cast<char16_t>(bytes[5 + 2 * i] | (bytes[6 + 2 * i] << 8));
    if (unit == 0) break;
    p.Text.push_back(unit);
  }
  return p;
}

// High byte first, the opposite of the packet's value field: 1000 becomes 00 00 03 E8.
std::array<std::uint8_t, 4> UploadFileCount(std::uint32_t count) {
  return {static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
          static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
}

// Later separators stay in the name: "7;Maths;A" gives "7" and "Maths;A".
std::optional<std::pair<std::u16string, std::u16string>> SplitSubject(std::u16string_view text) {
  const auto at = text.find(u';');
  if (at == std::u16string_view::npos) return std::nullopt;
  return std::pair{std::u16string(text.substr(0, at)), std::u16string(text.substr(at + 1))};
}

// For "a.vlt", "7", "Sums" and no description the text is "a.vlt;7;Sums;Sums".
std::u16string FileInfoText(std::u16string_view fileName, std::u16string_view subjectId, std::u16string_view title,
                            std::u16string_view description) {
  std::u16string t(fileName);
  t += u';';
  t += subjectId;
  t += u';';
  t += title;
  t += u';';
  t += description.empty() ? title : description;
  return t;
}

TSendFile::TSendFile(std::string host, std::uint16_t port, std::u16string loginText, TUploadTimeouts timeouts,
                     TEvents events, QObject* receiver)
    : FHost(std::move(host)),
      FPort(port),
      FLoginText(std::move(loginText)),
      FTimeouts(timeouts),
      FEvents(std::move(events)),
      FReceiver(receiver) {}

// The thread uses this object's members, so it must have ended before they are destroyed.
TSendFile::~TSendFile() {
  Logout();
  wait();
}

// Only leaves the request for the loop, which looks for it between two waits. A second call before
// then replaces the first.
void TSendFile::Transmit(std::filesystem::path file, std::int64_t size, std::u16string infoText) {
  std::lock_guard lock(FLock);
  FTransmit = TPending{std::move(file), size, std::move(infoText)};
}

// The flag stops the loop between calls, and Cancel interrupts a call that is waiting. The lock
// keeps FClient valid meanwhile, since run clears it under the same lock before the client is
// destroyed.
void TSendFile::Logout() {
  std::lock_guard lock(FLock);
  FStop = true;
  if (FClient) FClient->Cancel();
}

// Queued, so the reader never waits for the window, which may itself be waiting for the reader to
// end. An event without a handler is skipped.
void TSendFile::Post(std::function<void()> f) {
  if (!f) return;
  QMetaObject::invokeMethod(FReceiver, std::move(f), Qt::QueuedConnection);
}

bool TSendFile::SendPacket(TTcpClient& tcp, std::uint8_t command, std::int32_t value, std::u16string_view text) {
  const auto bytes = EncodeUploadPacket(command, value, text);
  return bytes && tcp.Write(*bytes, FTimeouts.ReadMs) == TTcpStatus::Ok;
}

void TSendFile::run() {
  TTcpClient tcp;
  {
    // Checking the flag and publishing the client under one lock leaves no gap: a Logout is either
    // seen here or finds the client to cancel.
    std::lock_guard lock(FLock);
    if (FStop) {
      Post([f = FEvents.Connected] { f(false); });
      return;
    }
    FClient = &tcp;
  }
  // Declared after tcp, so it is destroyed first, and FClient is null before the client goes on
  // every way out.
  struct TForget {
    TSendFile& t;
    ~TForget() {
      std::lock_guard lock(t.FLock);
      t.FClient = nullptr;
    }
  } forget{*this};

  const TTcpStatus connected = tcp.Connect(FHost, FPort, FTimeouts.ConnectMs);
  if (connected != TTcpStatus::Ok) {
    // A connect the window gave up itself needs no message.
    if (connected != TTcpStatus::Cancelled) Post([f = FEvents.Connected] { if (f) f(false); });
    return;
  }
  Post([f = FEvents.Connected] { if (f) f(true); });

  auto fail = [this](TUploadFailure why) { Post([f = FEvents.Failed, why] { if (f) f(why); }); };
  bool awaitingReceipt = false;
  QElapsedTimer receiptClock, partialClock;
  bool partial = false;
  bool ok = SendPacket(tcp, ucLogin, 0, FLoginText);
  while (ok) {
    std::optional<TPending> armed;
    {
      // Held only to take the request, not during network calls, so the window's thread is not
      // kept waiting for the network.
      std::lock_guard lock(FLock);
      if (FStop) break;
      if (FTransmit) {
        armed = std::move(FTransmit);
        // An optional that was moved from still holds a value; without the reset the next pass
        // would announce an emptied request.
        FTransmit.reset();
      }
    }
    if (armed) {
      if (!SendPacket(tcp, ucFileInfo, 0, armed->Info)) break;
      // The file goes when the server answers this announcement; an earlier
      // one is replaced.
      FArmed = std::move(armed);
    }

    TUploadBytes buffer{};
    const TTcpStatus st = tcp.ReadExact(buffer, kSliceMs);
    if (st == TTcpStatus::Timeout) {
      // Bytes of a packet begun stay buffered; a packet that stops halfway
      // for longer than the read time-out means the link is gone.
      if (tcp.Buffered() > 0) {
        // The clock starts at the first wait that ends with part of a packet, and further bytes do
        // not restart it. With ReadMs at 5000, a packet that only trickles in is given up after
        // about 5 seconds.
        if (!partial) {
          partial = true;
          partialClock.start();
        } else if (partialClock.elapsed() > FTimeouts.ReadMs) {
          fail(awaitingReceipt ? TUploadFailure::LinkLost : TUploadFailure::PacketCut);
          break;
        }
      } else {
        partial = false;
      }
      if (awaitingReceipt && receiptClock.elapsed() > FTimeouts.ConfirmMs) {
        fail(TUploadFailure::NotConfirmed);
        break;
      }
      continue;
    }
    partial = false;
    if (st != TTcpStatus::Ok) {
      // A link that ends between packets ends the login as a logout does; one
      // that ends with a packet begun was cut, and the teacher hears why.
      if (st != TTcpStatus::Cancelled) {
        if (awaitingReceipt)
          fail(TUploadFailure::LinkLost);
        else if (tcp.Buffered() > 0)
          fail(TUploadFailure::PacketCut);
      }
      break;
    }

    const TUploadPacket p = DecodeUploadPacket(buffer);
    switch (p.Command) {
      case ucLoginAccepted:
        Post([f = FEvents.Welcome, t = p.Text] { if (f) f(t); });
        // The subject list is sent only on request; the answer is ucSubjects to empty the old
        // list, then one ucAddSubject for each subject.
        ok = SendPacket(tcp, ucSubjects, 0, u"");
        break;
      case ucLoginRefused:
        tcp.Close();
        Post(FEvents.LoginRefused);
        ok = false;
        break;
      case ucSubjects:
        Post(FEvents.ClearSubjects);
        break;
      case ucAddSubject:
        // A subject without an id cannot be chosen: the lists stay parallel.
        if (auto s = SplitSubject(p.Text))
          Post([f = FEvents.AddSubject, s = std::move(*s)] { if (f) f(s.first, s.second); });
        break;
      case ucFileInfo: {
        // Only an announcement of ours is answered, with what it announced.
        if (!FArmed || awaitingReceipt) break;
        const TPending file = std::move(*FArmed);
        FArmed.reset();
        std::error_code ec;
        const auto size = std::filesystem::file_size(file.File, ec);
        QFile probe(QString::fromStdString(file.File.string()));
        // The file may have changed since it was announced. A larger one passes, as only the
        // announced size is sent; a smaller one is turned down before the server is told a length,
        // so the link can stay.
        if (ec || static_cast<std::int64_t>(size) < file.Size || !probe.open(QIODevice::ReadOnly)) {
          fail(TUploadFailure::Unreadable);
          break;
        }
        probe.close();
        // Not .u16string(), which throws on a name that is not UTF-8.
        const std::u16string name = QString::fromStdString(file.File.filename().string()).toStdU16String();
        const auto count = UploadFileCount(static_cast<std::uint32_t>(file.Size));
        Post([f = FEvents.WorkBegin, n = file.Size] { if (f) f(n); });
        // Three parts go out in order: the packet with size and name, the 4-byte count, then the
        // bytes. Each is sent only if the one before succeeded.
        TTcpStatus w = SendPacket(tcp, ucFile, static_cast<std::int32_t>(file.Size), name) ? TTcpStatus::Ok
                                                                                            : TTcpStatus::Closed;
        if (w == TTcpStatus::Ok) w = tcp.Write(count, FTimeouts.ReadMs);
        if (w == TTcpStatus::Ok)
          w = tcp.WriteFile(file.File, file.Size, FTimeouts.ReadMs,
                            [this](std::int64_t done) { Post([f = FEvents.Work, done] { if (f) f(done); }); });
        Post(FEvents.WorkEnd);
        if (w == TTcpStatus::Ok) {
          // The receipt clock starts after the last byte, so a long transfer does not use up
          // ConfirmMs.
          awaitingReceipt = true;
          receiptClock.start();
          break;
        }
        // The server was told a length that will not come: the link ends.
        if (w == TTcpStatus::FileShort || w == TTcpStatus::FileError)
          fail(TUploadFailure::Unreadable);
        else if (w != TTcpStatus::Cancelled)
          fail(TUploadFailure::LinkLost);
        ok = false;
        break;
      }
      case ucFileReceived:
        // A receipt that nothing is waiting for is ignored, so Done is posted once for each file
        // written.
        if (awaitingReceipt) {
          awaitingReceipt = false;
          Post(FEvents.Done);
        }
        break;
      default:
        break;
    }
  }
  // Each way out of the loop ends here, so a connect that succeeded is followed by one
  // Disconnected, after any failure event.
  tcp.Close();
  Post(FEvents.Disconnected);
}

}  // namespace veltra
