/*
 * Turns Qt's asynchronous network replies into blocking calls: each request spins a local event
 * loop until the reply finishes or a timer, a limit or a cancel aborts it. Head, Get and GetToFile
 * share one routine and differ only in the sink that takes the body. That routine follows
 * redirects itself, so each hop passes the same address check and draws on the same total time.
 * The first cause of an abort is kept and outranks the error Qt then reports. Cancelling sets a
 * lasting flag and also wakes a waiting loop.
 */
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace veltra::platform {

namespace {

constexpr int kMaxRedirects = 5;
// What a file download holds in memory at most when its options set no
// bound, and the most taken from the reply at once.
constexpr std::int64_t kFileReadBufferBytes = std::int64_t{4} << 20;
constexpr qint64 kChunkBytes = qint64{1} << 20;

// Other 3xx answers, such as 304, are not followed and end as a Status error.
bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Failures not listed here are reported as Network, unless announced body bytes are missing, which
// makes them Short.
bool IsConnectError(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsHttpAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

struct THttpClient::TImpl : QObject {
  QNetworkAccessManager Manager;
  QPointer<QNetworkReply> Running;
  // Why this side ended the request. None leaves the verdict to the status and to the reply's own
  // error.
  THttpError Reason = THttpError::None;

  // Connections go out directly, whatever proxy the application has set.
  TImpl() { Manager.setProxy(QNetworkProxy::NoProxy); }

  // The reason is stored before abort(), because aborting makes the reply finish with an error of
  // its own. A later cause does not replace the first one.
  void Abort(THttpError why) {
    if (!Running) return;
    if (Reason == THttpError::None) Reason = why;
    Running->abort();
  }

  // One request with its redirects. `sink` takes the body of a 2xx answer
  // and returns false when it cannot keep it.
  THttpResult Run(bool head, QUrl url, const THttpOptions& options,
                  const std::function<bool(const QByteArray&)>& sink, const TProgress& progress,
                  const std::atomic<bool>& cancelled) {
    THttpResult result;
    QElapsedTimer clock;
    clock.start();
    for (int hop = 0;; ++hop) {
      // Checked on every hop, so a redirect to, say, an ftp address ends here as Redirect, while
      // the same address given by the caller is BadAddress.
      if (!IsHttpAddress(url)) {
        result.Error = hop == 0 ? THttpError::BadAddress : THttpError::Redirect;
        result.Detail = "not an http or https address: " + url.toString().toStdString();
        return result;
      }
      if (cancelled.load()) {
        result.Error = THttpError::Cancelled;
        return result;
      }
      // The clock runs across all hops: with a total of 10000 ms and 7000 ms spent on a first
      // redirect, the next request gets 3000 ms.
      const qint64 remaining = options.TotalTimeoutMs - clock.elapsed();
      if (remaining <= 0) {
        result.Error = THttpError::Timeout;
        return result;
      }

      QNetworkRequest request(url);
      // Qt must not follow redirects on its own, or their targets would bypass the address check
      // and the hop limit.
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
      request.setRawHeader("Accept", "text/html, */*");
      // Turns off Qt's own transfer time-out; the timers below decide, and so the reason for the
      // end is known.
      request.setTransferTimeout(0);
      QNetworkReply* reply = head ? Manager.head(request) : Manager.get(request);
      // Set before any byte arrives: the reply then stops reading the socket
      // while this much waits, and the server is held back by the link.
      if (options.ReadBufferBytes > 0) reply->setReadBufferSize(options.ReadBufferBytes);
      Running = reply;
      Reason = THttpError::None;
      // Starts afresh on each hop, so that the length a redirect announced is not held against the
      // final body.
      result = THttpResult{};
      int status = 0;

      QEventLoop loop;
      QTimer total, connectTimer, stall;
      total.setSingleShot(true);
      connectTimer.setSingleShot(true);
      stall.setSingleShot(true);
      QObject::connect(&total, &QTimer::timeout, this, [this] { Abort(THttpError::Timeout); });
      QObject::connect(&connectTimer, &QTimer::timeout, this, [this] { Abort(THttpError::Timeout); });
      QObject::connect(&stall, &QTimer::timeout, this, [this] { Abort(THttpError::Stalled); });
      auto alive = [&] {
        // Starting a running timer restarts it, so each sign of life grants the full stall time
        // again.
        if (options.StallTimeoutMs > 0) stall.start(options.StallTimeoutMs);
      };
      // The connect limit covers only the time until the request is sent; from then on the stall
      // and total timers watch.
      QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
      QObject::connect(reply, &QNetworkReply::requestSent, this, alive);
      QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
        alive();
        connectTimer.stop();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        result.ContentLength = length.isValid() ? length.toLongLong() : -1;
        // A body announced beyond the cap is not waited for.
        if (!head && status >= 200 && status <= 299 && options.MaxBodyBytes >= 0 &&
            result.ContentLength > options.MaxBodyBytes)
          Abort(THttpError::TooLarge);
      });
      // Takes what waits in the reply a chunk at a time, so that the reply
      // can read on as soon as there is room.
      auto take = [&] {
        alive();
        while (Reason == THttpError::None && reply->bytesAvailable() > 0) {
          const QByteArray chunk = reply->read(kChunkBytes);
          if (chunk.isEmpty()) break;
          // The body of a redirect or an error answer is read and dropped: with a bounded buffer,
          // unread bytes would hold up the end of the reply.
          if (head || status < 200 || status > 299) continue;
          result.Received += chunk.size();
          // Counted before the sink sees the chunk, so the sink never gets bytes beyond the cap,
          // even when no length was announced.
          if (options.MaxBodyBytes >= 0 && result.Received > options.MaxBodyBytes) {
            Abort(THttpError::TooLarge);
            return;
          }
          if (sink && !sink(chunk)) {
            Abort(THttpError::File);
            return;
          }
          if (progress) progress(result.Received, result.ContentLength);
        }
      };
      QObject::connect(reply, &QNetworkReply::readyRead, this, take);
      QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
      total.start(static_cast<int>(remaining));
      connectTimer.start(static_cast<int>(std::min<qint64>(options.ConnectTimeoutMs, remaining)));
      // A reply that has already finished will not signal again, and the loop would then wait for
      // one of the timers.
      if (!reply->isFinished()) loop.exec();
      // Bytes can still wait in the reply when it finishes; without this last pass the tail of the
      // body would be lost.
      if (Reason == THttpError::None && reply->bytesAvailable() > 0) take();
      total.stop();
      connectTimer.stop();
      stall.stop();
      Running = nullptr;
      result.Status = status;
      const QNetworkReply::NetworkError error = reply->error();
      const QString errorText = reply->errorString();
      const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
      reply->deleteLater();

      // Catches a cancel whose queued abort had not run before the reply finished.
      if (cancelled.load() && Reason == THttpError::None) Reason = THttpError::Cancelled;
      if (Reason != THttpError::None) {
        result.Error = Reason;
        return result;
      }
      if (IsRedirectStatus(status)) {
        // Hops 0 to 4 may redirect; a redirect at hop 5 fails, so at most six requests are made.
        if (location.isEmpty() || hop + 1 > kMaxRedirects) {
          result.Error = THttpError::Redirect;
          result.Detail = "redirect without a usable target";
          return result;
        }
        url = url.resolved(location);
        continue;
      }
      // Tested before the reply's error, since Qt also reports answers such as 404 as errors, and
      // the status says more.
      if (status != 0 && (status < 200 || status > 299)) {
        result.Error = THttpError::Status;
        result.Detail = "HTTP status " + std::to_string(status);
        return result;
      }
      // A link that breaks after 400 of 1000 announced bytes is reported as Short, whatever error
      // Qt names.
      const bool announcedMore = !head && result.ContentLength >= 0 && result.Received < result.ContentLength;
      if (error != QNetworkReply::NoError) {
        result.Error = announcedMore          ? THttpError::Short
                       : IsConnectError(error) ? THttpError::Connect
                                               : THttpError::Network;
        result.Detail = errorText.toStdString();
        return result;
      }
      if (status == 0) {
        result.Error = THttpError::Network;
        result.Detail = "no HTTP answer";
        return result;
      }
      if (!head && result.ContentLength >= 0 && result.Received != result.ContentLength) {
        result.Error = THttpError::Short;
        result.Detail = "the body is shorter than announced";
        return result;
      }
      return result;
    }
  }
};

THttpClient::THttpClient() : impl_(std::make_unique<TImpl>()) {}

THttpClient::~THttpClient() = default;

// The flag stops requests not yet begun, and the queued abort ends one that is waiting in its
// loop. The flag is not reset, so the client stays cancelled.
void THttpClient::Cancel() {
  cancelled_.store(true);
  // The request runs on the client's thread: the abort is asked of it there.
  QMetaObject::invokeMethod(
      impl_.get(), [impl = impl_.get()] { impl->Abort(THttpError::Cancelled); }, Qt::QueuedConnection);
}

THttpResult THttpClient::Head(const QUrl& url, const THttpOptions& options) {
  return impl_->Run(true, url, options, {}, {}, cancelled_);
}

// After a failure the body may hold the part that arrived, so the result must be checked before it
// is used.
THttpResult THttpClient::Get(const QUrl& url, const THttpOptions& options, std::string& body) {
  body.clear();
  return impl_->Run(
      false, url, options,
      [&body](const QByteArray& chunk) {
        body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        return true;
      },
      {}, cancelled_);
}

THttpResult THttpClient::GetToFile(const QUrl& url, const THttpOptions& options,
                                   const std::filesystem::path& target, const TProgress& progress) {
  QSaveFile file(QString::fromStdString(target.string()));
  if (!file.open(QIODevice::WriteOnly)) {
    THttpResult r;
    r.Error = THttpError::File;
    r.Detail = file.errorString().toStdString();
    return r;
  }
  THttpOptions streamed = options;
  if (streamed.ReadBufferBytes <= 0) streamed.ReadBufferBytes = kFileReadBufferBytes;
  // A write that takes fewer bytes than offered counts as failed and ends the download with File.
  THttpResult r = impl_->Run(
      false, url, streamed, [&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); },
      progress, cancelled_);
  if (!r.Ok()) {
    file.cancelWriting();
    file.commit();  // removes the temporary file, leaves the target alone
    return r;
  }
  // The rename can still fail after a complete download; the result then turns to File but keeps
  // the status and byte counts.
  if (!file.commit()) {
    r.Error = THttpError::File;
    r.Detail = file.errorString().toStdString();
  }
  return r;
}

}  // namespace veltra::platform
