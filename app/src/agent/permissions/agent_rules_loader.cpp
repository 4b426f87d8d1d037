/*
 * Turns the settings, Codex and ignore files into one LoadedAgentRules. readAgentCommandRules
 * drives a single RulesReader: its add methods fetch a file through text() or json(), hand the
 * content to a parser and merge the result into loaded_, so the order of the calls is the order of
 * the rules. What goes wrong with a file passes through problem() and ends only that file or part.
 * take() hands the result over at the end, and loadAgentCommandRules runs the whole on a worker
 * thread.
 */
#include "agent/permissions/agent_rules_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "agent/permissions/ai_ignore.h"
#include "agent/permissions/codex_rules.h"
#include "agent/permissions/found_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/core/json.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::permissions {

namespace {

// Rules files are a few kilobytes; the bound keeps a mistaken huge file from stalling a reply.
constexpr qint64 largestRulesFile = 4 * 1024 * 1024;

const QString rulesReadFailure = QStringLiteral("Failed to read the command rules in");
// Ignore files are not command rules; their failures say only what could not be read.
const QString plainReadFailure = QStringLiteral("Failed to read");

class RulesReader {
public:
    // Only a reference is kept, so the set must outlive the reader.
    RulesReader(const QSet<QString> &approved) : approved_(approved) {}

    // The file's text, or none when it is missing (silently) or unreadable (with a problem). The
    // file must really lie inside `boundary`, the folder it belongs to: a rules file of a project
    // linked to one elsewhere is not the project's.
    std::optional<QString> text(const QString &path, const QString &boundary,
                                const QString &failure = rulesReadFailure) {
        const QFileInfo info(path);
        // A link whose target is gone counts as missing too, and a folder in the file's place is
        // passed over without a problem.
        if (!info.exists() || info.isDir())
            return std::nullopt;
        QByteArray bytes;
        try {
            bytes = readFoundFile(path, boundary, largestRulesFile);
        } catch (const FileSystemError &error) {
            problem(path, 0, error.reason(), failure);
            return std::nullopt;
        }
        if (bytes.size() > largestRulesFile) {
            problem(path, 0, QStringLiteral("the file is larger than 4 MiB"), failure);
            return std::nullopt;
        }
        QStringDecoder decoder(QStringConverter::Utf8);
        QString decoded = decoder(bytes);
        // The decoder replaces bad bytes instead of stopping, so without this test a damaged rule
        // would be kept with replacement characters in it and no longer match what it names.
        if (decoder.hasError()) {
            problem(path, 0, QStringLiteral("the file isn't UTF-8 text"), failure);
            return std::nullopt;
        }
        return decoded;
    }

    // The file's JSON, or none when it is missing or not JSON (with a problem naming the line).
    std::optional<Json> json(const QString &path, const QString &boundary) {
        const std::optional<QString> content = text(path, boundary);
        if (!content)
            return std::nullopt;
        const QByteArray bytes = content->toUtf8();
        if (std::optional<Json> parsed = parseJson(bytes))
            return parsed;
        static const QRegularExpression prefix(
            QStringLiteral("^\\[json\\.exception\\.[^\\]]*\\] parse error( at line \\d+, column \\d+)?: "));
        try {
            // Parsed a second time only for the error, since parseJson's empty result says nothing
            // of the place. Should this parse succeed, the problem is recorded without a line.
            const Json strict = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
            Q_UNUSED(strict);
            problem(path, 0, QStringLiteral("the file isn't valid JSON"));
        } catch (const Json::parse_error &error) {
            const qsizetype byte = qMin<qsizetype>(static_cast<qsizetype>(error.byte), bytes.size());
            const int line =
                static_cast<int>(QByteArrayView(bytes).first(qMax<qsizetype>(byte - 1, 0)).count('\n')) + 1;
            problem(path, line, QString::fromUtf8(error.what()).remove(prefix));
        }
        return std::nullopt;
    }

    void problem(const QString &file, int line, const QString &why, const QString &what = rulesReadFailure) {
        loaded_.problems.push_back({what, file, line, why});
        appLog(loaded_.problems.back().sentence());
    }

    void add(const AgentCommandRules &rules) { loaded_.rules = loaded_.rules + rules; }

    void addUserSettings(const QString &path, const QString &home) {
        if (const std::optional<Json> settings = json(path, home)) {
            AgentCommandRules rules = claudeSettingsRules(*settings);
            // pathAllowedByRules opens a secret-looking path only for a rule in ownAllowPaths.
            // This copy is what lets the user's own "Read(~/.ssh/config)" do so;
            // addProjectSettings makes no such copy.
            rules.ownAllowPaths = rules.allowPaths;
            add(rules);
        }
    }

    void addCodexRules(const QString &folder, const QString &home) {
        const QFileInfo info(folder);
        if (!info.isDir())
            return;
        QDir dir(folder);
        if (!dir.isReadable()) {
            appLog(QStringLiteral("Failed to list ") + folder + QStringLiteral(": the folder can't be read"));
            return;
        }
        QStringList paths;
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
            if (name.endsWith(QLatin1String(".rules")))
                paths.append(folder + u'/' + name);
        // The folder was listed unsorted, so this gives the files, and with them the merged rules,
        // an order that doesn't depend on the file system.
        std::sort(paths.begin(), paths.end());
        for (const QString &path : paths) {
            const std::optional<QString> content = text(path, home);
            if (!content)
                continue;
            CodexRules codex = parseCodexRules(*content);
            for (RuleFileProblem &found : codex.problems)
                problem(path, found.line, found.why, found.what);
            add(codex.rules);
        }
    }

    // Deny and ask rules apply at once; allow entries and additional folders wait for approval.
    void addProjectSettings(const QString &path, const QString &project) {
        const std::optional<Json> settings = json(path, project);
        if (!settings || !settings->is_object())
            return;
        const auto found = settings->find("permissions");
        if (found == settings->end() || !found->is_object())
            return;
        Json narrowing = *found;
        narrowing.erase("allow");
        narrowing.erase("additionalDirectories");
        add(claudePermissionRules(narrowing));
        for (const char *key : {"allow", "additionalDirectories"}) {
            const auto entries = found->find(key);
            if (entries == found->end() || !entries->is_array())
                continue;
            for (const Json &entry : *entries) {
                if (!entry.is_string())
                    continue;
                // Each entry is parsed in settings of its own, so that it can be approved or held
                // without its neighbours.
                Json single = Json::object();
                single[key] = Json::array({entry});
                const AgentCommandRules rules = claudePermissionRules(single);
                if (rules.isEmpty())
                    continue;
                const QString text = entry.get<QString>();
                // The file isn't part of the fingerprint: one approval covers the same entry in
                // both settings files, while an edited entry is held anew.
                const QString fingerprint = projectRuleFingerprint(QString::fromLatin1(key), text);
                if (approved_.contains(fingerprint))
                    add(rules);
                else
                    loaded_.held.push_back({path, QString::fromLatin1(key), text, fingerprint, rules});
            }
        }
    }

    void addIgnoreFiles(const QString &project) {
        QStringList texts;
        for (const QString &name : aiIgnoreFileNames()) {
            const QString path = project + u'/' + name;
            // A missing file adds nothing; the rest are collected before aiIgnoreRules runs so
            // that it can drop patterns repeated between files.
            if (const std::optional<QString> content = text(path, project, plainReadFailure))
                texts.append(*content);
        }
        add(aiIgnoreRules(texts));
    }

    // Moves the result out, so it must be the last call on the reader.
    LoadedAgentRules take() { return std::move(loaded_); }

private:
    const QSet<QString> &approved_;
    LoadedAgentRules loaded_;
};

}  // namespace

QString projectRuleFingerprint(const QString &key, const QString &entry) {
    // JSON quoting keeps the two parts apart whatever they contain. Approvals are compared by this
    // exact text, so a changed format would hold approved entries again.
    return QString::fromUtf8(toJsonBytes(Json::array({key, entry})));
}

LoadedAgentRules readAgentCommandRules(const QString &project, const std::optional<QString> &home,
                                       const QSet<QString> &approved) {
    RulesReader reader(approved);
    // With an empty home the paths would start at the root, as in "/.claude/settings.json".
    if (home && !home->isEmpty()) {
        reader.addUserSettings(*home + QStringLiteral("/.claude/settings.json"), *home);
        reader.addCodexRules(*home + QStringLiteral("/.codex/rules"), *home);
    }
    if (!project.isEmpty()) {
        reader.addProjectSettings(project + QStringLiteral("/.claude/settings.json"), project);
        reader.addProjectSettings(project + QStringLiteral("/.claude/settings.local.json"), project);
        reader.addIgnoreFiles(project);
    }
    return reader.take();
}

QCoro::Task<LoadedAgentRules> loadAgentCommandRules(QString project, std::optional<QString> home,
                                                    QSet<QString> approved) {
    // Parameters and captures are copies because the work runs on another thread and the caller's
    // values may be gone before it ends.
    std::function<LoadedAgentRules(const StopToken &)> work = [project, home, approved](const StopToken &) {
        return readAgentCommandRules(project, home, approved);
    };
    LoadedAgentRules loaded;
    try {
        loaded = co_await runStoppable<LoadedAgentRules>(std::move(work));
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to load command rules: ") + QString::fromUtf8(error.what()));
    }
    co_return loaded;
}

}  // namespace pelto::permissions
