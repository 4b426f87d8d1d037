#include "agent/llm/http/network_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <coroutine>

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"

namespace pelto::llm {

namespace {

// Watches one network reply for the coroutine reading it. At most one coroutine waits at a time;
// whatever happens (headers, data, the end, a stop) wakes it, and the wake is always the last thing
// a handler does, since the woken coroutine may drop the reader.
class ReplyReader {
public:
    ReplyReader(QNetworkReply *reply, std::shared_ptr<CancelToken> cancel, NetworkTimeouts timeouts)
        : reply_(reply), cancel_(std::move(cancel)),
          deadline_(reply, timeouts, [this](std::exception_ptr timeout) { expire(std::move(timeout)); }) {
        connections_.append(QObject::connect(reply_, &QNetworkReply::metaDataChanged, [this] {
            headersIn_ = true;
            wake();
        }));
        connections_.append(QObject::connect(reply_, &QNetworkReply::readyRead, [this] {
            headersIn_ = true;
            wake();
        }));
        connections_.append(QObject::connect(reply_, &QNetworkReply::finished, [this] {
            finished_ = true;
            wake();
        }));
        if (cancel_)
            connections_.append(QObject::connect(cancel_.get(), &CancelToken::cancelled, [this] { stop(); }));
    }

    ~ReplyReader() {
        for (const auto &connection : connections_)
            QObject::disconnect(connection);
        if (reply_) {
            // Dropped before the body ended: close the connection now rather than let it drain.
            if (!reply_->isFinished())
                reply_->abort();
            reply_->deleteLater();
        }
    }

    bool cancelled() const { return stopped_ || (cancel_ && cancel_->isCancelled()); }
    // The time-out that ended the reply, if one did.
    std::exception_ptr timeout() const { return timeout_; }
    bool headersIn() const { return headersIn_ || finished_; }
    bool finished() const { return finished_; }
    QNetworkReply *reply() const { return reply_; }

    struct Wait {
        ReplyReader &reader;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { reader.waiter_ = handle; }
        void await_resume() const noexcept {}
        ~Wait() { reader.waiter_ = {}; }
    };
    Wait next() { return Wait{*this}; }

    // A failure of the transport, if the reply ended with one. Qt also sets an error for every
    // error status (400 even counts as a "protocol" error there); those are answers, not failures.
    std::exception_ptr transportError() const {
        const auto code = reply_->error();
        const QString text = reply_->errorString();
        if (code == QNetworkReply::NoError)
            return nullptr;
        const bool answered = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const bool statusError =
            (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
            (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError) ||
            code == QNetworkReply::ProtocolInvalidOperationError;
        if (answered && statusError)
            return nullptr;
        if (code == QNetworkReply::TimeoutError)
            return std::make_exception_ptr(HttpTimeoutError(text));
        if (code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure)
            return std::make_exception_ptr(HttpProtocolError(text));
        if (code < QNetworkReply::ContentAccessDenied)  // connection, TLS and proxy failures
            return std::make_exception_ptr(SocketError(text));
        return std::make_exception_ptr(HttpClientError(text));
    }

private:
    void wake() {
        if (auto handle = std::exchange(waiter_, {}))
            handle.resume();
    }

    void stop() {
        if (stopped_)
            return;
        stopped_ = true;
        close();
        wake();
    }

    void expire(std::exception_ptr timeout) {
        if (stopped_ || timeout_)
            return;
        timeout_ = std::move(timeout);
        close();
        wake();
    }

    // Closes the connection at once, without the reply's own signals waking anyone on the way.
    void close() {
        deadline_.stop();
        for (const auto &connection : connections_)
            QObject::disconnect(connection);
        connections_.clear();
        reply_->abort();
    }

    QPointer<QNetworkReply> reply_;
    std::shared_ptr<CancelToken> cancel_;
    QList<QMetaObject::Connection> connections_;
    ReplyDeadline deadline_;
    std::exception_ptr timeout_;
    std::coroutine_handle<> waiter_;
    bool headersIn_ = false;
    bool finished_ = false;
    bool stopped_ = false;
};

ByteStream bodyOf(std::shared_ptr<ReplyReader> reader) {
    for (;;) {
        if (reader->cancelled())
            throw genkit::RequestCancelledError();
        if (auto timeout = reader->timeout())
            std::rethrow_exception(timeout);
        if (reader->reply()->bytesAvailable() > 0) {
            co_yield reader->reply()->readAll();
            continue;
        }
        if (reader->finished()) {
            if (auto error = reader->transportError())
                std::rethrow_exception(error);
            co_return;
        }
        co_await reader->next();
    }
}

QNetworkRequest networkRequestOf(const HttpRequest &request) {
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers.fields())
        out.setRawHeader(name, value);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                   ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                   : QNetworkRequest::ManualRedirectPolicy);
    out.setMaximumRedirectsAllowed(request.maxRedirects);
    if (!request.persistentConnection)
        out.setRawHeader("Connection", "close");
    // One HTTP/1.1 connection per streamed answer, so stopping a request closes exactly its own.
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return out;
}

QNetworkReply *sendThrough(QNetworkAccessManager &manager, const HttpRequest &request) {
    QNetworkRequest out = networkRequestOf(request);
    if (request.bodyDevice)
        return manager.sendCustomRequest(out, request.method, request.bodyDevice.get());
    if (!request.body.isEmpty())
        return manager.sendCustomRequest(out, request.method, request.body);
    // An empty body goes without a body device: given one, Qt never reports the request as sent,
    // and the deadline would keep measuring the wait for the answer by the connect limit. The
    // length the device would have set is set by hand, so the server sees the same request.
    if (!request.headers.contains("content-length"))
        out.setRawHeader("Content-Length", "0");
    return manager.sendCustomRequest(out, request.method);
}

}  // namespace

NetworkHttpClient::NetworkHttpClient(NetworkTimeouts timeouts)
    : manager_(std::make_unique<QNetworkAccessManager>()), timeouts_(timeouts) {}

NetworkHttpClient::~NetworkHttpClient() = default;

void NetworkHttpClient::close() {
    if (manager_)
        manager_->clearConnectionCache();
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
    if (request.cancel && request.cancel->isCancelled())
        throw genkit::RequestCancelledError();
    QNetworkReply *reply = sendThrough(*manager_, request);
    auto reader = std::make_shared<ReplyReader>(reply, request.cancel, timeouts_);
    while (!reader->headersIn() && !reader->cancelled() && !reader->timeout())
        co_await reader->next();
    if (reader->cancelled())
        throw genkit::RequestCancelledError();
    if (auto timeout = reader->timeout())
        std::rethrow_exception(timeout);
    if (reader->finished())
        if (auto error = reader->transportError())
            std::rethrow_exception(error);

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        response.headers.append(name.toLower(), value);
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = value.trimmed().toLongLong(&ok);
            if (ok)
                response.contentLength = length;
        }
        if (name.compare("connection", Qt::CaseInsensitive) == 0 && value.trimmed().toLower() == "close")
            response.persistentConnection = false;
    }
    response.isRedirect = response.status >= 300 && response.status < 400 && response.headers.contains("location");
    response.request = std::move(request);
    response.body = bodyOf(std::move(reader));
    co_return response;
}

}  // namespace pelto::llm
