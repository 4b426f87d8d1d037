/*
 * Reads and edits the allow list in a project's local settings file. The coroutines hand the
 * blocking file work to a worker through runStoppable; adding and removing differ only in the
 * small edit function they pass to updateInWorker. That leads to updateAllowRulesSync, which holds
 * the file's lock from the read until the write is done, so a change starts from the result of the
 * one before. A failed read for use ends in a log line and an empty list, while a failed change
 * throws.
 */
#include "agent/permissions/allow_rules_file.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>
#include <mutex>

#include "agent/permissions/agent_rules_loader.h"
#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_paths.h"
#include "shared/core/json.h"
#include "shared/core/stoppable_worker.h"
#include "shared/core/text_trim.h"

namespace pelto::permissions {

namespace {

// A settings file is a few kilobytes; the bound keeps a mistaken huge file out of memory.
constexpr qint64 largestSettingsFile = 4 * 1024 * 1024;

// One lock per settings file, made on first use and kept: the set of projects is small.
std::mutex &lockFor(const QString &file) {
    // The guard is held only for the lookup. The returned reference stays valid after it because
    // entries are never erased and each mutex sits behind a unique_ptr.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    const std::lock_guard<std::mutex> held(guard);
    // The key is the canonical path rather than the text passed in: two spellings of one file
    // under two locks could overwrite each other's changes.
    std::unique_ptr<std::mutex> &lock = locks[canonicalPath(file)];
    if (!lock)
        lock = std::make_unique<std::mutex>();
    return *lock;
}

// A missing or blank file counts as an empty object, so a first rule can be saved without any
// setup. Other failures throw, which stops updateAllowRulesSync before it writes.
Json readLocalSettings(const QString &path) {
    QFile file(path);
    if (!QFileInfo::exists(path))
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw AllowRulesFileError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    // Asks for one byte past the limit: a file of exactly 4 MiB passes, and a longer one is
    // noticed without being read whole.
    const QByteArray bytes = file.read(largestSettingsFile + 1);
    if (bytes.size() > largestSettingsFile)
        throw AllowRulesFileError(path + QStringLiteral(" is larger than 4 MiB."));
    if (trimBlanks(QString::fromUtf8(bytes)).isEmpty())
        return Json::object();
    std::optional<Json> parsed = parseJson(bytes);
    if (!parsed)
        throw AllowRulesFileError(path + QStringLiteral(" isn't valid JSON."));
    if (!parsed->is_object())
        throw AllowRulesFileError(path + QStringLiteral(" isn't a JSON object."));
    return std::move(*parsed);
}

// Treats an allow member of the wrong type as an empty list, where updateAllowRulesSync throws,
// since nothing is written back from here.
QStringList allowEntries(const Json &settings) {
    QStringList rules;
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end() || !permissions->is_object())
        return rules;
    const auto allow = permissions->find("allow");
    if (allow == permissions->end() || !allow->is_array())
        return rules;
    for (const Json &entry : *allow)
        if (entry.is_string())
            rules.append(entry.get<QString>());
    return rules;
}

// The edit runs on the worker thread, so it must own what it uses; the callers capture the rule by
// value.
QCoro::Task<void> updateInWorker(QString project, std::function<void(QStringList &rules)> edit) {
    std::function<bool(const StopToken &)> work = [project, edit](const StopToken &) {
        updateAllowRulesSync(project, edit);
        return true;
    };
    try {
        co_await runStoppable<bool>(std::move(work));
    } catch (const RemoteError &error) {
        throw AllowRulesFileError(error.description());
    }
}

}  // namespace

QString allowRulesFilePath(const QString &project) { return project + QStringLiteral("/.claude/settings.local.json"); }

void updateAllowRulesSync(const QString &project, const std::function<void(QStringList &rules)> &edit) {
    const QString path = allowRulesFilePath(project);
    // Taken before the read: with the lock around the write alone, two changes could start from
    // the same old list and the later write would drop the earlier rule.
    const std::lock_guard<std::mutex> held(lockFor(path));
    Json settings = readLocalSettings(path);
    // A "permissions" member that isn't an object is replaced by a new one, whereas an allow
    // member that isn't a list stops the change.
    Json permissions = settings.contains("permissions") && settings["permissions"].is_object() ? settings["permissions"]
                                                                                               : Json::object();
    Json rules = Json::array();
    if (const auto allow = permissions.find("allow"); allow != permissions.end()) {
        if (!allow->is_array())
            throw AllowRulesFileError(path + QStringLiteral(": \"permissions\".\"allow\" isn't a list."));
        rules = *allow;
    }
    // The edit works on the strings; entries of other types keep their places.
    QStringList strings;
    for (const Json &entry : rules)
        if (entry.is_string())
            strings.append(entry.get<QString>());
    edit(strings);
    Json edited = Json::array();
    qsizetype next = 0;
    // Walks the old entries with a cursor into the edited strings. Removing the first "a" from
    // ["a", 7, "b", "a"] leaves the strings b, a: the first "a" doesn't match b and is dropped, 7
    // is copied, then b and a match, giving [7, "b", "a"].
    for (const Json &entry : rules) {
        if (!entry.is_string()) {
            edited.push_back(entry);
            continue;
        }
        // Removal takes strings out; the survivors stay in order.
        const QString text = entry.get<QString>();
        if (next < strings.size() && strings[next] == text) {
            edited.push_back(entry);
            ++next;
        }
    }
    // Strings the cursor never reached matched no old entry; an added rule ends up here and goes
    // last.
    for (; next < strings.size(); ++next)
        edited.push_back(strings[next]);
    permissions["allow"] = std::move(edited);
    settings["permissions"] = std::move(permissions);
    writeBytesAtomicallySync(path, toJsonBytes(settings, 2) + '\n');
}

QCoro::Task<QStringList> projectAllowRules(QString project) {
    const QString path = allowRulesFilePath(project);
    // Runs without the per-file lock, so it relies on the atomic write to see either the old file
    // or the new one.
    std::function<QStringList(const StopToken &)> work = [path](const StopToken &) {
        return allowEntries(readLocalSettings(path));
    };
    QStringList rules;
    try {
        rules = co_await runStoppable<QStringList>(std::move(work));
    } catch (const std::exception &error) {
        const auto *remote = dynamic_cast<const RemoteError *>(&error);
        appLog(QStringLiteral("Failed to read the project's allow rules: ") +
               (remote ? remote->description() : QString::fromUtf8(error.what())));
    }
    co_return rules;
}

QCoro::Task<void> addProjectAllowRule(QString project, QString rule) {
    std::function<void(QStringList &)> add = [rule](QStringList &rules) {
        if (!rules.contains(rule))
            rules.append(rule);
    };
    co_await updateInWorker(std::move(project), std::move(add));
}

QCoro::Task<void> grantProjectAllowRule(QString project, QString rule, ProjectRuleApprovals &approvals) {
    // The file comes first: if saving throws, no approval is recorded. The approvals are held by
    // reference and must outlive the task.
    co_await addProjectAllowRule(project, rule);
    const QSet<QString> granted{projectRuleFingerprint(QStringLiteral("allow"), rule)};
    co_await approvals.decide(project, granted, true);
}

QCoro::Task<void> removeProjectAllowRule(QString project, QString rule) {
    std::function<void(QStringList &)> remove = [rule](QStringList &rules) { rules.removeOne(rule); };
    co_await updateInWorker(std::move(project), std::move(remove));
}

}  // namespace pelto::permissions
