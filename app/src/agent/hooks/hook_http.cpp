/*
 * Sends one POST and collects the status and body under a limit on total time and on size. The
 * timer and the request share a cancel token: when time runs out, the timer sets a flag and
 * cancels, and the catch block uses the flag to report a time-out. Header values are sent as
 * given, so a caller that wants variables filled in must use expandHeaderValue() first.
 */
#include "agent/hooks/hook_http.h"

#include <QRegularExpression>
#include <QTimer>
#include <memory>

#include "agent/llm/http/http_errors.h"
#include "agent/llm/http/network_http_client.h"

namespace pelto::hooks {

namespace {

// A hook answers with a small JSON object; anything this large is not one.
constexpr qsizetype maxBodyBytes = qsizetype(1) << 20;

}  // namespace

QString expandHeaderValue(const QString &value, const QStringList &allowedEnvVars,
                          const QMap<QString, QString> &environment) {
    // A bare name runs as far as it can, so "$TOKEN_X" means TOKEN_X, while "${TOKEN}_X" means
    // TOKEN followed by "_X". Names can't start with a digit, so "$5" stays as text.
    static const QRegularExpression variable(R"(\$(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*)))");
    QString result;
    qsizetype last = 0;
    auto it = variable.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The result is built apart from the input, so a "$NAME" inside a variable's value isn't
        // expanded in turn.
        result += value.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        if (allowedEnvVars.contains(name))
            result += environment.value(name);
        last = match.capturedEnd();
    }
    result += value.mid(last);
    return result;
}

QCoro::Task<HookPostResult> postHook(QString url, QMap<QString, QString> headers, QString body,
                                     std::chrono::milliseconds timeout) {
    auto client = std::make_shared<llm::NetworkHttpClient>(llm::NetworkTimeouts{timeout, timeout});
    auto cancel = std::make_shared<llm::CancelToken>();
    // The per-phase limits of the client restart on every byte; this one covers the whole request.
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, [&timedOut, cancel] {
        // Set before cancelling, so the flag already holds if the request fails at once.
        timedOut = true;
        cancel->cancel();
    });
    deadline.start(timeout);

    llm::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    // The hook's own Content-Type is skipped in any letter case, because the body is JSON whatever
    // the settings say.
    for (auto header = headers.begin(); header != headers.end(); ++header)
        if (header.key().compare("Content-Type", Qt::CaseInsensitive) != 0)
            request.headers.set(header.key().toUtf8(), header.value().toUtf8());
    request.headers.set("Content-Type", "application/json");
    request.body = body.toUtf8();
    // Keeps the event and its headers from being passed on to an address the hook doesn't name.
    request.followRedirects = false;
    request.cancel = cancel;

    HookPostResult result;
    try {
        llm::HttpResponse response = co_await client->send(std::move(request));
        result.status = response.status;
        QByteArray bytes;
        for (auto chunk = co_await response.body.begin(); chunk != response.body.end(); co_await ++chunk) {
            bytes += *chunk;
            // Checked after each chunk, so an endless answer is stopped early; exactly 1048576
            // bytes still pass.
            if (bytes.size() > maxBodyBytes)
                throw llm::HttpProtocolError(QString("Its response is larger than %1 bytes.").arg(maxBodyBytes));
        }
        // Decoded only once complete, since a chunk may end in the middle of a character.
        result.body = QString::fromUtf8(bytes);
    } catch (...) {
        client->close();
        if (timedOut)
            throw llm::HttpTimeoutError(QStringLiteral("The hook timed out."));
        throw;
    }
    client->close();
    co_return result;
}

}  // namespace pelto::hooks
