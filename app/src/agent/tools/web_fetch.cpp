/*
 * Fetches a web address for the model and returns a slice of its text as JSON. runWebFetch checks
 * the arguments and passes them to fetchUrl, which sends one request per redirect step, judges
 * each reply by its status and media type, then decodes the body, converts HTML and cuts out the
 * part that `offset` asks for. Failures come back as an `error` object whose sentence the model
 * can read. One network client serves the whole fetch, and the cancel token aborts whichever reply
 * is under way.
 */
#include "agent/tools/web_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/html_to_text.h"
#include "agent/tools/tool_schema.h"
#include "shared/core/text_trim.h"
#include "shared/net/bounded_body.h"
#include "shared/net/charset_text.h"

namespace pelto::tools {

namespace {

// The host is checked too, since a URL can be valid without one, and there would be no server to
// ask.
bool isHttpAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

QString siteOf(const QUrl &address) {
    QString host = address.host().toLower();
    if (host.startsWith(QLatin1StringView("www.")))
        host.remove(0, 4);
    return host;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Drops parameters and case: `Text/HTML; charset=utf-8` gives `text/html`. The result is empty
// when the header is missing, which callers treat as an unknown type and not as a refusal.
QString mediaTypeOf(const QNetworkReply &reply) {
    const QByteArray raw = reply.rawHeader("Content-Type");
    const qsizetype semicolon = raw.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? raw : raw.left(semicolon)).trimmed().toLower();
}

// Gives 0 when no HTTP answer came, because the attribute is then invalid.
int statusOf(const QNetworkReply &reply) { return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Whether a reply's body is to be read: a redirect's, a refusal's and a non-text body never are.
bool bodyWanted(const QNetworkReply &head) {
    // These tests mirror the branches fetchUrl takes after the read. If a branch there starts to
    // need the body, it must be let through here too, or it will find the body dropped.
    const int status = statusOf(head);
    if (isRedirectStatus(status) && head.hasRawHeader("Location"))
        return false;
    if (status >= 400)
        return false;
    const QString type = mediaTypeOf(head);
    return type.isEmpty() || isTextMediaType(type);
}

Json failure(const QString &sentence) { return runtime::toolError(sentence); }

Json failure(const QString &sentence, int status) {
    Json result = runtime::toolError(sentence);
    result["status"] = status;
    return result;
}

// Used only for a reply that names no media type.
bool looksLikeMarkup(QStringView text) { return trimBlanks(text).startsWith(u'<'); }

}  // namespace

bool sameFetchSite(const QUrl &first, const QUrl &second) { return siteOf(first) == siteOf(second); }

// Expects a lower-case type without parameters, as mediaTypeOf gives it. Matching the ending also
// admits compound types such as `application/ld+json` and `image/svg+xml`.
bool isTextMediaType(QStringView type) {
    return type.startsWith(QLatin1StringView("text/")) || type.endsWith(QLatin1StringView("json")) ||
           type.endsWith(QLatin1StringView("xml")) || type.contains(QLatin1StringView("javascript")) ||
           type == QLatin1StringView("application/x-yaml") || type == QLatin1StringView("application/yaml");
}

// `url` and `cancel` are taken by value because the coroutine still needs them after it has been
// suspended. `cancel` may be null, and the fetch then ends only by itself or by its time limit.
QCoro::Task<Json> fetchUrl(QString url, std::shared_ptr<llm::CancelToken> cancel, qint64 offset,
                           WebFetchOptions options) {
    const WebFetchLimits limits = options.limits;
    // Strict parsing makes a malformed address invalid, so it is refused and not quietly repaired
    // into another one.
    const QUrl requested(url.trimmed(), QUrl::StrictMode);
    if (!isHttpAddress(requested))
        co_return failure(QStringLiteral("`%1` isn't an http or https URL.").arg(url));

    // The fetch's own client: closing it (here, or from the cancellation signal) ends whatever
    // request is under way.
    auto network = std::make_unique<QNetworkAccessManager>();
    if (options.proxy)
        network->setProxy(*options.proxy);
    // Shared with the cancel handler, which must reach the reply of the current redirect step and
    // not the first one. The QPointer turns null if that reply is deleted, and the connection ends
    // with `network`.
    auto current = std::make_shared<QPointer<QNetworkReply>>();
    if (cancel)
        QObject::connect(cancel.get(), &llm::CancelToken::cancelled, network.get(), [current] {
            if (*current)
                (*current)->abort();
        });
    const auto cancelled = [&cancel] { return cancel && cancel->isCancelled(); };
    const QString timedOut = QStringLiteral("%1 didn't answer within %2 seconds.")
                                 .arg(url)
                                 .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.wait).count());

    QUrl address = requested;
    int redirects = 0;
    for (;;) {
        // A cancellation that comes while no reply is under way finds nothing to abort, so the
        // token is asked again before each request.
        if (cancelled())
            co_return failure(QStringLiteral("The fetch was stopped."));
        QNetworkRequest request = boundedRequest(address, limits.wait);
        // Redirects are handled by this loop, so that each target passes the address, site and
        // count checks below before it is requested.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Qt's guard against compressed bodies that inflate far fails such a body outright; the
        // cap already keeps what is read small, and a page's start is worth more than an error.
        request.setDecompressedSafetyCheckThreshold(-1);
        request.setRawHeader("Accept", "text/html,application/xhtml+xml,text/plain,application/json;q=0.9,*/*;q=0.5");
        request.setRawHeader("User-Agent", "Mozilla/5.0 (compatible; Pelto)");
        QNetworkReply *reply = network->get(request);
        *current = reply;
        QCoro::Task<BoundedBody> reading = readBoundedBody(reply, limits.maxBytes, bodyWanted);
        BoundedBody body = co_await reading;
        *current = nullptr;
        // The deletion waits for the event loop, so `reply` may still be read below, but not after
        // the next co_await. That is why everything needed from it is taken before the HTML
        // conversion.
        reply->deleteLater();

        // Must come before the error checks: an aborted reply also reports a cancelled operation,
        // and a stop by the user would be described as a time-out.
        if (cancelled())
            co_return failure(QStringLiteral("The fetch was stopped."));
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const QNetworkReply::NetworkError error = reply->error();
        // Ending the transfer early, for an unwanted body or at the size cap, can leave an error
        // on the reply that doesn't mean the fetch failed.
        const bool stoppedByUs = body.dropped || body.reachedLimit;
        // Qt reports statuses from 400 up as errors as well. They pass through here so that the
        // branch below can name the server's status.
        if (!answered || (!stoppedByUs && error != QNetworkReply::NoError && statusOf(*reply) < 400)) {
            // The transfer time-out shows as a cancelled operation: nothing else cancels here.
            if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
                co_return failure(timedOut);
            co_return failure(QStringLiteral("Couldn't fetch %1: %2").arg(url, reply->errorString()));
        }

        const int status = statusOf(*reply);
        if (isRedirectStatus(status) && reply->hasRawHeader("Location")) {
            // Location may be relative, so `/new` is resolved against the address that sent it,
            // which after a redirect is no longer the requested one.
            const QUrl target = address.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
            const QString shown = target.toString(QUrl::FullyEncoded);
            if (!isHttpAddress(target))
                co_return failure(
                    QStringLiteral("%1 redirected to `%2`, which isn't an http or https URL.").arg(url, shown));
            // Compared with the requested address and not the previous step, so a chain of
            // redirects can't lead away from the site the call named. The target is handed back in
            // `redirect` for a separate call.
            if (!sameFetchSite(target, requested)) {
                Json result = failure(QStringLiteral("%1 redirected to another site, %2, which wasn't fetched. To "
                                                     "read it, fetch that URL with another `webFetch` call.")
                                          .arg(url, shown));
                result["redirect"] = shown;
                result["status"] = status;
                co_return result;
            }
            // `redirects` counts those already followed: with a limit of 5, five are followed and
            // the sixth fails.
            if (redirects >= limits.maxRedirects)
                co_return failure(
                    QStringLiteral("%1 redirected more than %2 times.").arg(url).arg(limits.maxRedirects));
            ++redirects;
            address = target;
            continue;
        }
        if (status >= 400) {
            // The phrase may be missing, as HTTP/2 sends none; the sentence then ends after the
            // number.
            const QString reason =
                QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())
                    .trimmed();
            co_return failure(QStringLiteral("The server answered %1%2.")
                                  .arg(status)
                                  .arg(reason.isEmpty() ? QString() : u' ' + reason),
                              status);
        }
        const QString type = mediaTypeOf(*reply);
        if (!type.isEmpty() && !isTextMediaType(type))
            co_return failure(QStringLiteral("%1 is %2, not text.").arg(url, type), status);

        // A compressed body's length counts the compressed bytes, which says nothing of the text.
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        bool lengthKnown = false;
        const qint64 declared = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthKnown);
        lengthKnown = lengthKnown && (encoding.isEmpty() || encoding == "identity");
        // A body of exactly maxBytes reaches the limit although nothing is missing. A known
        // declared length within the cap shows that, and keeps the note about an early end away.
        const bool cut = body.reachedLimit && !(lengthKnown && declared <= limits.maxBytes);
        const QString decoded = decodeCharset(body.bytes, charsetOf(reply->rawHeader("Content-Type")));
        // Frees the raw bytes before the conversion, as the decoded text is all that is needed
        // from here on.
        body.bytes.clear();

        PageText page;
        // The test for `html` also covers `application/xhtml+xml`. Without a media type, a first
        // character `<` decides, and other text is only trimmed.
        if (type.contains(QLatin1StringView("html")) || (type.isEmpty() && looksLikeMarkup(decoded))) {
            QCoro::Task<PageText> converting = htmlToTextInWorker(decoded, address);
            page = co_await converting;
        } else {
            page.text = trimBlanks(decoded).toString();
        }

        // Offsets count characters of the converted text, not bytes of the response. For a length
        // of 250000 and pages of 100000, offset 200000 gives the last 50000 without `truncated`;
        // an offset past the end gives empty content, with `totalLength` showing why.
        const qsizetype length = page.text.size();
        const qsizetype start = std::clamp<qint64>(offset, 0, length);
        const qsizetype end = std::clamp<qint64>(qint64(start) + limits.pageLength, start, length);
        Json result;
        result["url"] = address.toString(QUrl::FullyEncoded);
        result["status"] = status;
        result["contentType"] = type;
        if (page.title)
            result["title"] = *page.title;
        result["content"] = page.text.mid(start, end - start);
        result["totalLength"] = length;
        if (end < length)
            result["truncated"] = true;
        // Differs from `truncated`, which promises more text at a higher offset: what lies past
        // the size cap was not read, and no offset reaches it.
        if (cut)
            result["note"] = "The response is larger than 5 MB; only its start was read, so the text ends early.";
        co_return result;
    }
}

namespace {

QCoro::Task<Json> runWebFetch(Json input, genkit::ToolContext context, WebFetchOptions options) {
    const Json url = input.is_object() && input.contains("url") ? input["url"] : Json();
    if (!url.is_string() || url.get<QString>().trimmed().isEmpty())
        co_return runtime::toolError(QStringLiteral("`url` is required."));
    qint64 offset = 0;
    // A null offset counts as not given. `input` is known to be an object by now, since a `url`
    // was found in it.
    if (input.contains("offset") && !input["offset"].is_null()) {
        const Json &given = input["offset"];
        if (!given.is_number())
            co_return runtime::toolError(QStringLiteral("`offset` must be a number."));
        // Truncated toward zero, and held inside the range a text's length can have.
        const double value = std::trunc(given.get<double>());
        // The bounds are applied before the cast, because converting a double outside the
        // integer's range is undefined. So -3 gives 0, 12.9 gives 12 and 1e300 gives 1e15, which
        // fetchUrl then clamps to the length of the text.
        offset = value <= 0 ? 0 : value >= 1e15 ? qint64(1e15) : qint64(value);
    }
    // A context without a token gives null, which fetchUrl accepts.
    QCoro::Task<Json> fetching = fetchUrl(
        url.get<QString>(),
        runtime::contextValue<std::shared_ptr<llm::CancelToken>>(context, runtime::kCancelKey).value_or(nullptr),
        offset, options);
    Json result = co_await fetching;
    co_return result;
}

}  // namespace

genkit::Tool webFetchTool(WebFetchOptions options) {
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kWebFetchName);
    tool.definition.description = QStringLiteral(
        "Fetches a web page or other text from an http or https URL and returns it as text: an HTML page's readable "
        "text, with headings, lists and code blocks as Markdown and links as `[text](url)`, at most 100000 characters "
        "at a time (`offset` reads further). Use it to read documentation, issues or API responses the user points "
        "to or that a search found, rather than `curl`. The user sees the URL and may decline. Pages that need a "
        "login or JavaScript won't have their content.");
    tool.definition.inputSchema = objectSchema(
        Json{{"url", propertySchema("string", QStringLiteral("The URL to fetch."))},
             {"offset", propertySchema("integer", QStringLiteral("The character of the text to start from, to read "
                                                                 "past what an earlier fetch returned."))}},
        {"url"});
    // The options are captured by value, since the tool runs long after this function has
    // returned.
    tool.run = [options](Json input, genkit::ToolContext context) {
        return runWebFetch(std::move(input), std::move(context), options);
    };
    return tool;
}

// Registers the tool with default options; a caller that needs a proxy or other limits passes its
// own to webFetchTool.
std::shared_ptr<const genkit::Tool> defineWebFetchTool(genkit::ToolRegistry &registry) {
    return registry.define(webFetchTool());
}

}  // namespace pelto::tools
