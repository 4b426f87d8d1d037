/*
 * Pairs the hooks that the loader finds for a folder with the yes or no answers kept in the
 * preferences. The statuses() call does the loading and pairing, allowedFor() and
 * needingApproval() filter its list, and decide() writes new answers back. This class caches
 * neither hooks nor answers, so each call starts from the loader and the preferences again and
 * picks up changes made in between.
 */
#include "agent/hooks/agent_hooks.h"

#include "shared/core/app_log.h"

namespace pelto::hooks {

const QString AgentHooks::key = QStringLiteral("projectHookApprovals");

AgentHooks::AgentHooks(std::shared_ptr<Preferences> preferences, std::optional<QString> userHome, Loader loader)
    : preferences_(std::move(preferences)), userHome_(std::move(userHome)), loader_(std::move(loader)) {}

// Both a failed read and text that isn't JSON end in the catch block and give an empty object,
// which leaves project hooks undecided rather than allowed. Valid JSON of another kind, such as a
// list, also reads as empty but isn't logged.
Json AgentHooks::storedApprovals() const {
    try {
        const std::optional<Json> stored = preferences_->value(key);
        if (!stored)
            return Json::object();
        // The value is a JSON text; a store that holds the object itself is read as well.
        if (stored->is_string()) {
            const std::optional<Json> decoded = parseJson(stored->get<QString>().toUtf8());
            if (!decoded)
                throw std::runtime_error("the stored text isn't JSON");
            return decoded->is_object() ? *decoded : Json::object();
        }
        return stored->is_object() ? *stored : Json::object();
    } catch (const std::exception &error) {
        appLog(QString("Failed to read the hook approvals: %1").arg(QString::fromUtf8(error.what())));
        return Json::object();
    }
}

// The folder is compared as plain text, so "/p" and "/p/" would hold separate answers. A stored
// value that isn't a boolean counts as no answer.
std::optional<bool> AgentHooks::decisionFor(const Json &stored, const QString &folder, const AgentHook &hook) const {
    if (hook.scope == HookScope::user)
        return true;
    const auto entry = stored.find(folder.toStdString());
    if (entry == stored.end() || !entry->is_object())
        return std::nullopt;
    const auto decision = entry->find(hook.fingerprint().toStdString());
    if (decision == entry->end() || !decision->is_boolean())
        return std::nullopt;
    return decision->get<bool>();
}

// The folder is taken by value because the coroutine can suspend while loading, and a reference
// might then outlive the caller's string.
QCoro::Task<QList<HookStatus>> AgentHooks::statuses(QString folder) const {
    QList<AgentHook> hooks;
    try {
        hooks = co_await loader_(folder, userHome_);
    } catch (const std::exception &error) {
        appLog(QString("Failed to load hooks: %1").arg(QString::fromUtf8(error.what())));
        co_return QList<HookStatus>{};
    }
    // Read once after the load, so that all hooks in the list are judged against the same answers.
    const Json stored = storedApprovals();
    QList<HookStatus> result;
    for (const AgentHook &hook : hooks)
        result.append({decisionFor(stored, folder, hook), hook});
    co_return result;
}

QCoro::Task<QList<AgentHook>> AgentHooks::allowedFor(QString folder) const {
    const QList<HookStatus> all = co_await statuses(folder);
    QList<AgentHook> result;
    // An empty optional doesn't equal true, so this leaves out undecided hooks as well as declined
    // ones.
    for (const HookStatus &status : all)
        if (status.hook.isRunnable() && status.allowed == true)
            result.append(status.hook);
    co_return result;
}

QCoro::Task<QList<AgentHook>> AgentHooks::needingApproval(QString folder) const {
    const QList<HookStatus> all = co_await statuses(folder);
    QList<AgentHook> result;
    // This tests whether there is an answer, not what it says: a declined hook holds false and
    // isn't asked about again.
    for (const HookStatus &status : all)
        if (status.hook.isRunnable() && !status.allowed)
            result.append(status.hook);
    co_return result;
}

// Rewrites the whole stored object, so it starts from the current one to keep earlier answers.
// With {"/p": {"f1": true}} stored, declining a hook with fingerprint f2 in "/p" gives {"/p":
// {"f1": true, "f2": false}}.
QCoro::Task<void> AgentHooks::decide(QString folder, QList<AgentHook> hooks, bool allowed) {
    Json stored = storedApprovals();
    const std::string folderKey = folder.toStdString();
    Json entry = stored.contains(folderKey) && stored[folderKey].is_object() ? stored[folderKey] : Json::object();
    for (const AgentHook &hook : hooks)
        entry[hook.fingerprint().toStdString()] = allowed;
    stored[folderKey] = std::move(entry);
    co_await preferences_->setString(key, QString::fromUtf8(toJsonBytes(stored)));
}

QString approvalText(const AgentHook &hook) {
    QStringList lines;
    lines.append(QString("%1 %2 hook from %3").arg(hook.writtenEventName(), hook.typeSettingsName(), hook.source));
    if (!hook.matcher.isEmpty())
        lines.append("Matcher: " + hook.matcher);
    switch (hook.type) {
    case HookType::command:
        lines.append("Runs: " + hook.summary());
        break;
    case HookType::http: {
        lines.append("Sends the event to: " + hook.url);
        // Header values appear as written, with variable names unexpanded. Passing name and value
        // in one arg() call keeps a "%2" inside the name from being taken for a placeholder.
        for (auto it = hook.headers.begin(); it != hook.headers.end(); ++it)
            lines.append(QString("Header: %1: %2").arg(it.key(), it.value()));
        if (!hook.allowedEnvVars.isEmpty())
            lines.append("Environment variables it may send: " + hook.allowedEnvVars.join(", "));
        break;
    }
    case HookType::prompt:
        lines.append("Asks a model: " + hook.prompt);
        break;
    }
    return lines.join(u'\n');
}

}  // namespace pelto::hooks
