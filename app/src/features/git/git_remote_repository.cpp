#include "features/git/git_remote_repository.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace pelto {

namespace {

// Form encoding: unreserved characters stay, a space becomes "+", everything else is percent-encoded
// from its UTF-8 bytes.
QString formEncoded(const QString &text) {
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(" ")));
    encoded.replace(u' ', u'+');
    return encoded;
}

}  // namespace

std::optional<GitRemoteRepository> GitRemoteRepository::parse(const QString &url) {
    const QString trimmed = url.trimmed();
    QString scheme = QStringLiteral("https");
    QString host;
    QString path;
    int port = -1;
    static const QRegularExpression hasScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    static const QRegularExpression scpLike(QStringLiteral("^(?:[^@/]+@)?([^:/\\\\]{2,}):(?!//)(.+)$"));
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (hasScheme.match(trimmed).hasMatch() && parsed.isValid() && !parsed.host().isEmpty()) {
        host = parsed.host();
        path = parsed.path();
        const QString given = parsed.scheme().toLower();
        if (given == QLatin1String("http") || given == QLatin1String("https")) {
            scheme = given;
            port = parsed.port();
        }
    } else if (const QRegularExpressionMatch match = scpLike.match(trimmed); match.hasMatch()) {
        host = match.captured(1);
        path = match.captured(2);
    } else {
        return std::nullopt;
    }
    static const QRegularExpression outerSlashes(QStringLiteral("^/+|/+$"));
    static const QRegularExpression gitSuffix(QStringLiteral("\\.git$"));
    path.remove(outerSlashes);
    path.remove(gitSuffix);
    if (path.isEmpty())
        return std::nullopt;
    GitRemoteRepository repository;
    const QString lowerHost = host.toLower();
    repository.host = lowerHost.contains(QLatin1String("github"))      ? GitHost::github
                      : lowerHost.contains(QLatin1String("bitbucket")) ? GitHost::bitbucket
                                                                       : GitHost::gitlab;
    repository.webUrl.setScheme(scheme);
    repository.webUrl.setHost(host);
    if (port >= 0)
        repository.webUrl.setPort(port);
    repository.webUrl.setPath(u'/' + path);
    return repository;
}

QUrl GitRemoteRepository::newMergeRequestUrl(const QString &head, const QString &base, const QString &title,
                                             const QString &description) const {
    QString page = webUrl.toString(QUrl::FullyEncoded);
    std::vector<std::pair<QString, QString>> query;
    const auto optional = [&query](const QString &name, const QString &value) {
        if (!value.isEmpty())
            query.emplace_back(name, value);
    };
    switch (host) {
    case GitHost::github: {
        const auto branch = [](const QString &name) {
            return QString::fromLatin1(QUrl::toPercentEncoding(name)).replace(QLatin1String("%2F"), QLatin1String("/"));
        };
        page += QStringLiteral("/compare/") + branch(base) + QStringLiteral("...") + branch(head);
        query.emplace_back(QStringLiteral("expand"), QStringLiteral("1"));
        optional(QStringLiteral("title"), title);
        optional(QStringLiteral("body"), description);
        break;
    }
    case GitHost::gitlab:
        page += QStringLiteral("/-/merge_requests/new");
        query.emplace_back(QStringLiteral("merge_request[source_branch]"), head);
        query.emplace_back(QStringLiteral("merge_request[target_branch]"), base);
        optional(QStringLiteral("merge_request[title]"), title);
        optional(QStringLiteral("merge_request[description]"), description);
        break;
    case GitHost::bitbucket:
        page += QStringLiteral("/pull-requests/new");
        query.emplace_back(QStringLiteral("source"), head);
        query.emplace_back(QStringLiteral("dest"), base);
        break;
    }
    QStringList pairs;
    for (const auto &[name, value] : query)
        pairs.append(formEncoded(name) + u'=' + formEncoded(value));
    return QUrl::fromEncoded(QString(page + u'?' + pairs.join(u'&')).toLatin1(), QUrl::StrictMode);
}

}  // namespace pelto
