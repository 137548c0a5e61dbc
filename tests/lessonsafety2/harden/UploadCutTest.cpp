// The upload window when its server stops: a teacher logs in by typing and
// clicking, and the server then closes the connection or falls silent, in
// the middle of a packet or between two. A packet cut short is told with its
// reason; a server that ends the login between packets logs out as before.
// A contents file name the system cannot hold is refused with a message.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "board/upload/uSendContents.h"
#include "board/upload/uSendFile.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uRunOsk.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

bool ReadAll(int fd, std::size_t size) {
  char buffer[kUploadPacketSize];
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A contents server on loopback that accepts the login, sends two subjects
// and then, when told, stops as the case says: its last packet whole or cut
// after `sent` bytes, and then closing the connection or saying nothing more.
class TStoppingServer {
 public:
  TStoppingServer(std::size_t sent, bool close) : sent_(sent), close_(close) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no loopback port";
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TStoppingServer() {
    {
      std::lock_guard lock(lock_);
      done_ = true;
    }
    changed_.notify_all();
    shutdown(listen_, SHUT_RDWR);
    thread_.join();
    close(listen_);
  }
  std::uint16_t Port() const { return port_; }
  void Stop() {
    {
      std::lock_guard lock(lock_);
      stop_ = true;
    }
    changed_.notify_all();
  }
  bool Stopped() const { return stopped_; }

 private:
  void Serve() {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    auto send = [fd](std::uint8_t command, const std::u16string& text,
                     std::size_t count = kUploadPacketSize) {
      const auto bytes = EncodeUploadPacket(command, 0, text);
      return bytes && WriteAll(fd, bytes->data(), count);
    };
    // The login, then the subject request that follows its acceptance.
    if (ReadAll(fd, kUploadPacketSize) && send(ucLoginAccepted, u"Ms Kim") &&
        ReadAll(fd, kUploadPacketSize) && send(ucSubjects, u"") && send(ucAddSubject, u"12;Mathematics") &&
        send(ucAddSubject, u"7;History")) {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [this] { return stop_ || done_; });
      if (stop_) send(ucAddSubject, u"9;Music", sent_);
      stopped_ = true;
      if (!close_) changed_.wait(lock, [this] { return done_; });
    }
    close(fd);
  }

  const std::size_t sent_;
  const bool close_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex lock_;  // guards stop_ and done_
  std::condition_variable changed_;
  bool stop_ = false, done_ = false;
  std::atomic<bool> stopped_{false};
};

class UploadServerStops : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    SetOskProgram(u"no-such-keyboard-veltra");
    LoadLanguage(1033, FreshDir("no-language-files"));
  }
  void TearDown() override {
    window.reset();
    platform::TDialogScript::End();
    ResetGlobals();
  }

  TfrmSendContents& Open(std::uint16_t port, std::u16string lastContents = u"") {
    info.ServerIP = u"127.0.0.1";
    info.ServerPort = port;
    // A packet begun must be whole within 1.5 s.
    window = std::make_unique<TfrmSendContents>(info, std::move(lastContents),
                                                TUploadTimeouts{10000, 1500, 60000});
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }
  void Type(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  void Click(QPushButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }
  void LogIn(TfrmSendContents& w) {
    Type(w.edtUserID, QStringLiteral("kim"));
    Type(w.edtPW, QStringLiteral("s3cret"));
    Click(w.btnLogin);
    ASSERT_TRUE(WaitUntil([&] { return w.cbCategory->count() == 2 && w.Connected(); }, 20000));
  }
  std::vector<std::u16string> Shown() {
    std::vector<std::u16string> texts;
    for (const auto& d : platform::TDialogScript::Shown()) texts.push_back(d.Text);
    return texts;
  }

  TInfo info;
  std::unique_ptr<TfrmSendContents> window;
};

TEST_F(UploadServerStops, APacketCutShortIsToldAndOneEndedBetweenPacketsLogsOutQuietly) {
  struct Case {
    const char* What;
    std::size_t Sent;  // bytes of the last packet
    bool Close;
    bool Told;
  };
  for (const Case& c : {Case{"closed after 200 bytes of a packet", 200, true, true},
                        Case{"closed after 1 byte of a packet", 1, true, true},
                        Case{"silent after 514 bytes of a packet", 514, false, true},
                        Case{"closed between packets", 0, true, false},
                        Case{"closed after a whole packet", kUploadPacketSize, true, false}}) {
    SCOPED_TRACE(c.What);
    platform::TDialogScript::End();
    platform::TDialogScript::Begin();
    TStoppingServer server(c.Sent, c.Close);
    auto& w = Open(server.Port());
    LogIn(w);
    EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2212)));
    server.Stop();
    ASSERT_TRUE(WaitUntil([&] { return server.Stopped(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return !w.Connected() && w.edtUserID->isEnabled(); }, 30000));
    // What the teacher sees: the status, and the message of a cut packet.
    EXPECT_EQ(w.StatusPanels[0]->text(), QString::fromStdU16String(Lang(u"Upload", 2213)));
    EXPECT_TRUE(w.btnLogin->isEnabled());
    EXPECT_EQ(w.btnLogin->text(), QString::fromStdU16String(Lang(u"Upload", 2204)));
    if (c.Told) {
      ASSERT_TRUE(WaitUntil([&] { return !Shown().empty(); }, 20000));
      EXPECT_EQ(Shown(), std::vector<std::u16string>{Lang(u"Messages", 290)});
      EXPECT_NE(Lang(u"Messages", 290).find(u"middle of a message"), std::u16string::npos);
    } else {
      QTest::qWait(200);
      EXPECT_TRUE(Shown().empty());
    }
    window.reset();
  }
}

TEST_F(UploadServerStops, AContentsFileNameTheSystemCannotHoldIsRefusedWithAMessage) {
  TStoppingServer server(0, true);
  const std::u16string lone = std::u16string(u"/lessons/a") + char16_t(0xD800) + u".vlt";
  auto& w = Open(server.Port(), lone);
  ASSERT_EQ(w.edtFileName->text().toStdU16String(), lone);
  LogIn(w);
  QTest::keyClick(w.cbCategory, Qt::Key_Down);
  Type(w.edtTitle, QStringLiteral("T"));
  Click(w.btnTrans);
  ASSERT_TRUE(WaitUntil([&] { return !Shown().empty(); }, 20000));
  EXPECT_EQ(Shown(), std::vector<std::u16string>{Lang(u"Messages", 282)});
  EXPECT_TRUE(w.Connected()) << "the login stays for another file";
  EXPECT_TRUE(w.btnTrans->isEnabled());
}

}  // namespace
}  // namespace veltra::test
