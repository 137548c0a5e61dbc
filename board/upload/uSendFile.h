// uSendFile: the contents upload's wire format and its connection thread.
//
// Every message either way is one 515-byte packet: a command byte, a
// little-endian 32-bit value and 255 UTF-16LE units of text. TSendFile owns
// the connection for one login: it connects, logs in, reads the server's
// packets and answers them, and writes the file when the server is ready
// for it. It is the connection's only writer: the window asks it to send
// (Transmit) and to stop (Logout, Cancel); what the window shows reaches it
// through the events, run on the window's thread.
#pragma once

#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace veltra {

namespace platform {
class TTcpClient;
}

constexpr std::size_t kUploadPacketSize = 515;
constexpr std::size_t kUploadTextUnits = 255;
// The last unit is the text's end mark.
constexpr std::size_t kUploadMaxTextUnits = kUploadTextUnits - 1;
// The value and the file stream's count are 32-bit signed.
constexpr std::int64_t kUploadMaxFileSize = 0x7FFFFFFF;

enum TUploadCommand : std::uint8_t {
  ucLogin = 3,
  ucLoginAccepted = 4,
  ucLoginRefused = 5,
  ucSubjects = 6,  // board: send the list; server: empty it
  ucAddSubject = 7,
  ucFileInfo = 8,  // board: what comes; server: ready for it
  ucFile = 10,
  ucFileReceived = 11,
};

using TUploadBytes = std::array<std::uint8_t, kUploadPacketSize>;

struct TUploadPacket {
  std::uint8_t Command = 0;
  std::int32_t Value = 0;
  std::u16string Text;  // up to the first NUL unit, or all 255 units
};

// The zero-filled packet; nothing when the text has more than 254 units.
[[nodiscard]] std::optional<TUploadBytes> EncodeUploadPacket(std::uint8_t command, std::int32_t value,
                                                             std::u16string_view text);
[[nodiscard]] TUploadPacket DecodeUploadPacket(std::span<const std::uint8_t, kUploadPacketSize> bytes);
// The count before the file's bytes, in network byte order.
[[nodiscard]] std::array<std::uint8_t, 4> UploadFileCount(std::uint32_t count);
// A subject text split at its first ";": id and name; nothing without ";".
[[nodiscard]] std::optional<std::pair<std::u16string, std::u16string>> SplitSubject(std::u16string_view text);
// The text announcing a file: name, subject id, title, and the description,
// or the title again when the description is empty.
[[nodiscard]] std::u16string FileInfoText(std::u16string_view fileName, std::u16string_view subjectId,
                                          std::u16string_view title, std::u16string_view description);

// Why an upload failed, for the window's message.
enum class TUploadFailure {
  Unreadable,      // the file could not be opened or has shrunk below its announced size
  LinkLost,        // the connection ended or stalled while the file went or was awaited
  NotConfirmed,    // the server did not confirm the file in time
  PacketCut,       // the server stopped (closed or went quiet) in the middle of a packet
};

struct TUploadTimeouts {
  int ConnectMs = 10000;
  int ReadMs = 5000;     // a packet begun must be complete within this; a send must progress
  int ConfirmMs = 60000;  // the server's receipt after the last byte
};

class TSendFile : public QThread {
 public:
  // Each runs on the thread of the receiver given to the constructor.
  struct TEvents {
    std::function<void(bool)> Connected;  // the outcome of the connect
    std::function<void()> Disconnected;   // after a connect that succeeded
    std::function<void(std::u16string)> Welcome;
    std::function<void()> LoginRefused;
    std::function<void()> ClearSubjects;
    std::function<void(std::u16string, std::u16string)> AddSubject;
    std::function<void(std::int64_t)> WorkBegin;
    std::function<void(std::int64_t)> Work;
    std::function<void()> WorkEnd;
    std::function<void()> Done;
    std::function<void(TUploadFailure)> Failed;
  };

  TSendFile(std::string host, std::uint16_t port, std::u16string loginText, TUploadTimeouts timeouts,
            TEvents events, QObject* receiver);
  ~TSendFile() override;

  // Announces the file (packet 8); it is sent when the server answers.
  // The path and size are those given here.
  void Transmit(std::filesystem::path file, std::int64_t size, std::u16string infoText);
  // Closes the connection; the thread ends soon after.
  void Logout();

 protected:
  void run() override;

 private:
  void Post(std::function<void()> f);
  bool SendPacket(platform::TTcpClient& tcp, std::uint8_t command, std::int32_t value, std::u16string_view text);

  std::string FHost;
  std::uint16_t FPort;
  std::u16string FLoginText;
  TUploadTimeouts FTimeouts;
  TEvents FEvents;
  QObject* FReceiver;

  // Guards the requests below and the client pointer, which the window's
  // thread reaches only to cancel the running call.
  std::mutex FLock;
  bool FStop = false;
  struct TPending {
    std::filesystem::path File;
    std::int64_t Size = 0;
    std::u16string Info;
  };
  std::optional<TPending> FTransmit;
  platform::TTcpClient* FClient = nullptr;
  // The announcement sent and not yet answered (the thread's own).
  std::optional<TPending> FArmed;
};

}  // namespace veltra
