/*
 * Keeps approvals as one JSON object in the preferences, keyed by project folder. Reading
 * tolerates malformed data by treating it as no approval, and deciding rewrites the whole object
 * after changing one folder's list, so other folders' entries survive.
 */
#include "agent/permissions/project_rule_approvals.h"

#include <QStringList>
#include <algorithm>

namespace pelto::permissions {

const QString ProjectRuleApprovals::key = QStringLiteral("project_rule_approvals.v1");

namespace {

QStringList storedFor(const Json &stored, const QString &folder) {
    QStringList fingerprints;
    if (!stored.is_object())
        return fingerprints;
    const auto found = stored.find(folder.toStdString());
    if (found == stored.end() || !found->is_array())
        return fingerprints;
    // Entries that are not strings are skipped, so one bad entry does not void the rest.
    for (const Json &entry : *found)
        if (entry.is_string())
            fingerprints.append(entry.get<QString>());
    return fingerprints;
}

}  // namespace

QSet<QString> ProjectRuleApprovals::approved(const QString &folder) const {
    const std::optional<Json> stored = preferences_->value(key);
    if (!stored)
        return {};
    const QStringList fingerprints = storedFor(*stored, folder);
    return QSet<QString>(fingerprints.begin(), fingerprints.end());
}

// The arguments are taken by value because a coroutine can outlive the caller's variables.
QCoro::Task<void> ProjectRuleApprovals::decide(QString folder, QSet<QString> fingerprints, bool allowed) {
    Json stored = preferences_->value(key).value_or(Json::object());
    if (!stored.is_object())
        stored = Json::object();
    QStringList list = storedFor(stored, folder);
    for (const QString &fingerprint : fingerprints) {
        // Approving twice leaves one entry, and withdrawing an unknown fingerprint changes
        // nothing.
        if (allowed && !list.contains(fingerprint))
            list.append(fingerprint);
        else if (!allowed)
            list.removeAll(fingerprint);
    }
    // An empty list removes the folder's key, so withdrawn approvals leave no empty entries
    // behind.
    if (list.isEmpty())
        stored.erase(folder.toStdString());
    else
        stored[folder.toStdString()] = list;
    co_await preferences_->setValue(key, std::move(stored));
}

}  // namespace pelto::permissions
