/*
 * Decides whether a call of a reading tool may run, needs the user's approval or is refused. The
 * call's path is held against the rules first, and only if none of them settles it does its place
 * outside the project or its being a secret count. For a caller that can't ask, the same verdict
 * is turned into a declined result. The only state is the working folder and the source of the
 * rules, both set at construction.
 */
#include "agent/permissions/read_permissions.h"

#include "agent/permissions/path_access.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/search_scope.h"
#include "shared/core/file_paths.h"

#include <algorithm>

namespace pelto {

namespace {

// Calling an empty std::function throws, so the matcher itself is tested first.
bool matches(const std::function<bool(const QString &)> &matcher, const QString &path) {
    return matcher && matcher(path);
}

Json askToRead(const QString &path) {
    return declinedOutput(QStringLiteral("The user declined to let you read ") + path + u'.');
}

}  // namespace

bool isReadingTool(const QString &toolName) {
    static const QStringList names = {"readFile", "listDirectory", "glob", "grep", "repoMap", "codeNav"};
    return names.contains(toolName);
}

ReadPermissions::ReadPermissions(std::optional<QString> workingFolder, std::function<ReadRules()> rules)
    : workingFolder_(std::move(workingFolder)), rules_(std::move(rules)) {}

std::optional<QString> ReadPermissions::pathOf(const QString &toolName, const Json &input) const {
    // Input that is not an object gives no path even for a search tool, which would otherwise fall
    // back to the working folder.
    if (!input.is_object())
        return std::nullopt;
    std::optional<QString> path;
    // A path of another type, such as the number 3, counts as missing.
    if (const auto found = input.find("path"); found != input.end() && found->is_string())
        path = found->get<QString>();
    if (toolName != QLatin1String("readFile")) {
        if (!path || path->trimmed().isEmpty())
            return workingFolder_ ? std::optional(normalizePath(*workingFolder_)) : std::nullopt;
        return tools::resolvePath(path->trimmed(), workingFolder_);
    }
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    return tools::resolvePath(path->trimmed(), workingFolder_);
}

std::optional<QString> ReadPermissions::pathToAskFor(const QString &toolName, const Json &input) const {
    return tools::pathToAskFor(toolName, input, workingFolder_);
}

ToolPermission ReadPermissions::check(const QString &toolName, const Json &input, bool autoRun) const {
    // Fetched once per call, so every step of one verdict works with the same rules.
    const ReadRules rules = rules_ ? rules_() : ReadRules{};
    const std::optional<QString> path = pathOf(toolName, input);
    // Without a path no rule can match, and the call goes straight to the approval step below.
    if (path) {
        // A deny or ask rule holds for the file a link leads to as well, and a project's allow rule
        // opens a path only when it also covers where the path really leads.
        const QStringList forms = ruleForms(*path, workingFolder_);
        const auto anyForm = [&forms](const std::function<bool(const QString &)> &matcher) {
            return std::any_of(forms.begin(), forms.end(), [&](const QString &form) { return matches(matcher, form); });
        };
        const auto everyForm = [&forms](const std::function<bool(const QString &)> &matcher) {
            return std::all_of(forms.begin(), forms.end(), [&](const QString &form) { return matches(matcher, form); });
        };
        if (anyForm(rules.denies)) {
            return RefuseTool{declinedOutput(QStringLiteral("The user's permission rules deny reading ") + *path +
                                             QStringLiteral(", so it wasn't read. Don't try to read it another way."))};
        }
        // autoRun has no say up to here, so an ask rule holds even in a chat that runs commands
        // without asking.
        if (anyForm(rules.asks))
            return AskForTool{askToRead(*path)};
        // This comes before any test for secrets, so the user's own rule opens even a file such as
        // .env.
        if (matches(rules.allowedByUser, *path))
            return AllowTool{};
        // A secret is not settled here but falls through to the approval step, whatever the
        // project's rules say.
        if (everyForm(rules.allowedByProject) && !isSecretPath(*path))
            return AllowTool{};
    }
    const std::optional<QString> askFor = pathToAskFor(toolName, input);
    // Auto-run drops the question for ordinary paths but not for secrets. With autoRun false, a
    // file outside the project is asked for unless a listed additional directory holds it.
    if (askFor && (!autoRun || isSecretPath(*askFor)) && !readableInAdditionalDirectory(*askFor, rules))
        return AskForTool{askToRead(*askFor)};
    return AllowTool{};
}

std::optional<Json> ReadPermissions::refusal(const QString &toolName, const Json &input, bool autoRun) const {
    // None here means that the tool is not judged at all, not that it was approved.
    if (!isReadingTool(toolName))
        return std::nullopt;
    const ToolPermission permission = check(toolName, input, autoRun);
    if (const auto *refused = std::get_if<RefuseTool>(&permission))
        return refused->output;
    if (!std::holds_alternative<AskForTool>(permission))
        return std::nullopt;
    const QString what = pathOf(toolName, input).value_or(QStringLiteral("this"));
    return declinedOutput(QStringLiteral("The user's rules ask before ") + what +
                          QStringLiteral(" is read, and you can't ask, so it wasn't read. Say so in your report, and "
                                         "the agent who asked can read it with the user's approval."));
}

bool ReadPermissions::readableInAdditionalDirectory(const QString &path, const ReadRules &rules) const {
    // Secrets are turned away before the folders are looked at, so listing a folder doesn't open
    // the keys in it.
    if (rules.additionalDirectories.isEmpty() || isSecretPath(path))
        return false;
    // Both sides are compared in canonical form, so a link inside a listed folder that leads
    // elsewhere does not count as inside it.
    const QString canonical = canonicalPath(normalizePath(path));
    for (const QString &directory : rules.additionalDirectories) {
        if (isInsideFolder(canonical, canonicalPath(tools::resolvePath(directory.trimmed(), workingFolder_))))
            return true;
    }
    return false;
}

}  // namespace pelto
