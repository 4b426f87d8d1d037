/*
 * Supplies the two things a Vertex AI call needs, a base URL and a bearer token, from the settings
 * or else from `gcloud`. For each, the first caller creates a SharedLookup and starts runLookup,
 * which nobody awaits; that caller and later ones then wait on the lookup. Before suspending, a
 * caller copies the lookup and the alive flag to locals, because the object may be destroyed
 * before it resumes. A good endpoint stays for the object's lifetime, while a token is replaced
 * once it expires or is invalidated.
 */
#include "agent/llm/vertex/gcloud_vertex_credentials.h"

#include <chrono>

#include "agent/llm/base_url.h"
#include "agent/llm/genkit/model_error.h"

namespace pelto::llm {

namespace {

qint64 steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr char kNoProject[] =
    "No Google Cloud project is set. Enter one in the Vertex AI settings, or run `gcloud config set project "
    "PROJECT_ID`.";

// Built outside the coroutines: g++ 12 cannot put a braced list of literals into a coroutine frame.
QStringList projectArguments() {
    return {QStringLiteral("config"), QStringLiteral("get-value"), QStringLiteral("project")};
}
QStringList tokenArguments() { return {QStringLiteral("auth"), QStringLiteral("print-access-token")}; }

bool hasHttpScheme(const QString &text) {
    return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
}

}  // namespace

QUrl vertexEndpoint(const QString &projectAndRegion) {
    const QStringList parts = projectAndRegion.trimmed().split(QLatin1Char('/'));
    // value() yields an empty string past the end of the list, so "my-proj" and "my-proj/" both
    // fall back to the global region.
    const QString project = parts.value(0).trimmed();
    QString region = parts.value(1).trimmed();
    if (region.isEmpty())
        region = QStringLiteral("global");
    // The region picks one of three host shapes: "global" has no region in it, "eu" gives
    // aiplatform.eu.rep.googleapis.com, and "us-east5" gives us-east5-aiplatform.googleapis.com.
    QString host;
    if (region == QLatin1String("global"))
        host = QStringLiteral("aiplatform.googleapis.com");
    else if (region == QLatin1String("us") || region == QLatin1String("eu"))
        host = QStringLiteral("aiplatform.%1.rep.googleapis.com").arg(region);
    else
        host = QStringLiteral("%1-aiplatform.googleapis.com").arg(region);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/v1/projects/%1/locations/%2").arg(project, region));
    return url;
}

GcloudVertexCredentials::GcloudVertexCredentials(QString accessToken, QString project, GcloudRunner runner, Clock clock)
    : project_(project.trimmed()), accessToken_(accessToken.trimmed()),
      runner_(runner ? std::move(runner)
                     : GcloudRunner([](QStringList arguments) { return runGcloud(std::move(arguments)); })),
      clock_(clock ? std::move(clock) : Clock(steadyNowMs)) {}

// Static and given its own share of the lookup, so it can finish after the credentials object is
// gone. Since nobody awaits it, an exception has to be stored in the lookup to reach the waiters.
QCoro::Task<void> GcloudVertexCredentials::runLookup(std::shared_ptr<SharedLookup> lookup, QCoro::Task<QString> task) {
    try {
        QString value = co_await task;
        lookup->succeed(std::move(value));
    } catch (...) {
        lookup->fail(std::current_exception());
    }
}

QCoro::Task<QString> GcloudVertexCredentials::resolveEndpoint() {
    if (hasHttpScheme(project_)) {
        QString url = withoutTrailingSlashes(project_);
        co_return url;
    }
    // From the co_await below on, no member is read, as the object may no longer exist by then.
    if (!project_.isEmpty())
        co_return vertexEndpoint(project_).toString();
    const QString project = (co_await runner_(projectArguments())).trimmed();
    if (project.isEmpty() || project == QLatin1String("(unset)"))
        throw genkit::ModelError(genkit::StatusCode::failedPrecondition, QString::fromLatin1(kNoProject));
    co_return vertexEndpoint(project).toString();
}

QCoro::Task<QUrl> GcloudVertexCredentials::endpoint() {
    if (!endpoint_) {
        endpoint_ = std::make_shared<SharedLookup>();
        // Runs on its own, so a caller that stops waiting doesn't strand the others.
        runLookup(endpoint_, resolveEndpoint());
    }
    const std::shared_ptr<SharedLookup> lookup = endpoint_;
    const std::shared_ptr<bool> alive = alive_;
    try {
        const QString url = co_await SharedLookup::result(lookup);
        co_return QUrl(url);
    } catch (...) {
        // A failed lookup is not kept: the next request tries again.
        if (*alive && endpoint_ == lookup)
            endpoint_.reset();
        throw;
    }
}

QCoro::Task<QString> GcloudVertexCredentials::accessToken() {
    if (!accessToken_.isEmpty()) {
        // A local copy, since naming the member in the co_return could move it out and leave the
        // next call without a token.
        const QString configured = accessToken_;
        co_return configured;
    }
    const qint64 now = clock_();
    // With a lookup started at 1,000,000 the expiry is 3,700,000: a call at 3,699,999 still shares
    // it, a call at 3,700,000 starts a new one.
    if (!token_ || !tokenExpiry_ || *tokenExpiry_ <= now) {
        // The lifetime counts from the start of the lookup: the token is at least that fresh.
        tokenExpiry_ = now + kTokenLifetimeMs;
        token_ = std::make_shared<SharedLookup>();
        runLookup(token_, runner_(tokenArguments()));
    }
    const std::shared_ptr<SharedLookup> lookup = token_;
    const std::shared_ptr<bool> alive = alive_;
    try {
        const QString token = co_await SharedLookup::result(lookup);
        co_return token.trimmed();
    } catch (...) {
        // The flag is tested first, so members of a destroyed object are not read. The comparison
        // keeps a late failure of an old lookup from discarding a newer one.
        if (*alive && token_ == lookup) {
            token_.reset();
            tokenExpiry_.reset();
        }
        throw;
    }
}

// Callers already waiting hold their own share of the old lookup and still get its result; only
// later calls start a new one. A configured token is not affected.
void GcloudVertexCredentials::invalidateToken() {
    token_.reset();
    tokenExpiry_.reset();
}

}  // namespace pelto::llm
