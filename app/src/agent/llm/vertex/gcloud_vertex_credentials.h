#pragma once
// Where Vertex AI requests go and the bearer token they carry: taken from the settings when the
// user entered them, else asked of the Google Cloud CLI. A token from the CLI is kept 45 minutes
// (it lives an hour) and dropped early when the server rejects it; concurrent requests share one
// running lookup, so the CLI runs at most once at a time for each.

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "agent/llm/vertex/gcloud_runner.h"
#include "agent/llm/vertex/shared_lookup.h"

namespace pelto::llm {

// The Vertex AI location URL of "<project>" or "<project>/<region>" (region "global" when none).
QUrl vertexEndpoint(const QString &projectAndRegion);

class GcloudVertexCredentials {
public:
    // Milliseconds on a monotonic clock; tests drive their own.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kTokenLifetimeMs = 2700 * 1000;

    // An empty runner runs the real program; an empty clock is the steady clock.
    GcloudVertexCredentials(QString accessToken, QString project, GcloudRunner runner = {}, Clock clock = {});

    QCoro::Task<QUrl> endpoint();
    QCoro::Task<QString> accessToken();
    void invalidateToken();

private:
    QCoro::Task<QString> resolveEndpoint();
    static QCoro::Task<void> runLookup(std::shared_ptr<SharedLookup> lookup, QCoro::Task<QString> task);

    QString project_;
    QString accessToken_;
    GcloudRunner runner_;
    Clock clock_;
    std::shared_ptr<SharedLookup> endpoint_;
    std::shared_ptr<SharedLookup> token_;
    std::optional<qint64> tokenExpiry_;
    // Lets a lookup that finishes after this object is gone see that it must not touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~GcloudVertexCredentials() { *alive_ = false; }
};

}  // namespace pelto::llm
