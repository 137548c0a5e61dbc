#include "platform/ProcessBus.h"

#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltra::platform {

namespace {

constexpr int kConnectTimeoutMs = 1000;
// A sent message waits for its handler, which may ask the user a question.
constexpr int kSendTimeoutMs = 120000;
constexpr int kShortTimeoutMs = 3000;

std::filesystem::path SocketPathOf(const std::filesystem::path& folder, std::uint32_t pid) {
  return folder / (std::to_string(pid) + ".sock");
}

bool ProcessAlive(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

QByteArray Frame(const QByteArray& payload) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setVersion(QDataStream::Qt_6_4);
  s << payload;
  return out;
}

// The server of this process, when it listens; a sender waiting for its
// reply serves through it the requests addressed to this process meanwhile.
class BusServer;
BusServer* ListeningServer();
void ServeWhileWaiting(int socketFd, int timeoutMs);

// The connections of the application's thread to other processes, one per
// process, kept open so that the messages of this process reach each
// receiver in the order they were sent. A connection in use by a waiting
// exchange is busy: a message sent from a handler served meanwhile takes a
// connection of its own.
struct TConnection {
  std::unique_ptr<QLocalSocket> socket;
  bool busy = false;
};
std::map<std::uint32_t, TConnection>& Connections() {
  // Never destroyed at exit, when the application object is already gone.
  static auto* connections = new std::map<std::uint32_t, TConnection>;
  return *connections;
}

bool OnApplicationThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A kept connection that the receiver closed, or that holds bytes no one
// asked for (a reply that came after its time-out), is not used again.
bool Usable(QLocalSocket& socket) {
  if (socket.state() != QLocalSocket::ConnectedState || socket.bytesAvailable() > 0) return false;
  pollfd fd{static_cast<int>(socket.socketDescriptor()), POLLIN | POLLRDHUP, 0};
  if (fd.fd < 0) return false;
  if (::poll(&fd, 1, 0) < 0) return false;
  return fd.revents == 0;
}

std::unique_ptr<QLocalSocket> Connect(const std::filesystem::path& path, std::uint32_t pid) {
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(QString::fromStdString(path.string()));
  if (!socket->waitForConnected(kConnectTimeoutMs)) {
    if (!ProcessAlive(pid)) std::filesystem::remove(path);  // a crashed process left its socket behind
    return nullptr;
  }
  return socket;
}

// One blocking exchange with the process of `pid`; the reply payload, or
// nothing. `expectReply` false only writes.
std::optional<QByteArray> Exchange(std::uint32_t pid, const TBusRequest& request, bool expectReply, int timeoutMs) {
  const auto folder = BusFolder();
  if (!folder) return std::nullopt;
  const auto path = SocketPathOf(*folder, pid);
  const bool keep = OnApplicationThread();
  TConnection* kept = nullptr;
  std::unique_ptr<QLocalSocket> own;
  QLocalSocket* socket = nullptr;
  if (keep) {
    TConnection& c = Connections()[pid];
    if (!c.busy) {
      kept = &c;
      if (!c.socket || !Usable(*c.socket)) {
        c.socket.reset();
        c.socket = Connect(path, pid);
        if (!c.socket) return std::nullopt;
      }
      socket = c.socket.get();
    }
  }
  if (!socket) {
    own = Connect(path, pid);
    if (!own) return std::nullopt;
    socket = own.get();
  }
  // The connection is busy until the exchange ends; a failed one is not
  // kept, so that a late reply cannot answer the next request.
  struct TUse {
    TConnection* c;
    bool ok = false;
    explicit TUse(TConnection* connection) : c(connection) {
      if (c) c->busy = true;
    }
    ~TUse() {
      if (!c) return;
      c->busy = false;
      if (!ok) c->socket.reset();
    }
  } use(kept);
  socket->write(Frame(EncodeBusRequest(request)));
  if (!socket->waitForBytesWritten(kShortTimeoutMs)) return std::nullopt;
  if (!expectReply) {
    if (own) socket->disconnectFromServer();
    use.ok = true;
    return QByteArray();
  }
  QDeadlineTimer deadline(timeoutMs);
  QByteArray buffer;
  while (true) {
    buffer += socket->readAll();
    if (buffer.size() >= 4) {
      QDataStream s(buffer);
      s.setVersion(QDataStream::Qt_6_4);
      quint32 len = 0;
      s >> len;
      if (len > static_cast<quint32>(kMaxBusFrame)) return std::nullopt;
      if (buffer.size() >= static_cast<qsizetype>(4 + len)) {
        use.ok = buffer.size() == static_cast<qsizetype>(4 + len);
        return buffer.mid(4, len);
      }
    }
    if (socket->state() != QLocalSocket::ConnectedState) return std::nullopt;
    if (deadline.hasExpired()) return std::nullopt;
    const int remaining = static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000));
    if (keep && ListeningServer()) {
      // As a window waiting in a send does, this process goes on answering
      // the messages sent to it (the receiver may send back before it
      // replies), and nothing else of its work runs meanwhile.
      ServeWhileWaiting(static_cast<int>(socket->socketDescriptor()), remaining);
      socket->waitForReadyRead(0);
    } else {
      socket->waitForReadyRead(remaining);
    }
  }
}

QByteArray EncodeReply(std::int64_t value) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setVersion(QDataStream::Qt_6_4);
  s << static_cast<qint64>(value);
  return out;
}

std::optional<std::int64_t> DecodeReply(const std::optional<QByteArray>& reply) {
  if (!reply || reply->size() != 8) return std::nullopt;
  QDataStream s(*reply);
  s.setVersion(QDataStream::Qt_6_4);
  qint64 v = 0;
  s >> v;
  return v;
}

// Answers the requests of other processes on the thread of the application
// object.
class BusServer : public QObject {
 public:
  bool Listen(const std::filesystem::path& path) {
    QLocalServer::removeServer(QString::fromStdString(path.string()));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(QString::fromStdString(path.string()))) return false;
    path_ = path;
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* c = server_.nextPendingConnection()) {
        clients_.push_back(c);
        connect(c, &QLocalSocket::readyRead, this, [this, c] { OnReadyRead(c); });
        connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        connect(c, &QObject::destroyed, this, [this, c] {
          std::erase(clients_, c);
          if (!busy_.contains(c)) buffers_.erase(c);
        });
      }
    });
    return true;
  }

  ~BusServer() override {
    // The connections go first, while what they report to is still here.
    const std::vector<QLocalSocket*> clients = clients_;
    for (QLocalSocket* c : clients) {
      QObject::disconnect(c, nullptr, this, nullptr);
      delete c;
    }
    clients_.clear();
    server_.close();
    if (!path_.empty()) std::filesystem::remove(path_);
  }

  // Waits up to timeoutMs for the socket `fd` to become readable, meanwhile
  // taking new connections and handling the requests that come in on the
  // connections not being handled already.
  void ServeWhileWaiting(int fd, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.push_back({fd, POLLIN | POLLRDHUP, 0});
    fds.push_back({static_cast<int>(server_.socketDescriptor()), POLLIN, 0});
    std::vector<QPointer<QLocalSocket>> clients;
    for (QLocalSocket* c : clients_) {
      if (busy_.contains(c)) continue;
      fds.push_back({static_cast<int>(c->socketDescriptor()), POLLIN | POLLRDHUP, 0});
      clients.emplace_back(c);
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    if (fds[1].revents) server_.waitForNewConnection(0);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      QLocalSocket* c = clients[i];
      if (!c || !fds[i + 2].revents) continue;
      // Reads what came and, through readyRead, handles it; bytes read but
      // not yet handled are handled here.
      c->waitForReadyRead(0);
      if (clients[i] && c->bytesAvailable() > 0 && !busy_.contains(c)) OnReadyRead(c);
    }
  }

 private:
  void OnReadyRead(QLocalSocket* c) {
    QPointer<QLocalSocket> socket(c);
    QByteArray& buffer = buffers_[c];
    buffer += c->readAll();
    // The requests of one connection are handled one after the other: what
    // arrives while one is handled waits for it.
    if (busy_.contains(c)) return;
    busy_.insert(c);
    struct TDone {
      BusServer* self;
      QLocalSocket* c;
      QPointer<QLocalSocket>& socket;
      ~TDone() {
        self->busy_.erase(c);
        if (!socket) self->buffers_.erase(c);
      }
    } done{this, c, socket};
    while (buffer.size() >= 4) {
      QDataStream s(buffer);
      s.setVersion(QDataStream::Qt_6_4);
      quint32 len = 0;
      s >> len;
      if (len > static_cast<quint32>(kMaxBusFrame)) {
        buffer.clear();
        c->abort();
        return;
      }
      if (buffer.size() < static_cast<qsizetype>(4 + len)) return;
      const QByteArray payload = buffer.mid(4, len);
      buffer.remove(0, 4 + len);
      const auto request = DecodeBusRequest(payload);
      if (!request) {
        buffer.clear();
        c->abort();
        return;
      }
      // The handler may run a nested event loop (a question to the user), in
      // which the socket can go away: reply only while it is still there.
      const std::optional<std::int64_t> reply = Handle(*request);
      if (!socket) return;
      if (reply) {
        socket->write(Frame(EncodeReply(*reply)));
        // The sender may be waiting without an event loop running here.
        socket->flush();
      }
    }
  }

  std::optional<std::int64_t> Handle(const TBusRequest& r) {
    switch (r.op) {
      case TBusRequest::Op::Find: {
        // Only this process's windows: a find request must not fan out again.
        const HWND h = FindLocalWindow(r.className.toStdU16String(), r.title.toStdU16String());
        return static_cast<std::int64_t>(h);
      }
      case TBusRequest::Op::Send: {
        if (WindowProcessId(r.window) != static_cast<std::uint32_t>(::getpid())) return 0;
        if (r.hasCopyData) {
          COPYDATASTRUCT cds{r.dwData, static_cast<std::uint32_t>(r.data.size()), r.data.constData()};
          return SendMessage(r.window, WM_COPYDATA, r.wParam, reinterpret_cast<std::int64_t>(&cds));
        }
        return SendMessage(r.window, r.msg, r.wParam, r.lParam);
      }
      case TBusRequest::Op::Post:
        if (WindowProcessId(r.window) == static_cast<std::uint32_t>(::getpid()))
          PostMessage(r.window, r.msg, r.wParam, r.lParam);
        return std::nullopt;
      case TBusRequest::Op::Activate:
        return SetForegroundWindow(r.window) ? 1 : 0;
      case TBusRequest::Op::Exists:
        return IsWindow(r.window) ? 1 : 0;
    }
    return std::nullopt;
  }

  QLocalServer server_;
  std::filesystem::path path_;
  std::map<QLocalSocket*, QByteArray> buffers_;
  std::vector<QLocalSocket*> clients_;
  std::set<QLocalSocket*> busy_;
};

std::unique_ptr<BusServer>& Server() {
  static std::unique_ptr<BusServer> server;
  return server;
}

BusServer* ListeningServer() { return Server().get(); }

void ServeWhileWaiting(int socketFd, int timeoutMs) { Server()->ServeWhileWaiting(socketFd, timeoutMs); }

}  // namespace

std::optional<std::filesystem::path> BusFolder() {
  std::filesystem::path folder;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(std::filesystem::path(runtime.toStdString()))) {
    folder = std::filesystem::path(runtime.toStdString()) / "veltra-bus";
  } else {
    const auto temp = PrivateTempFolder();
    if (!temp) return std::nullopt;
    folder = *temp / "veltra-bus";
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder;
}

QByteArray EncodeBusRequest(const TBusRequest& r) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setVersion(QDataStream::Qt_6_4);
  s << static_cast<quint8>(r.op);
  switch (r.op) {
    case TBusRequest::Op::Find:
      s << r.className << r.title;
      break;
    case TBusRequest::Op::Send:
    case TBusRequest::Op::Post:
      s << static_cast<quint64>(r.window) << static_cast<quint32>(r.msg) << static_cast<quint64>(r.wParam)
        << static_cast<qint64>(r.lParam) << r.hasCopyData;
      if (r.hasCopyData) s << static_cast<quint64>(r.dwData) << r.data;
      break;
    case TBusRequest::Op::Activate:
    case TBusRequest::Op::Exists:
      s << static_cast<quint64>(r.window);
      break;
  }
  return out;
}

std::optional<TBusRequest> DecodeBusRequest(const QByteArray& payload) {
  if (payload.size() > kMaxBusFrame) return std::nullopt;
  QDataStream s(payload);
  s.setVersion(QDataStream::Qt_6_4);
  TBusRequest r;
  quint8 op = 0;
  s >> op;
  if (op < 1 || op > 5) return std::nullopt;
  r.op = static_cast<TBusRequest::Op>(op);
  quint64 window = 0, wParam = 0, dwData = 0;
  quint32 msg = 0;
  qint64 lParam = 0;
  switch (r.op) {
    case TBusRequest::Op::Find:
      s >> r.className >> r.title;
      break;
    case TBusRequest::Op::Send:
    case TBusRequest::Op::Post:
      s >> window >> msg >> wParam >> lParam >> r.hasCopyData;
      if (r.hasCopyData) s >> dwData >> r.data;
      // A pointer from another process means nothing here: only copy data
      // may carry one, and it is made anew by the receiver.
      if (r.op == TBusRequest::Op::Post && r.hasCopyData) return std::nullopt;
      if (msg == WM_COPYDATA && !r.hasCopyData) return std::nullopt;
      break;
    case TBusRequest::Op::Activate:
    case TBusRequest::Op::Exists:
      s >> window;
      break;
  }
  if (s.status() != QDataStream::Ok || !s.atEnd()) return std::nullopt;
  r.window = window;
  r.msg = msg;
  r.wParam = wParam;
  r.lParam = lParam;
  r.dwData = dwData;
  return r;
}

bool TProcessBus::Start() {
  if (Server()) return true;
  const auto folder = BusFolder();
  if (!folder) return false;
  auto server = std::make_unique<BusServer>();
  if (!server->Listen(SocketPathOf(*folder, static_cast<std::uint32_t>(::getpid())))) return false;
  Server() = std::move(server);
  return true;
}

void TProcessBus::Stop() {
  Server().reset();
  Connections().clear();
}

HWND TProcessBus::FindRemoteWindow(std::u16string_view className, std::u16string_view title) {
  const auto folder = BusFolder();
  if (!folder) return 0;
  std::error_code ec;
  std::vector<std::uint32_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator(*folder, ec)) {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() != ".sock") continue;
    try {
      const auto pid = static_cast<std::uint32_t>(std::stoul(name));
      if (pid != static_cast<std::uint32_t>(::getpid())) pids.push_back(pid);
    } catch (...) {
    }
  }
  std::sort(pids.begin(), pids.end());
  TBusRequest request;
  request.op = TBusRequest::Op::Find;
  request.className = QString::fromStdU16String(std::u16string(className));
  request.title = QString::fromStdU16String(std::u16string(title));
  for (std::uint32_t pid : pids) {
    const auto h = DecodeReply(Exchange(pid, request, true, kShortTimeoutMs));
    if (h && *h != 0 && WindowProcessId(static_cast<HWND>(*h)) == pid) return static_cast<HWND>(*h);
  }
  return 0;
}

std::optional<std::int64_t> TProcessBus::SendRemote(HWND window, std::uint32_t msg, std::uint64_t wParam,
                                                    std::int64_t lParam, const COPYDATASTRUCT* copyData) {
  TBusRequest r;
  r.op = TBusRequest::Op::Send;
  r.window = window;
  r.msg = msg;
  r.wParam = wParam;
  if (copyData) {
    r.msg = WM_COPYDATA;
    r.hasCopyData = true;
    r.dwData = copyData->dwData;
    r.data = QByteArray(static_cast<const char*>(copyData->lpData), static_cast<qsizetype>(copyData->cbData));
  } else if (msg == WM_COPYDATA) {
    return std::nullopt;  // its pointer cannot cross; SendCopyData carries the bytes
  } else {
    r.lParam = lParam;
  }
  return DecodeReply(Exchange(WindowProcessId(window), r, true, kSendTimeoutMs));
}

bool TProcessBus::PostRemote(HWND window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam) {
  if (msg == WM_COPYDATA) return false;
  TBusRequest r;
  r.op = TBusRequest::Op::Post;
  r.window = window;
  r.msg = msg;
  r.wParam = wParam;
  r.lParam = lParam;
  return Exchange(WindowProcessId(window), r, false, kShortTimeoutMs).has_value();
}

bool TProcessBus::ActivateRemote(HWND window) {
  TBusRequest r;
  r.op = TBusRequest::Op::Activate;
  r.window = window;
  return DecodeReply(Exchange(WindowProcessId(window), r, true, kShortTimeoutMs)).value_or(0) == 1;
}

bool TProcessBus::IsRemoteWindow(HWND window) {
  TBusRequest r;
  r.op = TBusRequest::Op::Exists;
  r.window = window;
  return DecodeReply(Exchange(WindowProcessId(window), r, true, kShortTimeoutMs)).value_or(0) == 1;
}

TInstanceLock::TInstanceLock(std::string_view name) {
  const auto folder = BusFolder();
  if (!folder) return;
  const auto path = *folder / (std::string(name) + ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace veltra::platform
